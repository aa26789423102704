#pragma once
// The win screen: when a mission is won it stops the clock, pays the mission's gold (raised
// by the economy upgrade) and experience, saves, shows three stars one after the other,
// offers a rewarded video that doubles the reward, and tries an interstitial 2.6 s later.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Data/UpgradeData.h"

namespace engine::ui {
class Text;
class Button;
class Image;
class RectNode;
}  // namespace engine::ui
namespace Thornquill::Ad {
class RewardVideoButton;
}
namespace Thornquill::Data::Levels {
class Level;
}

namespace Thornquill::Game {

class GameTimeController;
class IMissionLink;

class GameStateFinish : public engine::SceneComponent {
 public:
  static constexpr const char* kEconomyUpgrade = "economyUpgrName";
  static constexpr float kInterstitialDelay = 2.6f;

  engine::Ref<engine::SceneObject> winMenu;
  engine::Ref<GameTimeController> time;
  engine::Ref<engine::ui::Text> moneyText;
  engine::Ref<engine::ui::Text> xpText;
  engine::Ref<engine::ui::Button> resumeButton;
  engine::Ref<Ad::RewardVideoButton> doubleRewardButton;
  engine::Ref<engine::ui::RectNode> resumeButtonRectTr;
  engine::Ref<engine::ui::Image> star1, star2, star3;
  int currentReward = 0;
  int currentXpReward = 0;
  Data::UpgradeData::UpgradeInfo* upgradeEconomy = nullptr;

  // True from a win until the player resumes play.
  bool Shown() const { return shown_; }
  // A mission was won (ignored while the win screen is already up: a win pays once). `mission` is the mission runner
  // that reports it (the scene's quest controller); it is told to finish the mission when the player resumes play.
  // Empty for a practice win, which finishes nothing.
  void Win(engine::Ref<IMissionLink> mission, const Data::Levels::Level& currentQuest);
  // The double-reward action of the rewarded-video button.
  void Reward();
  // Gold paid for a base reward at an economy upgrade level: each level adds 5 % of the
  // base, rounded down.
  static int RewardWithEconomy(int reward, int economyLevel);

 protected:
  void OnFirstFrame() override;
  // The resume button waits while the ad-break notice is up: the notice gives the game its
  // speed back when it ends, and would stop the world again after a resume given under it.
  void OnFrame() override;

 private:
  void StartWinAnimation();
  void GiveXp(int xp);
  engine::Routine InterstitialLater();
  bool shown_ = false;
};

}  // namespace Thornquill::Game
