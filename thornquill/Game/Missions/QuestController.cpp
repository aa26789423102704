/*
 * Carries a mission from its offer to its end, one at a time. A giver meeting the player leads to
 * ChooseLevel and the proposal window, whose accept button comes back through StartQuest; the
 * hub's Win, Dead and Lose events then lead to the win screen or to FinishQuest. The currentQuest
 * pointer marks a mission as running and blocks new offers until FinishQuest clears it.
 */
#include "thornquill/Game/Missions/QuestController.h"

#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Data::Levels {

// Looked up on each call, so a hub set or replaced later is picked up.
Game::GameState* QuestController::Hub() const {
  if (Game::GameState* h = hub.Get()) return h;
  return Game::GameState::instance.Get();
}

engine::SceneNode* QuestController::PlayerModel() const {
  Game::GameState* h = Hub();
  Game::LocomotionComponentInfo* info = h ? h->playerInfo.Get() : nullptr;
  return info ? info->ModelTransform() : nullptr;
}

void QuestController::OnFirstFrame() {
  instantiatedQuestObjects.clear();
  levels.clear();
  // These are plain pointers into the data hub's own list, so the levels must outlive this
  // controller's use of them.
  if (Data::GameData* data = Data::GameData::Instance(); data && data->levelData)
    for (auto& l : data->levelData->levels) levels.push_back(l.get());
  questGivers.clear();
  std::vector<QuestGiver*> givers;
  Owner().OwnerScene().CollectAll(givers);
  for (QuestGiver* g : givers) questGivers.emplace_back(g);
  if (Game::GameState* h = Hub()) {
    // Remembers the very hub subscribed to, so OnDestroyed unsubscribes from that one even if
    // Hub() would by then give another.
    subscribedTo_ = h;
    winToken_ = h->Win.Subscribe([this] { WinQuest(); });
    deadToken_ = h->Dead.Subscribe([this] { LoseQuest(); });
    loseToken_ = h->Lose.Subscribe([this] { LoseQuestWithMessage(); });
  }
}

void QuestController::OnDestroyed() {
  if (Game::GameState* h = subscribedTo_.Get()) {
    h->Win.Unsubscribe(winToken_);
    h->Dead.Unsubscribe(deadToken_);
    h->Lose.Unsubscribe(loseToken_);
  }
  // Lets go of the level's events without FinishQuest, so no giver or window is touched while the
  // scene comes down.
  if (currentQuest) {
    currentQuest->InfoChanged.Unsubscribe(infoToken_);
    currentQuest->Unlisten();
    currentQuest = nullptr;
  }
}

// A level with templates needs a builder to place them; one without templates can run without it.
bool QuestController::Offerable(const Level& level) const {
  return level.Playable() && (level.levelTemplates.empty() || static_cast<bool>(buildTemplates));
}

void QuestController::PlayerNearQuestGiver(QuestGiver& giver) {
  if (currentQuest) return;
  // Kept for StartQuest, which leaves this giver's object active while the others are switched
  // off.
  currentQuestGiver = &giver;
  Level* level = ChooseLevel();
  if (!level) return;
  if (QuestGUIController* gui = questGUI.Get()) gui->ProposeToCompleteQuest(*this, *level, giver.giverCamera.Get());
}

// Finds the lowest offer count, then draws among the levels that share it. With counts 2, 1 and 1
// the last two are candidates, and the drawn one goes to 2. The count rises with the offer, so a
// declined mission also moves back in the queue.
Level* QuestController::ChooseLevel() {
  int least = std::numeric_limits<int>::max();
  for (Level* l : levels)
    if (l && Offerable(*l) && l->startedTimes < least) least = l->startedTimes;
  std::vector<Level*> candidates;
  for (Level* l : levels)
    if (l && Offerable(*l) && l->startedTimes == least) candidates.push_back(l);
  if (candidates.empty()) return nullptr;
  Level* chosen = candidates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  ++chosen->startedTimes;
  return chosen;
}

