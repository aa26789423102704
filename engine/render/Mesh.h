#pragma once
// Meshes: triangle lists in CPU memory, drawn by the renderer. A mesh may carry vertex
// colours (multiplied with the material colour), texture coordinates, a bone index per
// vertex (each vertex follows one bone; see MeshRenderer::SetBoneMatrices) and blend shapes
// (position offsets weighted by BlendShapeWeights on the renderer's object).
//
// After changing the arrays, call MarkChanged() so the bounds are recomputed and the GPU
// copy is refreshed.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine::render {

struct Bounds {
  glm::vec3 min{0.f};
  glm::vec3 max{0.f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
  float Radius() const;
  // The box around this box after the transform.
  Bounds Transformed(const glm::mat4& m) const;
  void Encapsulate(const glm::vec3& p);
  void Encapsulate(const Bounds& b);
  bool valid = false;
};

struct BlendShape {
  std::string name;
  std::vector<glm::vec3> deltaPositions;  // one per vertex, at full weight (100)
};

// Opaque per-backend data kept with a mesh or texture (a GPU buffer and its version).
struct GpuResource {
  virtual ~GpuResource() = default;
};

// Holds a GpuResource; a copy of its owner starts without one (it uploads its own).
class GpuSlot {
 public:
  GpuSlot() = default;
  GpuSlot(const GpuSlot&) {}
  GpuSlot(GpuSlot&&) noexcept = default;
  GpuSlot& operator=(const GpuSlot&) {
    p_.reset();
    return *this;
  }
  GpuSlot& operator=(GpuSlot&&) noexcept = default;
  GpuSlot& operator=(std::unique_ptr<GpuResource> p) {
    p_ = std::move(p);
    return *this;
  }
  GpuResource* get() const { return p_.get(); }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<GpuResource> p_;
};

class Mesh {
 public:
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;    // empty: white
  std::vector<glm::vec2> uvs;       // empty: (0, 0)
  std::vector<std::uint8_t> bones;  // empty: not skinned
  std::vector<std::uint32_t> indices;
  std::vector<BlendShape> blendShapes;
  // Flat shading: every triangle has its own three vertices and normals are face normals
  // (recomputed after blend shapes deform the mesh).
  bool flatShaded = false;
  // Changes often (animated or deformed): the GPU copy is streamed.
  bool dynamic = false;

  int VertexCount() const { return static_cast<int>(positions.size()); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  const Bounds& LocalBounds() const { return bounds_; }
  std::uint32_t Version() const { return version_; }
  int BlendShapeIndex(const std::string& shapeName) const;

  // Recomputes bounds, fills missing normals and bumps the version.
  void MarkChanged();
  // Counts MarkChanged() calls on every mesh (not a renderer's own deformed copies): while it
  // stays the same, no mesh's bounds or triangles have changed.
  static std::uint64_t Edits() { return edits_; }
  // Face normals (flat) or area-weighted vertex normals (smooth).
  void RecalculateNormals();
  // Gives every triangle its own vertices (the low-poly look); blend shapes follow.
  void MakeFlat();

  // Backend data; owned by the mesh so it goes when the mesh goes.
  mutable GpuSlot gpu;

 private:
  friend class MeshRenderer;
  // MarkChanged() without counting it in Edits(): for the copies a renderer deforms itself.
  void MarkCopyChanged();

  Bounds bounds_;
  std::uint32_t version_ = 1;
  static inline std::uint64_t edits_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine::render
