#pragma once
// The game state hub of a gameplay scene: the meeting point of everything that happens in
// play. Components that detect something call one of its operations; missions,
// achievements, the HUD and the end screens subscribe to its events. What it asks of the
// missions and the achievements goes through its links (GameLinks.h), which the scene sets.
// Reached through GameState::instance.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/Levels/LevelHub.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Ad {
class AdBreakScreen;
}
namespace Thornquill::Data::Levels {
class QuestController;
}

namespace Thornquill::Game {

class GameMessage;
class GUITextFadeOut;
class HUDController;
class FoodController;
class BotController;
class PathController;
class CharacterStats;
class LocomotionComponentInfo;

// The events a mission counts, its multiplier, countdown and win are the LevelHub part.
class GameState : public engine::SceneComponent, public Data::Levels::LevelHub {
 public:
  // --- set on the scene's hub object
  engine::Ref<GameMessage> gameMessage;
  engine::Ref<GUITextFadeOut> fastMessage;
  engine::Ref<HUDController> hud;
  engine::Ref<FoodController> foodController;
  engine::Ref<Data::Levels::QuestController> questController;
  std::vector<engine::Ref<BotController>> botControllers;
  std::vector<engine::Ref<PathController>> pathControllers;
  engine::Ref<Ad::AdBreakScreen> adBreak;
  engine::Ref<CharacterStats> player;
  engine::Ref<LocomotionComponentInfo> playerInfo;
  // True while the character menu is open.
  bool inMenu = false;

  // The hub of the current scene (empty once it is destroyed).
  static inline engine::Ref<GameState> instance;

  engine::EventList<> Win;
  engine::EventList<> Dead;
  engine::EventList<> Lose;
  engine::EventList<> HomeImprovement;
  engine::EventList<> BreedBought;
  engine::EventList<> SkinBought;
  engine::EventList<> BabyMake;
  engine::EventList<> BabyGrowsOlder;

  // Outcome of the running countdown: true wins the mission when time runs out.
  bool whenTimeIsUpWin = false;
  int scores = 0;
  // The player's experience record, looked up on first use and kept for the hub's life.
  std::shared_ptr<Skills::SkillData::CharacterSkills> playerSkill;

  // The features the hub asks: the scene decides each one when it builds the hub. With no
  // mission link no mission runs; with no achievement link nothing listens.
  GameLinks links;

  int Scores() const { return scores; }
  void SetScores(int value);
  // The player's record in the data hub's skill data (its first Player); cached.
  Skills::SkillData::CharacterSkills* PlayerSkills();

  void LevelFinished() override { Win.Invoke(); }
  void LoseQuest() { Lose.Invoke(); }
  void TimeIsUp();
  void CharDied();
  void AddScores(int points);
  void AddBotKilled(const std::string& killedBotName) { BotKill.Invoke(killedBotName); }
  void GotCoin() { CoinPicked.Invoke(); }
  void GotItem(const std::string& item) { ItemCollected.Invoke(item); }
  void PlayerReachedPoint() { PointReached.Invoke(); }
  void ImprovementBought() { HomeImprovement.Invoke(); }
  void BreedBeenBought() { BreedBought.Invoke(); }
  void SkinBeenBought() { SkinBought.Invoke(); }
  void BabyMade() { BabyMake.Invoke(); }
  void BabyGrowsUp() { BabyGrowsOlder.Invoke(); }

  void AddXpToPlayer(int xp);
  // Starts the HUD's countdown of `time` seconds; `whenTimeIsUpWin` decides the outcome.
  void StartTimer(float time, bool whenTimeIsUpWin) override;
  void StopTimer() override;
  // Shows an interstitial after the ad-break countdown, when one is loaded (always in a
  // development build).
  void ShowInterstitialMobileAd();
  engine::Routine ShowAdAfterSomeTime();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  bool HasCurrentMission() const;
  // The achievements this hub started, to be stopped when it is switched off.
  engine::Ref<IAchievementLink> listening_;
};

}  // namespace Thornquill::Game
