#pragma once
// The pause screen: a button opens it and stops the clock; either continue button closes
// it and lets the clock run again; the menu button leaves for the menu. While an end screen
// (game over, mission won) is up, the pause button does nothing and continuing only closes
// the pause screen: the clock stays stopped behind the end screen.
//
// From the keyboard and controllers: the pause button ("Pause": P, controller Start) opens
// and closes it; "back" (Escape, controller B) closes the window that is open (the pause
// screen, or one of `backClosables`) and, with none open, pauses. With another window open
// the pause button waits for it to close. One press does one thing: a frame in which the
// screen opened or closed takes no second key. The window losing the focus (or being
// minimised) pauses too, unless the player turned that off ("pauseOnFocusLoss").
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Button;
}
namespace Thornquill::Data::Levels {
class SceneLoader;
}

namespace Thornquill::Game {

class GameTimeController;

class PauseState : public engine::SceneComponent {
 public:
  // The virtual button that pauses and resumes.
  static constexpr const char* kPauseButton = "Pause";
  // Preferences: 1 (or nothing stored) pauses when the window loses the focus, 0 does not.

  // A window that "back" closes while it is shown.
  struct BackClosable {
    engine::Ref<engine::SceneObject> window;
    std::function<void()> close;
  };

  engine::Ref<engine::ui::Button> openPauseMenuButton;
  engine::Ref<engine::ui::Button> menuButton;
  engine::Ref<engine::ui::Button> continueButton;
  engine::Ref<engine::ui::Button> continueButton2;
  // "Controls" shows the controls card (over the pause screen) again.
  engine::Ref<engine::ui::Button> controlsButton;
  engine::Ref<engine::SceneObject> controlsCard;
  engine::Ref<Data::Levels::SceneLoader> sceneLoader;
  engine::Ref<engine::SceneObject> gamePauseScreen;
  engine::Ref<GameTimeController> timeController;
  // The screens that end play (game over, mission won); set by the scene.
  std::vector<engine::Ref<engine::SceneObject>> endScreens;
  // The other windows back closes, the topmost last; set by the scene.
  std::vector<BackClosable> backClosables;
  bool active = false;

  // One of `endScreens` is shown.
  bool EndScreenUp() const;
  // The pause screen is shown.
  bool IsOpen() const;

  static bool PauseOnFocusLoss();
  static void SetPauseOnFocusLoss(bool on);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Open();
  void Continue();
  void Back();
  BackClosable* OpenWindow();

  std::uint64_t changedFrame_ = ~std::uint64_t{0};
};

}  // namespace Thornquill::Game
