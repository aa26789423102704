#pragma once
// The game-over screen: shown when the player dies, with buttons to the menu or to play again.
// Its heading says what made the player faint (CharacterStats::FaintLine); without a heading
// set, the screen's child "Heading" is used.
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
namespace Thornquill::Data::Levels {
class SceneLoader;
}

namespace Thornquill::Game {

class GameState;
class GameTimeController;

class GameOverState : public engine::SceneComponent {
 public:
  engine::Ref<GameState> game;
  engine::Ref<engine::ui::Button> menuButton;
  engine::Ref<engine::ui::Button> restartButton;
  engine::Ref<Data::Levels::SceneLoader> sceneLoader;
  engine::Ref<engine::SceneObject> gameOverScreen;
  engine::Ref<engine::ui::Text> heading;
  engine::Ref<GameTimeController> gameTime;
  // The screen has been shown.
  bool active = false;

 protected:
  void OnCreate() override;
  void OnDisabled() override;

 private:
  void OnDead();
  engine::EventToken deadToken_;
};

}  // namespace Thornquill::Game
