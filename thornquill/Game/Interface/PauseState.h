#pragma once
// The pause screen: a button opens it and stops the clock; either continue button closes
// it and lets the clock run again; the menu button leaves for the menu. While an end screen
// (game over, mission won) is up, the pause button does nothing and continuing only closes
// the pause screen: the clock stays stopped behind the end screen.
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
  engine::Ref<engine::ui::Button> openPauseMenuButton;
  engine::Ref<engine::ui::Button> menuButton;
  engine::Ref<engine::ui::Button> continueButton;
  engine::Ref<engine::ui::Button> continueButton2;
  engine::Ref<Data::Levels::SceneLoader> sceneLoader;
  engine::Ref<engine::SceneObject> gamePauseScreen;
  engine::Ref<GameTimeController> timeController;
  // The screens that end play (game over, mission won); set by the scene.
  std::vector<engine::Ref<engine::SceneObject>> endScreens;
  bool active = false;

  // One of `endScreens` is shown.
  bool EndScreenUp() const;

 protected:
  void OnCreate() override;

 private:
  void Open();
  void Continue();
};

}  // namespace Thornquill::Game
