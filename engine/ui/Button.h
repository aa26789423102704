#pragma once
// Selectable: a widget the player presses (buttons, sliders, input fields): interactable or
// not, pressed or not, with a listener list told true on press and false on release. The
// keyboard and controller reach it too (UISystem's navigation): Activate is Enter / Space /
// controller A on the focused widget, Navigate an arrow it may keep for itself.
// Button: a selectable that is clicked: the pointer goes down and comes up over it.
//
//   button.Clicked().AddListener([&] { ... });
//   button.Clicked().RemoveAllListeners();
//   button.Click();   // as if the player clicked it (only when interactable and active)
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Listeners.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {

class Selectable : public UIElement, public PointerHandler {
 public:
  bool Interactable() const { return interactable_; }
  // Making it non-interactable while pressed releases it.
  void SetInteractable(bool on);
  // Interactable, and active and enabled.
  bool IsUsable() const { return interactable_ && IsActiveAndEnabled(); }
  bool IsPressed() const { return pressed_; }
  ListenerList<bool>& PressChanged() { return pressChanged_; }

  // The colour multiplier the drawing side applies to the graphics on this object.
  glm::vec4 Tint() const;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  // Navigation: the player pressed Enter (or controller A) on it; true when that did
  // something.
  virtual bool Activate() { return false; }
  // An arrow or stick push (screen direction, y down) while it has the focus; true when it
  // used it (a slider moves its value) and the focus stays.
  virtual bool Navigate(glm::vec2 /*direction*/) { return false; }

 protected:
  void OnDisabled() override;
  void SetPressed(bool pressed);

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  ListenerList<bool> pressChanged_;
};

class Button : public Selectable {
 public:
  ListenerList<>& Clicked() { return clicked_; }
  // Runs the click listeners when the button is usable; false (and nothing runs) otherwise.
  bool Click();
  bool Activate() override { return Click(); }

  void OnPointerClick(const PointerEvent& e) override;

 private:
  ListenerList<> clicked_;
};

}  // namespace engine::ui
