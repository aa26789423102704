/*
 * Builds UI objects from a UiPlace and returns the part a caller is likely to change further.
 * MakeRect does the placing for panels, texts and buttons, and is the one spot where the y-up
 * layout is turned into the y-down one of the rects. Buttons and bars are put together from these
 * smaller helpers, with the label or fill as a child object.
 */
#include "thornquill/Utils/UiBuild.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"

namespace Thornquill::Utils {

engine::SceneObject& MakeCanvas(engine::Scene& scene, const std::string& name, int sortOrder) {
  auto& o = scene.CreateObject(name);
  auto& canvas = o.AddComponent<engine::ui::Canvas>();
  canvas.SetScaleWithScreen({1920.f, 1080.f}, 0.5f);
  canvas.SetSortOrder(sortOrder);
  o.AddComponent<engine::ui::RectNode>().Stretch();
  return o;
}

engine::SceneObject& MakeRect(engine::SceneObject& parent, const std::string& name, const UiPlace& place) {
  auto& o = parent.CreateChild(name);
  auto& r = o.AddComponent<engine::ui::RectNode>();
  // Layouts here are written with y up (0 at the bottom); rects count y down from the top.
  const glm::vec2 anchor(place.anchor.x, 1.f - place.anchor.y);
  // Both anchors are the same point, so the rect does not stretch with its parent and the size
  // delta is its whole size. An anchor of {0, 1}, top left, becomes (0, 0), and a position of {20,
  // -10} becomes (20, 10): ten pixels down.
  r.SetAnchors(anchor, anchor);
  r.SetPivot({place.pivot.x, 1.f - place.pivot.y});
  r.SetSizeDelta(place.size);
  r.SetAnchoredPosition({place.position.x, -place.position.y});
  return o;
}

engine::SceneObject& MakeFill(engine::SceneObject& parent, const std::string& name) {
  auto& o = parent.CreateChild(name);
  o.AddComponent<engine::ui::RectNode>().Stretch();
  return o;
}

engine::ui::Image& MakePanel(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                             const glm::vec4& color) {
  auto& o = MakeRect(parent, name, place);
  auto& img = o.AddComponent<engine::ui::Image>();
  img.SetColor(color);
  return img;
}

engine::ui::Text& MakeText(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                           const std::string& text, float fontSize, const glm::vec4& color) {
  auto& o = MakeRect(parent, name, place);
  auto& t = o.AddComponent<engine::ui::Text>();
  t.SetText(text);
  t.SetFontSize(fontSize);
  t.SetColor(color);
  // Texts ignore the pointer, so a label does not take clicks meant for the button beneath it.
  t.SetRaycastTarget(false);
  return t;
}

engine::ui::Button& MakeButton(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                               const std::string& label, const glm::vec4& color) {
  auto& o = MakeRect(parent, name, place);
  auto& img = o.AddComponent<engine::ui::Image>();
  img.SetColor(color);
  auto& b = o.AddComponent<engine::ui::Button>();
  // Centred on the button and equally large, with text half its height: a 60 pixel button gets a
  // 30 point label.
  UiPlace fill{{0.5f, 0.5f}, {0.f, 0.f}, place.size, {0.5f, 0.5f}};
  MakeText(o, "Label", fill, label, place.size.y * 0.5f, UiColors::ButtonText);
  return b;
}

engine::ui::Image& MakeBar(engine::SceneObject& parent, const std::string& name, const UiPlace& place,
                           const glm::vec4& color) {
  auto& back = MakePanel(parent, name, place, UiColors::BarBack);
  back.SetRaycastTarget(false);
  // The fill is a child stretched over the back, so it follows the bar's size and place.
  auto& fillObj = MakeFill(back.Owner(), "Fill");
  auto& fill = fillObj.AddComponent<engine::ui::Image>();
  fill.SetColor(color);
  fill.SetType(engine::ui::Image::Type::Filled);
  fill.SetFillMethod(engine::ui::Image::FillMethod::Horizontal);
  fill.SetFillOrigin(engine::ui::Image::FillOrigin::Left);
  // Starts empty; the caller sets the amount on the returned image.
  fill.SetFillAmount(0.f);
  fill.SetRaycastTarget(false);
  return fill;
}

}  // namespace Thornquill::Utils
