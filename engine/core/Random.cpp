/*
 * Turns one 64-bit seed into a stream of numbers and shapes that stream into ranges and points.
 * Seed fills the four state words, NextU32 advances them, and the other draws are built on it.
 * Some draws repeat until they fit, so the kind and order of calls decide what later calls return.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
// Advances x, so Seed's four calls mix different inputs; the mixing is one-to-one, so the state
// can never be all zero, where xoshiro would stick.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Rng::Seed(std::uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**
std::uint32_t Rng::NextU32() {
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return static_cast<std::uint32_t>(result >> 32);
}

// 24 bits fit a float exactly; the largest draw gives 16777215/16777216, just under 1.
float Rng::Next01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Rng::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f); }

int Rng::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-shift, unbiased by rejection.
  std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * span;
  std::uint32_t low = static_cast<std::uint32_t>(m);
  // For span 6 the threshold is 2^32 mod 6 = 4, so low values 0 to 3 are drawn again. The
  // threshold is below span, so a larger low skips the division.
  if (low < span) {
    const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ULL - span) % span);
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextU32()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

int Rng::RangeInclusive(int a, int b) {
  if (b < a) return a;
  // b + 1 would overflow here, so the range is drawn one lower and shifted back up.
  if (b == 0x7fffffff) {
    if (a == static_cast<int>(0x80000000u)) return static_cast<int>(NextU32());
    return Range(a - 1, b) + 1;
  }
  return Range(a, b + 1);
}

float Rng::Range(float min, float max) { return min + (max - min) * Value(); }

glm::vec2 Rng::InsideUnitCircle() {
  for (;;) {
    glm::vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (p.x * p.x + p.y * p.y <= 1.f) return p;
  }
}

glm::vec3 Rng::InsideUnitSphere() {
  for (;;) {
    glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
  }
}

glm::vec3 Rng::OnUnitSphere() {
  for (;;) {
    glm::vec3 p = InsideUnitSphere();
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Dividing by a length near zero would lose the direction.
    if (len > 1e-4f) return p / len;
  }
}

Rng& Random::Global() {
  static Rng rng;
  return rng;
}

}  // namespace engine
