/*
 * Hands out what the coin earns: a popup, money, points with a coin event, and a sound. The parts
 * do not depend on each other, so a missing popup controller, data store or hub skips only its
 * own.
 */
#include "thornquill/Game/Items/CoinItem.h"

#include "engine/core/Random.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

// Built from `kMoney`, so the amount shown ("+1") matches the amount paid.
CoinItem::CoinItem() : MONEY_STR("+" + std::to_string(kMoney)) {}

void CoinItem::Interract() {
  if (PopupController* popups = Popups())
    popups->Show(Node().Position(), MONEY_STR, {1.f, 0.92f, 0.016f, 1.f}, 2.f, 0.f);
  if (Data::GameData* data = Data::GameData::Instance(); data && data->moneyData) data->moneyData->AddMoney(kMoney);
  if (GameState* hub = GameState::instance.Get()) {
    hub->AddScores(5);
    hub->GotCoin();
  }
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play("coin", engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}

}  // namespace Thornquill::Game
