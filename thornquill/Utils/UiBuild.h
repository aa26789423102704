#pragma once
// Small helpers that build the game's screens in code: a canvas, panels, texts, buttons and
// bars, placed by anchors in a 1920 × 1080 reference layout that scales with the window.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Utils {

struct UiPlace {
  glm::vec2 anchor{0.5f, 0.5f};  // where on the parent (0,0 bottom left … 1,1 top right)
  glm::vec2 position{0.f};       // offset from the anchor, reference pixels (y up)
  glm::vec2 size{200.f, 60.f};
  glm::vec2 pivot{0.5f, 0.5f};
};

namespace UiColors {
inline const glm::vec4 Panel{0.08f, 0.1f, 0.12f, 0.82f};
inline const glm::vec4 Button{0.93f, 0.62f, 0.18f, 1.f};
inline const glm::vec4 ButtonText{0.12f, 0.08f, 0.04f, 1.f};
inline const glm::vec4 Title{1.f, 0.96f, 0.86f, 1.f};
inline const glm::vec4 Bar{0.35f, 0.78f, 0.35f, 1.f};
inline const glm::vec4 BarBack{0.f, 0.f, 0.f, 0.55f};
}  // namespace UiColors

// A screen-space canvas scaling with the window from a 1920 × 1080 layout.
engine::SceneObject& MakeCanvas(engine::Scene& scene, const std::string& name, int sortOrder = 0);
// An object with a rect placed on `parent`.
engine::SceneObject& MakeRect(engine::SceneObject& parent, const std::string& name, const UiPlace& place);
// A rect that fills its parent.
engine::SceneObject& MakeFill(engine::SceneObject& parent, const std::string& name);
engine::ui::Image& MakePanel(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                             const glm::vec4& color = UiColors::Panel);
engine::ui::Text& MakeText(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                           const std::string& text, float fontSize = 36.f, const glm::vec4& color = UiColors::Title);
// A button with a label; the label is the child "Label".
engine::ui::Button& MakeButton(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                               const std::string& label, const glm::vec4& color = UiColors::Button);
// A horizontal bar: a dark back and a filled image (returned) that grows from the left.
engine::ui::Image& MakeBar(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                           const glm::vec4& color = UiColors::Bar);

}  // namespace Thornquill::Utils
