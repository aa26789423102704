/*
 * Connects a plot's trigger to the saved home data. A plot passes its improvement entry and itself
 * to ShowImprovement, which either writes a message or goes through BuyLogic to set up the buy
 * button. A press then runs Purchase, which changes the wallet and the entry, calls back into the
 * plot and saves. The plots that use this controller share one button and one set of texts, so the
 * latest offer replaces the one before. The hint runs beside this on two timed routines linked by
 * blockTutor.
 */
#include "thornquill/Game/Home/ImprovementController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/ImprovementObject.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"

namespace Thornquill::Game {

using Data::GameData;
using Data::MoneyData;
using Data::Home::HomeData;

namespace {
// Without a hub or a save component the change stays in memory and only a warning is logged;
// callers carry on either way.
void SaveGame() {
  GameData* hub = GameData::Instance();
  if (!hub || !hub->saveData) {
    engine::Log::Warning("ImprovementController: no save component, the home is not saved");
    return;
  }
  hub->saveData->Save();
}

std::string Label(HomeData::Improvement& improvement) {
  auto& locale = engine::Localization::Get();
  return locale.Text(HomeData::TypeName(improvement.type)) + " +" + std::to_string(improvement.improveValue);
}
}  // namespace

HomeData* ImprovementController::Data() const {
  GameData* hub = GameData::Instance();
  return hub ? hub->homeData : nullptr;
}

void ImprovementController::OnFirstFrame() {
  if (buyButton) buyButton->Owner().SetActive(false);
  const engine::ui::Font font{engine::Localization::Get().Font()};
  for (auto* text : {improvementNameText.Get(), improvementStatsText.Get(), improvementPriceText.Get()})
    if (text) text->SetFont(font);
  HomeData* home = Data();
  // Without home data the hint is skipped, as CloseTutor would have nowhere to record that it was
  // closed.
  if (home && !home->homeTutorialFinished) {
    blockTutor = true;
    if (homeTutorText) homeTutorText->SetFont(font);
    // Both routines start together: the hint appears after 1 second and can be closed from 1.5
    // seconds, so presses in the half second between are ignored.
    StartRoutine(ShowTutor());
    StartRoutine(UnblockTutor());
  }
}

engine::Routine ImprovementController::ShowTutor() {
  co_await engine::WaitSeconds(kHintDelay);
  if (homeTutorMessage) homeTutorMessage->SetActive(true);
  if (homeTutorText) homeTutorText->SetText(engine::Localization::Get().Text("tutHomeTutor"));
  if (engine::ui::Button* close = closeTutorButton.Get()) {
    // The listener holds a Ref instead of a bare this, so a press after the controller is gone
    // does nothing.
    engine::Ref<ImprovementController> self = SelfRef<ImprovementController>();
    close->Clicked().AddListener([self] {
      if (ImprovementController* c = self.Get()) c->CloseTutor();
    });
  }
}

engine::Routine ImprovementController::UnblockTutor() {
  co_await engine::WaitSeconds(kHintCloseDelay);
  blockTutor = false;
}

void ImprovementController::CloseTutor() {
  if (blockTutor) return;
  if (HomeData* home = Data()) home->homeTutorialFinished = true;
  if (homeTutorMessage) homeTutorMessage->SetActive(false);
  // Comes after the flag is set, so the save is made with the hint already marked as finished.
  SaveGame();
}

void ImprovementController::ShowImprovement(HomeData::Improvement& improvement, ImprovementObject& improvementObj) {
  if (!improvement.bought) {
    BuyLogic(improvement, improvementObj);
    return;
  }
  if (Game::GUITextFadeOut* line = message.Get())
    line->Write(engine::Localization::Get().Text(improvement.name) + " (" + Label(improvement) + ")");
}

void ImprovementController::BuyLogic(HomeData::Improvement& improvement, ImprovementObject& improvementObj) {
  engine::ui::Button* button = buyButton.Get();
  if (button) button->Owner().SetActive(true);
  auto& locale = engine::Localization::Get();
  if (improvementNameText)
    improvementNameText->SetText(locale.Format("buyImprovement", {locale.Text(improvement.name)}));
  if (improvementStatsText) improvementStatsText->SetText(Label(improvement));
  if (improvementPriceText) improvementPriceText->SetText(std::to_string(improvement.price));
  if (!button) return;
  // Usable whatever the money: a player short of gold presses it and is told so.
  button->SetInteractable(true);
  // The previous offer's listener has to go first; otherwise one press would run Purchase for both
  // plots.
  button->Clicked().RemoveAllListeners();
  engine::Ref<ImprovementController> self = SelfRef<ImprovementController>();
  engine::Ref<ImprovementObject> plot(&improvementObj);
  // Captured as a plain pointer, unlike the two Refs, so the entry must stay at the same address
  // for as long as this listener is attached.
  HomeData::Improvement* target = &improvement;
  button->Clicked().AddListener([self, plot, target] {
    ImprovementController* c = self.Get();
    ImprovementObject* p = plot.Get();
    if (c && p) c->Purchase(*target, *p);
  });
}

void ImprovementController::Purchase(HomeData::Improvement& improvement, ImprovementObject& improvementObj) {
  GameData* hub = GameData::Instance();
  MoneyData* wallet = hub ? hub->moneyData : nullptr;
  auto& locale = engine::Localization::Get();
  // Built already (a second press before the button went away): nothing more to sell.
  if (improvement.bought) return;
  // Having exactly the price is enough: at a price of 100, 100 gold buys and 99 brings the
  // message. A missing wallet is treated like too little money. The button stays up on this path,
  // so the player can press again.
  if (!wallet || wallet->Money() < improvement.price) {
    if (Game::GUITextFadeOut* line = message.Get())
      line->Write(locale.Format("NoMoneyToBuyImprovement", {locale.Text(improvement.name)}));
    return;
  }
  wallet->TakeMoney(improvement.price);
  // Set before the stats are recomputed and the game is saved, so both run with the plot already
  // built.
  improvement.bought = true;
  improvementObj.Bought();
  Game::GameState* state = Game::GameState::instance.Get();
  if (state && state->player) {
    engine::SceneObject& playerObj = state->player->Owner();
    // Looked for upwards from the player's object first, then below it. If neither finds it, the
    // purchase still stands, just without a recompute here.
    Game::PlayerUpgrades* calc = playerObj.FindComponentInParents<Game::PlayerUpgrades>();
    if (!calc) calc = playerObj.FindComponentInChildren<Game::PlayerUpgrades>(true);
    if (calc) calc->CalculatePlayerStats();
  }
  if (buyButton) buyButton->Owner().SetActive(false);
  if (state) state->ImprovementBought();
  SaveGame();
}

// Which plot was left does not matter, because the button is shared. Its listener stays attached
// while hidden, until the next BuyLogic replaces it.
void ImprovementController::HideImprovement(HomeData::Improvement* /*improvement*/) {
  if (buyButton) buyButton->Owner().SetActive(false);
}

}  // namespace Thornquill::Game
