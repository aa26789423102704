/*
 * Turns a tween's progress into the share of the change to apply, and finds a curve by its name.
 * Evaluate settles both ends first, so the formulas need to hold just between them. Bounce and
 * elastic have helpers, from which the other forms are made by flipping or by joining two halves.
 * Nothing here keeps state between calls.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Sets how far the back curves overshoot: OutBack peaks at about 1.1, near t = 0.58.
constexpr float kBack = 1.70158f;
// Larger, because each half of the in-out curve is scaled by 0.5; that brings its overshoot back
// to about a tenth.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas, which meet at height 1 because n is d squared. At t = 2 / d the second gives
// 7.5625 * (0.5 / 2.75)^2 + 0.75 = 1, and so does the third. The tests must stay in rising order.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Penner's elastic with amplitude 1 (so the phase shift is period / 4).
float OutElastic(float t, float period) {
  // The quarter period makes the sine -1 at t = 0, so the curve begins at 0. At t = 1 with period
  // 0.3 it is still about 1.0005, which Evaluate replaces by 1.
  const float s = period / 4.f;
  return std::pow(2.f, -10.f * t) * std::sin((t - s) * (2.f * kPi) / period) + 1.f;
}
// The mirror image of the out curve: it equals 1 - OutElastic(1 - t).
float InElastic(float t, float period) {
  const float s = period / 4.f;
  const float u = t - 1.f;
  return -(std::pow(2.f, 10.f * u) * std::sin((u - s) * (2.f * kPi) / period));
}
}  // namespace

float Evaluate(Ease ease, float t) {
  // The exponential formulas miss their ends (InExpo gives 2^-10, about 0.001, at 0), so the ends
  // are answered here. This also clamps progress outside the range.
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1.f;
      return u * u * u + 1.f;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.f * t * t * t;
      const float u = 2.f * t - 2.f;
      return 0.5f * u * u * u + 1.f;
    }
    case Ease::InSine:
      return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1.f);
    case Ease::InExpo:
      return std::pow(2.f, 10.f * (t - 1.f));
    case Ease::OutExpo:
      return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::pow(2.f, 20.f * t - 10.f) : 1.f - 0.5f * std::pow(2.f, -20.f * t + 10.f);
    case Ease::InBack:
      return t * t * ((kBack + 1.f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.f;
      return u * u * ((kBack + 1.f) * u + kBack) + 1.f;
    }
    case Ease::InOutBack: {
      float u = 2.f * t;
      if (u < 1.f) return 0.5f * (u * u * ((kBackInOut + 1.f) * u - kBackInOut));
      u -= 2.f;
      return 0.5f * (u * u * ((kBackInOut + 1.f) * u + kBackInOut) + 2.f);
    }
    case Ease::InElastic:
      return InElastic(t, 0.3f);
    case Ease::OutElastic:
      return OutElastic(t, 0.3f);
    case Ease::InOutElastic: {
      constexpr float p = 0.45f;
      // Each half plays a whole curve at half height: t = 0.75 takes OutElastic at 0.5 and lifts
      // it by 0.5.
      return t < 0.5f ? 0.5f * InElastic(2.f * t, p) : 0.5f * OutElastic(2.f * t - 1.f, p) + 0.5f;
    }
    case Ease::InBounce:
      return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.f - OutBounce(1.f - 2.f * t)) : 0.5f * OutBounce(2.f * t - 1.f) + 0.5f;
  }
  // Reached by a value that is none of the enumerators; it plays as linear.
  return t;
}

bool ParseEase(std::string_view name, Ease& out) {
  static constexpr std::pair<std::string_view, Ease> kNames[] = {
      {"Linear", Ease::Linear},
      {"InQuad", Ease::InQuad},
      {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad},
      {"InCubic", Ease::InCubic},
      {"OutCubic", Ease::OutCubic},
      {"InOutCubic", Ease::InOutCubic},
      {"InSine", Ease::InSine},
      {"OutSine", Ease::OutSine},
      {"InOutSine", Ease::InOutSine},
      {"InExpo", Ease::InExpo},
      {"OutExpo", Ease::OutExpo},
      {"InOutExpo", Ease::InOutExpo},
      {"InBack", Ease::InBack},
      {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack},
      {"InElastic", Ease::InElastic},
      {"OutElastic", Ease::OutElastic},
      {"InOutElastic", Ease::InOutElastic},
      {"InBounce", Ease::InBounce},
      {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce},
  };
  // The match is exact, case included, and out stays untouched when nothing fits. A new curve
  // needs a row in this table as well as a case in Evaluate.
  for (auto& [n, e] : kNames)
    if (n == name) {
      out = e;
      return true;
    }
  return false;
}

}  // namespace engine
