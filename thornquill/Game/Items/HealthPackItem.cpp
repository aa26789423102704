/*
 * Shows a green popup, raises the player's health by a fixed amount and plays a sound. Without a
 * hub or player the healing is skipped, but the rest still happens.
 */
#include "thornquill/Game/Items/HealthPackItem.h"

#include "engine/core/Random.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

void HealthPackItem::Interract() {
  if (PopupController* popups = Popups()) popups->Show(Node().Position(), kHealthStr, {0.f, 1.f, 0.f, 1.f}, 2.f, 0.f);
  // The sum is passed on uncapped.
  if (GameState* hub = GameState::instance.Get(); hub && hub->player)
    hub->player->SetHealth(hub->player->Health() + kHealth);
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play("coin", engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}

}  // namespace Thornquill::Game
