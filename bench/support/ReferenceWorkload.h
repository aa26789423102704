#pragma once
// What the physics and navigation benchmarks share from the reference workloads: the
// random number draw (a float in [lo, hi) from mt19937's top 24 bits, so every platform
// draws the same numbers) and the ground mesh (41 × 41 vertices on a 5 m grid from -100 to
// 100, two triangles a quad, wound so the normal points up).
#include <glm/vec3.hpp>
#include <random>
#include <vector>

namespace bench_support {

struct WorkloadRng {
  std::mt19937 g;
  explicit WorkloadRng(unsigned seed) : g(seed) {}
  float U(float lo, float hi) { return lo + (hi - lo) * float(g() >> 8) / 16777216.f; }
};

inline void AppendGroundMesh(std::vector<glm::vec3>& verts, std::vector<int>& indices) {
  const int base = static_cast<int>(verts.size());
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) verts.push_back({-100.f + 5.f * i, 0.f, -100.f + 5.f * j});
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i) {
      const int a = base + j * 41 + i, b = a + 1, c = a + 41, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
}

}  // namespace bench_support
