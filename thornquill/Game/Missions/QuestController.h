#pragma once
// The scene's mission runner: offers a mission when the player meets a quest giver, runs
// it, and ends it on a win, a faint or a loss.
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Missions/MissionTemplateBuilder.h"

namespace Thornquill::Game {
class GameState;
}

namespace Thornquill::Data::Levels {

class QuestArrow;
class QuestGiver;
class QuestGUIController;

class QuestController : public engine::SceneComponent, public Game::IMissionLink {
 public:
  // Places the running mission's objects; set by the scene.
  MissionTemplateBuilder buildTemplates;

  // A giver near the player (this or less, in metres) stays dark when a mission ends.
  static constexpr float kNearGiverDistance = 15.f;

  engine::Ref<QuestGUIController> questGUI;
  engine::Ref<QuestArrow> questArrow;
  // The data hub's missions, taken on the first frame.
  std::vector<Level*> levels;
  // Every active quest giver of the scene on the first frame.
  std::vector<engine::Ref<QuestGiver>> questGivers;
  engine::Ref<QuestGiver> currentQuestGiver;
  std::vector<engine::Ref<engine::SceneObject>> instantiatedQuestObjects;
  Level* lastQuest = nullptr;
  Level* currentQuest = nullptr;
  // The hub the missions count on (the scene's GameState::instance when not set).
  engine::Ref<Game::GameState> hub;

  Level* LastQuest() const { return lastQuest; }

  // The player walked into an active giver: offer it a mission (unless one runs).
  void PlayerNearQuestGiver(QuestGiver& giver);
  // The mission offered least often so far (ties drawn at random); its offer count goes up.
  // Only missions the game can play are offered; nullptr when there is none.
  Level* ChooseLevel();
  // Whether `level` can be offered in this scene.
  bool Offerable(const Level& level) const;
  void StartQuest(Level& quest);
  void FinishQuest();
  void WinQuest();
  void LoseQuest();
  void LoseQuestWithMessage();
  // Switches the quest arrow off for the rest of the running mission.
  void DisableArrow();
  void EnableAllQuestGiversFarFromPlayer();
  void DisableAllQuestGiversExcept(QuestGiver* giver);
  void CurrentQuest_InfoChanged();

  // The hub's mission link.
  bool HasCurrentMission() const override { return currentQuest != nullptr; }
  void FinishMission() override { FinishQuest(); }

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  Game::GameState* Hub() const;
  engine::SceneNode* PlayerModel() const;
  engine::Ref<Game::GameState> subscribedTo_;
  engine::EventToken winToken_, deadToken_, loseToken_, infoToken_;
  // The running mission was won: its win screen is up until FinishQuest.
  bool won_ = false;
};

}  // namespace Thornquill::Data::Levels
