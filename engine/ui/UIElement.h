#pragma once
// The base of every widget, the pointer-event interface and what a pointer event carries.
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

struct ImDrawList;
struct ImFont;

namespace engine::ui {

class RectNode;
struct DrawContext;

// One pointer (the mouse or a finger) as a handler sees it.
struct PointerEvent {
  int pointer = -1;              // engine::input::kMousePointer for the mouse, else the finger
  glm::vec2 position{0.f};       // screen pixels now
  glm::vec2 pressPosition{0.f};  // where it came down
  glm::vec2 delta{0.f};          // movement since the last event of this pointer
  Ref<SceneObject> hit;          // the topmost widget object under the pointer now (may be empty)
};

// Components that want the pointer implement this next to SceneComponent. The UI system
// sends a press to every enabled handler on the topmost object under the pointer that has
// one (looking up from the widget hit to its parents); drags and the release go to the same
// handlers; a click follows the release when the pointer is let go over that same object.
// The calls are public so that a component can forward events to another (a touch area
// moving a joystick).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  virtual void OnDrag(const PointerEvent& /*e*/) {}
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}
  virtual void OnPointerClick(const PointerEvent& /*e*/) {}
};

class UIElement : public SceneComponent {
 public:
  // The rectangle on the same object (nullptr when there is none: then the widget is neither
  // drawn nor hit).
  RectNode* Rect() const;
  // Called by the drawing side, in draw order.
  virtual void Draw(DrawContext& /*ctx*/) const {}
  // Takes part in hit testing (blocks the pointer and makes "over UI" true).
  virtual bool IsRaycastTarget() const { return false; }
};

// A widget that paints: a colour and whether it catches the pointer.
class Graphic : public UIElement {
 public:
  const glm::vec4& Color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }
  void SetAlpha(float a) { color_.a = a; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  bool IsRaycastTarget() const override { return raycastTarget_; }

 private:
  glm::vec4 color_{1.f, 1.f, 1.f, 1.f};
  bool raycastTarget_ = true;
};

}  // namespace engine::ui
