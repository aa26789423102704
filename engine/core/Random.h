#pragma once
// Seedable random numbers with one fixed algorithm, so a seed gives the same game on every
// platform. The process-wide generator is what game code uses; make your own Rng where a
// separate stream is needed.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Rng {
 public:
  explicit Rng(std::uint64_t seed = 0x7468726e7175696cULL) { Seed(seed); }
  void Seed(std::uint64_t seed);

  std::uint32_t NextU32();
  // Uniform in [0, 1).
  float Next01();
  // Whole number in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Whole number in [minInclusive, maxInclusive].
  int RangeInclusive(int minInclusive, int maxInclusive);
  // Real number in [min, max] (both ends reachable); the ends may come in either order.
  float Range(float min, float max);
  // Uniform in [0, 1].
  float Value();
  glm::vec2 InsideUnitCircle();
  glm::vec3 InsideUnitSphere();
  glm::vec3 OnUnitSphere();

 private:
  std::uint64_t s_[4];
};

class Random {
 public:
  static void Seed(std::uint64_t seed) { Global().Seed(seed); }
  static int Range(int minInclusive, int maxExclusive) { return Global().Range(minInclusive, maxExclusive); }
  static int RangeInclusive(int a, int b) { return Global().RangeInclusive(a, b); }
  static float Range(float min, float max) { return Global().Range(min, max); }
  static float Value() { return Global().Value(); }
  static glm::vec2 InsideUnitCircle() { return Global().InsideUnitCircle(); }
  static glm::vec3 InsideUnitSphere() { return Global().InsideUnitSphere(); }
  static glm::vec3 OnUnitSphere() { return Global().OnUnitSphere(); }
  static Rng& Global();
};

}  // namespace engine
