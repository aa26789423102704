#pragma once
// Small numeric helpers that the engine and the game share: finiteness checks for values
// that come from input, content or physics, angle wrapping, and 2π.
#include <cmath>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <numbers>

namespace engine::math {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An angle in degrees brought into [-180, 180).
inline float WrapDegrees(float deg) {
  deg = std::fmod(deg + 180.f, 360.f);
  if (deg < 0.f) deg += 360.f;
  return deg - 180.f;
}

// An angle in radians brought into [-π, π).
inline float WrapRadians(float rad) {
  rad = std::fmod(rad + kPi, kTwoPi);
  if (rad < 0.f) rad += kTwoPi;
  return rad - kPi;
}

}  // namespace engine::math
