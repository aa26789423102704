#pragma once
// The settings screen of the main menu. Its main page: sound and quality (as before),
// fullscreen, vsync, the frame cap (used with vsync off), the UI size, the free-look camera's
// sensitivity and inverted vertical look, and a button to the controls page, where every
// rebindable action lists its keys: a key's button removes it, "+" waits for the next key
// pressed and adds it (Escape or controller B cancels), and one button resets all keys.
// Every row is a button or a slider, so the keyboard and controllers reach all of it; "back"
// (Escape, controller B) leaves the controls page, then the screen.
//
//   auto screen = Menu::Settings::BuildSettingsScreen(canvas);   // hidden until opened
//   menu.settingsObject = screen.panel;  menu.closeSettings = screen.close;
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Menu::Settings {

class KeyBindingsScreen;

struct SettingsScreenParts {
  engine::SceneObject* panel = nullptr;
  engine::ui::Button* close = nullptr;
};

// Every localisation key the screen looks up.
std::vector<std::string> SettingsScreenTextKeys();

// Builds the screen on a menu canvas (made with Utils::MakeCanvas); the panel starts hidden.
SettingsScreenParts BuildSettingsScreen(engine::SceneObject& canvas);

// A text whose content is a localisation key, looked up whenever the screen opens.
struct LocalizedLabel {
  engine::Ref<engine::ui::Text> text;
  std::string key;
};

class SettingsScreen : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> mainPage;
  engine::Ref<engine::SceneObject> keysPage;
  engine::Ref<KeyBindingsScreen> keys;
  engine::Ref<engine::ui::Button> keysButton;
  engine::Ref<engine::ui::Button> backButton;  // on the keys page
  engine::Ref<engine::ui::Button> close;
  engine::Ref<engine::ui::Button> fullscreenButton;
  engine::Ref<engine::ui::Button> vsyncButton;
  engine::Ref<engine::ui::Button> invertYButton;
  engine::Ref<engine::ui::Button> frameCapLeft, frameCapRight;
  engine::Ref<engine::ui::Text> frameCapValue;
  engine::Ref<engine::ui::Button> uiScaleLeft, uiScaleRight;
  engine::Ref<engine::ui::Text> uiScaleValue;
  engine::Ref<engine::ui::Slider> sensitivity;
  engine::Ref<engine::ui::Text> sensitivityValue;
  engine::Ref<engine::ui::Button> pauseOnFocusLossButton;
  engine::Ref<engine::ui::Slider> masterVolume, effectsVolume;
  engine::Ref<engine::ui::Text> masterVolumeValue, effectsVolumeValue;
  engine::Ref<engine::ui::Button> languageLeft, languageRight;
  engine::Ref<engine::ui::Text> languageValue;
  std::vector<LocalizedLabel> labels;

  void ShowMainPage();
  void ShowKeysPage();
  // Shows the values in force.
  void Refresh();
  // Looks every label up again (after the language changed).
  void Relabel();

 protected:
  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnFrame() override;
};

class KeyBindingsScreen : public engine::SceneComponent {
 public:
  static constexpr int kShownKeys = 3;
  struct Row {
    std::array<engine::Ref<engine::ui::Button>, kShownKeys> keys;
    engine::Ref<engine::ui::Button> add;
  };
  std::vector<Row> rows;  // one per BindableActions(), in that order
  engine::Ref<engine::ui::Button> reset;

  // The row waiting for a key, or -1.
  int CapturingRow() const { return capturing_; }
  void StartCapture(int row);
  void CancelCapture();
  void Refresh();

 protected:
  void OnFirstFrame() override;
  void OnEnabled() override { Refresh(); }
  void OnDisabled() override { CancelCapture(); }
  void OnFrame() override;

 private:
  int capturing_ = -1;
  std::uint64_t captureFrame_ = 0;
};

}  // namespace Thornquill::Menu::Settings
