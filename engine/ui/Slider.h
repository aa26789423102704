#pragma once
// Slider: a value in a range, dragged along its rectangle, with value-changed listeners.
#include "engine/ui/Button.h"

namespace engine::ui {

class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // A reversed range is put in order; the value is clamped into the new range (listeners
  // hear it when that changes it).
  void SetRange(float min, float max);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool on);
  Direction GetDirection() const { return direction_; }
  void SetDirection(Direction d) { direction_ = d; }

  float Value() const { return value_; }
  // Clamped (and rounded for whole numbers); listeners hear it when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0…1 along the range.
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  ListenerList<float>& ValueChanged() { return valueChanged_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  // Arrows along the slider move the value a tenth of the range (one for whole numbers).
  bool Navigate(glm::vec2 direction) override;
  void Draw(DrawContext& ctx) const override;
  bool IsRaycastTarget() const override { return true; }

  // Colours of the track, the filled part and the knob (the drawing side uses them).
  glm::vec4 trackColor{0.25f, 0.25f, 0.25f, 1.f};
  glm::vec4 fillColor{0.9f, 0.75f, 0.3f, 1.f};
  glm::vec4 knobColor{1.f, 1.f, 1.f, 1.f};

 private:
  float Clean(float v) const;
  void FollowPointer(const PointerEvent& e);

  float min_ = 0.f;
  float max_ = 1.f;
  float value_ = 0.f;
  bool wholeNumbers_ = false;
  Direction direction_ = Direction::LeftToRight;
  ListenerList<float> valueChanged_;
};

}  // namespace engine::ui
