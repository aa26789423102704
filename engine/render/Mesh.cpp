/*
 * Keeps the data derived from a mesh's arrays (bounds, normals, version and edit count) in step
 * with them. Code that edits the arrays finishes with MarkChanged, which does this refresh;
 * MakeFlat rebuilds the arrays and then calls it itself.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine::render {

float Bounds::Radius() const { return glm::length(max - min) * 0.5f; }

void Bounds::Encapsulate(const glm::vec3& p) {
  // The first point replaces both corners; growing from the default zeros would pull the origin
  // into the box.
  if (!valid) {
    min = max = p;
    valid = true;
    return;
  }
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Bounds::Encapsulate(const Bounds& b) {
  if (!b.valid) return;
  Encapsulate(b.min);
  Encapsulate(b.max);
}

// The centre goes through the matrix and the extents through the absolute values of its 3x3 part,
// which avoids transforming eight corners. Extents (2, 1, 1) turned 90 degrees about Z become (1,
// 2, 1). The w component is dropped, so the matrix must be affine.
Bounds Bounds::Transformed(const glm::mat4& m) const {
  Bounds out;
  if (!valid) return out;
  const glm::vec3 c = glm::vec3(m * glm::vec4(Center(), 1.f));
  const glm::vec3 e = Extents();
  glm::vec3 ext{0.f};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ext[i] += std::abs(m[j][i]) * e[j];
  out.min = c - ext;
  out.max = c + ext;
  out.valid = true;
  return out;
}

int Mesh::BlendShapeIndex(const std::string& shapeName) const {
  for (std::size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

void Mesh::MarkChanged() {
  MarkCopyChanged();
  ++edits_;
}

void Mesh::MarkCopyChanged() {
  bounds_ = {};
  for (const auto& p : positions) bounds_.Encapsulate(p);
  // Only a differing count triggers this; after moving vertices, call RecalculateNormals to
  // replace the old normals.
  if (normals.size() != positions.size()) RecalculateNormals();
  ++version_;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0.f));
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left unnormalised on purpose: its length is twice the triangle's area, so larger faces weigh
    // more in the sum.
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    const float l = glm::length(n);
    // Vertices without a usable triangle point up instead of dividing by zero.
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
  }
}

void Mesh::MakeFlat() {
  std::vector<glm::vec3> p, n;
  std::vector<glm::vec4> c;
  std::vector<glm::vec2> uv;
  std::vector<std::uint8_t> b;
  std::vector<BlendShape> shapes = blendShapes;
  // Names stay, while the offsets are rebuilt in the new vertex order.
  for (auto& s : shapes) s.deltaPositions.clear();
  const std::size_t count = indices.size();
  p.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = indices[i];
    if (v >= positions.size()) continue;
    p.push_back(positions[v]);
    if (!colors.empty()) c.push_back(colors[v]);
    if (!uvs.empty()) uv.push_back(uvs[v]);
    if (!bones.empty()) b.push_back(bones[v]);
    for (std::size_t s = 0; s < shapes.size(); ++s)
      shapes[s].deltaPositions.push_back(v < blendShapes[s].deltaPositions.size() ? blendShapes[s].deltaPositions[v]
                                                                                  : glm::vec3(0.f));
  }
  positions = std::move(p);
  colors = std::move(c);
  uvs = std::move(uv);
  bones = std::move(b);
  blendShapes = std::move(shapes);
  indices.resize(positions.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  flatShaded = true;
  normals.clear();
  // No vertex is shared any more, so each sum holds a single face normal.
  RecalculateNormals();
  MarkChanged();
}

}  // namespace engine::render
