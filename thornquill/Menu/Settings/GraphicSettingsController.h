#pragma once
// The graphics quality setting: two buttons step through the quality levels (wrapping
// round), the text shows the level's localized name, and the choice is kept in "indQual".
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace Thornquill::Menu::Settings {

class GraphicSettingsController : public engine::SceneComponent {
 public:
  static constexpr const char* kQualityKey = "indQual";

  engine::Ref<engine::ui::Button> moveRightButton;
  engine::Ref<engine::ui::Button> moveLeftButton;
  engine::Ref<engine::ui::Text> textCurrentQuailty;
  std::vector<std::string> namesQualitySettings;

  // The stored index; the engine's current level while none is stored.
  static int IndexCurrentQuality();
  static void SetIndexCurrentQuality(int index);
  // Wraps the index into the levels, applies that level, shows its name; returns it.
  int SetQualityLevel(int index);
  void SetCurrentQualityText(int index);

  // Applies the stored level, if one is stored (game start; nothing shown).
  static void ApplyStoredQuality();

 protected:
  void OnFirstFrame() override;
};

}  // namespace Thornquill::Menu::Settings