void QuestController::StartQuest(Level& quest) {
  Game::GameState* h = Hub();
  if (!h) return;
  currentQuest = &quest;
  won_ = false;
  quest.Listen(*h);
  // Drops a subscription that may still be held, so a restarted level doesn't report each change
  // twice.
  quest.InfoChanged.Unsubscribe(infoToken_);
  infoToken_ = quest.InfoChanged.Subscribe([this] { CurrentQuest_InfoChanged(); });
  CurrentQuest_InfoChanged();
  DisableAllQuestGiversExcept(currentQuestGiver.Get());
  instantiatedQuestObjects.clear();
  std::vector<engine::SceneObject*> made;
  if (buildTemplates) made = buildTemplates(quest, Owner().OwnerScene());
  // Held as refs because an object may be destroyed during the mission; FinishQuest then skips it.
  for (engine::SceneObject* o : made)
    if (o) instantiatedQuestObjects.emplace_back(o);
  if (QuestArrow* arrow = questArrow.Get()) arrow->Enable(made);
}

void QuestController::CurrentQuest_InfoChanged() {
  if (!currentQuest) return;
  if (QuestGUIController* gui = questGUI.Get()) gui->RefreshQuestInfo(*currentQuest);
}

void QuestController::WinQuest() {
  // One win per run: a second Win while the win screen is up pays nothing more.
  if (!currentQuest || won_) return;
  won_ = true;
  if (QuestGUIController* gui = questGUI.Get()) gui->Win(*this, *currentQuest);
}

void QuestController::LoseQuest() {
  if (QuestGUIController* gui = questGUI.Get()) gui->HideMissionText();
  FinishQuest();
}

void QuestController::LoseQuestWithMessage() {
  // Saved before FinishQuest clears currentQuest, since the lose window needs the level for its
  // message and its restart button. It is null when no mission was running.
  lastQuest = currentQuest;
  FinishQuest();
  if (QuestGUIController* gui = questGUI.Get()) {
    gui->LoseMessage(*this, lastQuest);
    gui->HideMissionText();
  }
}

// Works without a running mission too: it still clears the objects, hides the arrow and wakes the
// givers. The level is released before the pointer is cleared, and resetting won_ lets the next
// run be won.
void QuestController::FinishQuest() {
  if (currentQuest) currentQuest->InfoChanged.Unsubscribe(infoToken_);
  for (auto& o : instantiatedQuestObjects)
    if (engine::SceneObject* obj = o.Get()) engine::Destroy(*obj);
  instantiatedQuestObjects.clear();
  if (QuestArrow* arrow = questArrow.Get()) arrow->Disable();
  if (currentQuest) currentQuest->Unlisten();
  currentQuest = nullptr;
  won_ = false;
  EnableAllQuestGiversFarFromPlayer();
}

void QuestController::DisableArrow() {
  if (QuestArrow* arrow = questArrow.Get()) arrow->Disable();
}

void QuestController::EnableAllQuestGiversFarFromPlayer() {
  engine::SceneNode* player = PlayerModel();
  for (auto& ref : questGivers) {
    QuestGiver* giver = ref.Get();
    if (!giver) continue;
    const float d =
        player ? glm::distance(player->Position(), giver->Node().Position()) : std::numeric_limits<float>::max();
    if (d > kNearGiverDistance) {
      giver->Owner().SetActive(true);
      giver->SetActiveStatus(true);
    } else {
      giver->SetActiveStatus(false);
      giver->CheckIfPlayerIn(kNearGiverDistance);
    }
  }
}

// The excepted giver keeps its object active and only loses its active status. With null, all the
// givers' objects are switched off.
void QuestController::DisableAllQuestGiversExcept(QuestGiver* except) {
  for (auto& ref : questGivers) {
    QuestGiver* giver = ref.Get();
    if (!giver) continue;
    if (giver == except)
      giver->SetActiveStatus(false);
    else
      giver->Owner().SetActive(false);
  }
}

}  // namespace Thornquill::Data::Levels
