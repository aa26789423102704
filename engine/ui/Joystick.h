#pragma once
// On-screen controls that feed the virtual input layer.
//
// Joystick: the stick's handle. Dragging moves the handle from its centre (the start
// position) up to `movementRange` pixels away and writes the offset, −1…1 with up positive,
// to the virtual axes (default "Horizontal" and "Vertical"); letting go re-centres it. The
// centre may be moved (a touch area puts it where the finger lands).
//
// VirtualButton: holds the named virtual button ("Jump", "Fire1"…) while pressed.
#include <glm/vec2.hpp>
#include <string>

#include "engine/ui/UIElement.h"

namespace engine::ui {

class Joystick : public UIElement, public PointerHandler {
 public:
  float movementRange = 100.f;
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";

  // Screen pixels; until set, the handle's position when the stick first moves.
  glm::vec2 StartPosition() const { return start_; }
  void SetStartPosition(const glm::vec2& screen);
  // −1…1 each, y up.
  glm::vec2 Value() const { return value_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool IsRaycastTarget() const override { return true; }

 protected:
  void OnDisabled() override;

 private:
  void Write(glm::vec2 v);
  glm::vec2 start_{0.f};
  bool hasStart_ = false;
  glm::vec2 value_{0.f};
};

class VirtualButton : public UIElement, public PointerHandler {
 public:
  std::string buttonName = "Jump";

  bool IsHeld() const { return held_; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool IsRaycastTarget() const override { return true; }

 protected:
  void OnDisabled() override;

 private:
  bool held_ = false;
};

}  // namespace engine::ui
