#pragma once
// Easing curves: each maps the progress of a tween (0 … 1) to the share of the change
// applied. Every curve gives exactly 0 at 0 and exactly 1 at 1; the back and elastic
// curves overshoot in between.
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  // Penner's elastic curves with their default amplitude (1) and period (0.3, and 0.45
  // for in-out).
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

float Evaluate(Ease ease, float t);
// "Linear", "InOutExpo", "OutElastic", … (the enumerator's name); false if unknown.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
