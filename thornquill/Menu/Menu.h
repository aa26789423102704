#pragma once
// The main menu: play starts the world, settings opens its panel, quit ends the game the
// runtime's normal way (every component's quit, so the game is saved).
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/ui/Button.h"
#include "thornquill/Data/Levels/SceneLoader.h"

namespace Thornquill::Menu {

class Menu : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Button> playButton;
  engine::Ref<engine::ui::Button> settings;
  engine::Ref<engine::ui::Button> closeSettings;
  engine::Ref<engine::ui::Button> quitButton;
  engine::Ref<engine::SceneObject> settingsObject;
  engine::Ref<Data::Levels::SceneLoader> loader;

 protected:
  void OnFirstFrame() override;
};

}  // namespace Thornquill::Menu
