#pragma once
// LevelUpMenu: congratulates the player on every level the animal gains. It pauses the game
// and shows a panel with three stars and a close button that appear in real time (as the win
// screen's do), a headline chosen by the level reached, the animal's name with its new level
// and the experience the next level needs; it marks the button that leads to the skills (so
// the player knows a skill point waits), saves the game, and — unless the win screen is open,
// which has done both already — plays "win" and tries an interstitial 2.6 s of real time later.
// The panel closes only once it has been up for a second.
#include <memory>
#include <string>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace Thornquill::Game {

class GameTimeController;

class LevelUpMenu : public engine::SceneComponent {
 public:
  static constexpr float kInterstitialDelay = 2.6f;
  static constexpr float kCloseAfter = 1.f;

  engine::Ref<engine::ui::Text> headerText;
  engine::Ref<engine::SceneObject> winmenu;
  engine::Ref<GameTimeController> gameTime;
  engine::Ref<engine::ui::Button> close;
  engine::Ref<engine::SceneObject> closeRectTr;
  engine::Ref<engine::ui::Text> levelUpMessage;
  engine::Ref<engine::ui::Text> nextLevelTextValue;
  engine::Ref<engine::SceneObject> lvlUpMenu;
  engine::Ref<engine::ui::Image> star1, star2, star3;
  // Markers on the button that leads to the skills, and on the skills tab (either may be
  // missing until that menu exists).
  engine::Ref<engine::SceneObject> levelUpMark;
  engine::Ref<engine::SceneObject> levelUpMarkTab;
  bool canClose = false;
  // The player's record, taken on the first frame.
  std::shared_ptr<Skills::SkillData::CharacterSkills> character;

  void OnLevelUpOpenMenu(int level);

  // The headline's key and whether it is shown green, for a level.
  static const char* HeadlineKey(int level);
  static bool GreenHeadline(int level);

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void Close();
  void Animate();
  engine::Routine InterstitialLater();
  engine::Routine AllowClose();
  engine::EventToken levelToken_;
};

}  // namespace Thornquill::Game
