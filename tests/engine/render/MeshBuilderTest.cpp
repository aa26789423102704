// The tapered cylinder and the ring: closed, wound outwards, flat-shaded and of their size.
// The signed volume (the divergence theorem over the triangles) checks all three at once: a
// hole, a face turned inwards or a wrong radius changes it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/render/MeshBuilder.h"

namespace {

using namespace engine::render;

float SignedVolume(const Mesh& m) {
  double v = 0.0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return static_cast<float>(v);
}

// Every vertex normal is its face's normal (flat shading), pointing the way the winding says.
void ExpectFlat(const Mesh& m, const char* what) {
  ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-7f) continue;
    for (int k = 0; k < 3; ++k)
      EXPECT_GT(glm::dot(glm::normalize(n), m.normals[m.indices[t + k]]), 0.999f) << what << " triangle " << t / 3;
  }
}

// The volume of a frustum of regular n-gons with these circumradii.
float PolygonFrustumVolume(float r0, float r1, float h, int n) {
  const float k = 0.5f * n * std::sin(glm::two_pi<float>() / n);
  const float a0 = k * r0 * r0, a1 = k * r1 * r1;
  return h / 3.f * (a0 + a1 + std::sqrt(a0 * a1));
}

TEST(Shapes, AFrustumIsClosedOutwardAndOfItsSize) {
  struct Case {
    float bottom, top, height;
    int segments;
  } cases[] = {{0.5f, 0.2f, 2.f, 8}, {0.1f, 0.4f, 1.f, 5}, {0.3f, 0.3f, 3.f, 12}, {0.6f, 0.f, 1.5f, 7}};
  for (const Case& c : cases) {
    const Mesh m = shapes::Frustum(c.bottom, c.top, c.height, c.segments);
    ExpectFlat(m, "frustum");
    EXPECT_NEAR(SignedVolume(m), PolygonFrustumVolume(c.bottom, c.top, c.height, c.segments), 1e-4f)
        << c.bottom << " " << c.top << " " << c.height;
    for (const glm::vec3& p : m.positions) {
      EXPECT_LE(std::abs(p.y), c.height / 2 + 1e-5f);
      const float r = std::hypot(p.x, p.z);
      const float t = (p.y + c.height / 2) / c.height;  // 0 at the base, 1 at the top
      EXPECT_LE(r, c.bottom + (c.top - c.bottom) * t + 1e-4f) << "a point outside the taper";
    }
  }
}

TEST(Shapes, ATorusIsClosedOutwardAndOfItsSize) {
  struct Case {
    float radius, tube;
    int segments, sides;
    float tolerance;  // of the volume against the round ring's 2π²Rr²
  } cases[] = {{1.f, 0.2f, 96, 48, 0.01f}, {0.34f, 0.035f, 64, 32, 0.01f}, {0.5f, 0.1f, 10, 3, 0.7f}};
  for (const Case& c : cases) {
    const Mesh m = shapes::Torus(c.radius, c.tube, c.segments, c.sides);
    ExpectFlat(m, "torus");
    const float round = 2.f * glm::pi<float>() * glm::pi<float>() * c.radius * c.tube * c.tube;
    const float v = SignedVolume(m);
    EXPECT_GT(v, 0.f) << "faces turned inwards";
    EXPECT_NEAR(v / round, 1.f, c.tolerance) << c.radius << " " << c.tube;
    for (const glm::vec3& p : m.positions) {
      EXPECT_LE(std::abs(p.y), c.tube + 1e-5f);
      const float r = std::hypot(p.x, p.z);
      EXPECT_GE(r, c.radius - c.tube - 1e-4f);
      EXPECT_LE(r, c.radius + c.tube + 1e-4f);
    }
  }
}

}  // namespace
