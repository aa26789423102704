#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Appends a box given by its centre and three half axes (already in world space).
void AppendBox(const glm::vec3& c, const glm::vec3& ax, const glm::vec3& ay, const glm::vec3& az, std::vector<glm::vec3>& v,
               std::vector<int>& idx) {
  const int base = static_cast<int>(v.size());
  for (int i = 0; i < 8; ++i)
    v.push_back(c + ((i & 1) ? ax : -ax) + ((i & 2) ? ay : -ay) + ((i & 4) ? az : -az));
  // Outward winding for a right-handed frame (x = bit 0, y = bit 1, z = bit 2).
  static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces)
    for (int k : f) idx.push_back(base + k);
}

// A faceted capsule (a sphere when halfLength is 0) along `up`: rings of 8 around the axis.
void AppendCapsule(const glm::mat4& m, const glm::vec3& center, float r, float halfLength, std::vector<glm::vec3>& v,
                   std::vector<int>& idx) {
  constexpr int kSeg = 8, kRings = 4;  // rings per cap, pole excluded
  const int base = static_cast<int>(v.size());
  auto push = [&](const glm::vec3& p) { v.push_back(glm::vec3(m * glm::vec4(center + p, 1.f))); };
  push({0, halfLength + r, 0});
  std::vector<std::pair<float, float>> rings;  // (y, radius)
  for (int i = 1; i <= kRings; ++i) {
    float a = 1.5707963f * (1.f - float(i) / kRings);
    rings.emplace_back(halfLength + r * std::sin(a), r * std::cos(a));
  }
  for (int i = kRings; i >= 1; --i) {
    float a = 1.5707963f * (1.f - float(i) / kRings);
    rings.emplace_back(-halfLength - r * std::sin(a), r * std::cos(a));
  }
  for (auto [y, rr] : rings)
    for (int s = 0; s < kSeg; ++s) {
      float t = 6.2831853f * float(s) / kSeg;
      push({rr * std::cos(t), y, rr * std::sin(t)});
    }
  push({0, -halfLength - r, 0});
  const int nr = static_cast<int>(rings.size());
  const int top = base, bottom = base + 1 + nr * kSeg;
  auto ring = [&](int i, int s) { return base + 1 + i * kSeg + (s % kSeg); };
  for (int s = 0; s < kSeg; ++s) idx.insert(idx.end(), {top, ring(0, s + 1), ring(0, s)});
  for (int i = 0; i + 1 < nr; ++i)
    for (int s = 0; s < kSeg; ++s) {
      idx.insert(idx.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s)});
      idx.insert(idx.end(), {ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)});
    }
  for (int s = 0; s < kSeg; ++s) idx.insert(idx.end(), {bottom, ring(nr - 1, s), ring(nr - 1, s + 1)});
}

}  // namespace

void BoxCollider::SetSize(const glm::vec3& size) {
  if (!Finite(size)) return;
  size_ = glm::abs(size);
  ShapeChanged();
}

void BoxCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  const glm::mat4& m = Node().LocalToWorld();
  const glm::vec3 c = glm::vec3(m * glm::vec4(Center(), 1.f));
  const glm::vec3 h = size_ * 0.5f;
  AppendBox(c, glm::vec3(m[0]) * h.x, glm::vec3(m[1]) * h.y, glm::vec3(m[2]) * h.z, v, idx);
}

void SphereCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = std::max(radius, 0.f);
  ShapeChanged();
}

void SphereCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  AppendCapsule(Node().LocalToWorld(), Center(), radius_, 0.f, v, idx);
}

void CapsuleCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = std::max(radius, 0.f);
  if (keepHeight_) segment_ = std::max(height_ - 2.f * radius_, 0.f);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (!std::isfinite(height)) return;
  height_ = std::max(height, 0.f);
  keepHeight_ = true;
  segment_ = std::max(height_ - 2.f * radius_, 0.f);
  ShapeChanged();
}

void CapsuleCollider::SetSegmentLength(float length) {
  if (!std::isfinite(length)) return;
  segment_ = std::max(length, 0.f);
  keepHeight_ = false;
  ShapeChanged();
}

void CapsuleCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  AppendCapsule(Node().LocalToWorld(), Center(), radius_, segment_ * 0.5f, v, idx);
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices) {
  const auto n = static_cast<long long>(vertices.size());
  std::string problem;
  if (indices.empty() || indices.size() % 3 != 0) problem = "the index count is not a positive multiple of 3";
  else if (std::any_of(indices.begin(), indices.end(), [&](int i) { return i < 0 || i >= n; }))
    problem = "an index is outside the vertex list";
  else if (!std::all_of(vertices.begin(), vertices.end(), Finite))
    problem = "a vertex is not a finite number";
  if (!problem.empty()) {
    Log::Error("Mesh collider on '{}' refused: {} ({} vertices, {} indices)", Owner().Name(), problem, vertices.size(),
               indices.size());
    vertices_.clear();
    indices_.clear();
  } else {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
  }
  ShapeChanged();
}

void MeshCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  const glm::mat4& m = Node().LocalToWorld();
  const int base = static_cast<int>(v.size());
  for (const auto& p : vertices_) v.push_back(glm::vec3(m * glm::vec4(p + Center(), 1.f)));
  for (int i : indices_) idx.push_back(base + i);
}

}  // namespace engine
