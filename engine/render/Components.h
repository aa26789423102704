#pragma once
// The render components of scene objects: MeshRenderer (a mesh with a material), Camera and
// DirectionalLight. They register with the runtime's Renderer while active and enabled.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneNode.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine::render {

class Renderer;

class MeshRenderer : public SceneComponent, private TransformWatcher {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh(std::move(mesh)), material(std::move(material)) {}
  ~MeshRenderer() override;

  MeshPtr mesh;
  MaterialPtr material;
  bool castShadows = true;
  bool receiveShadows = true;
  // Static scenery: never moves once built (CombineStatic merges such renderers).
  bool isStatic = false;

  // Bone matrices (object space) for meshes with a bone index per vertex; empty means the
  // rest pose. At most kMaxBones.
  static constexpr int kMaxBones = 32;
  void SetBoneMatrices(std::vector<glm::mat4> bones) { bones_ = std::move(bones); }
  const std::vector<glm::mat4>& BoneMatrices() const { return bones_; }

  // The mesh as drawn: the shared mesh, or this renderer's own copy deformed by the blend
  // shape weights (BlendShapeWeights on the same object), kept up to date.
  const Mesh* DrawnMesh();
  // Bounds in world space of the drawn mesh (bones ignored: they are expected to stay near
  // the rest pose, the bounds are padded by 25 % for skinned meshes).
  Bounds WorldBounds();
  // The bounds in the node's space that WorldBounds() transforms: the mesh's, padded for
  // skinned and blend-shaped meshes.
  static Bounds PaddedBounds(const Mesh& mesh);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Renderer;
  void OnTransformChanged() override { boundsMoved_ = true; }
  std::vector<glm::mat4> bones_;
  Renderer* registeredWith_ = nullptr;
  std::size_t registryIndex_ = 0;
  // The node moved since the renderer last took this one's bounds into its culling list.
  bool boundsMoved_ = true;
  bool watching_ = false;
  // World bounds cache.
  unsigned boundsNodeVersion_ = ~0u;
  std::uint32_t boundsMeshVersion_ = 0;
  const Mesh* boundsMesh_ = nullptr;
  Bounds worldBounds_;
  // Blend-shape deformed copy.
  std::unique_ptr<Mesh> deformed_;
  const Mesh* deformedFrom_ = nullptr;
  std::uint32_t deformedMeshVersion_ = 0;
  std::uint32_t deformedWeightsVersion_ = ~0u;
};

enum class ClearMode { Sky, Color, DepthOnly, Nothing };

class Camera : public SceneComponent {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;
  // Per layer: objects on that layer farther away than this are not drawn; 0 means the far
  // clip plane. Scaled by the quality level's draw distance and the renderer's lodBias.
  std::array<float, Layers::kCount> layerCullDistances{};
  std::uint32_t cullingMask = Layers::kAll;
  // Cameras render in increasing depth; a later camera on the screen draws over earlier ones.
  float depth = 0.f;
  ClearMode clearMode = ClearMode::Sky;
  glm::vec4 backgroundColor{0.2f, 0.25f, 0.3f, 1.f};
  // Renders into this instead of the screen.
  RenderTexturePtr targetTexture;
  bool orthographic = false;
  float orthographicSize = 10.f;  // half the view height in metres

  void SetLayerCullDistances(const std::vector<float>& distances);
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const { return ProjectionMatrix(aspect, farClip); }
  glm::mat4 ProjectionMatrix(float aspect, float farPlane) const;
  // A world point to (x, y) in 0 … 1 of the view (0, 0 = top left) and z = distance in front;
  // z <= 0 means behind the camera.
  glm::vec3 WorldToViewport(const glm::vec3& world, float aspect) const;
  // The ray through a viewport point (0 … 1, top left origin): origin and unit direction.
  void ViewportRay(float x, float y, float aspect, glm::vec3& origin, glm::vec3& direction) const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Renderer;
  Renderer* registeredWith_ = nullptr;
};

// The sun: lights along its node's forward direction. The first active one is used.
class DirectionalLight : public SceneComponent {
 public:
  glm::vec3 color{1.f, 0.96f, 0.88f};
  float intensity = 1.f;
  bool shadows = true;
  glm::vec3 Direction() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Renderer;
  Renderer* registeredWith_ = nullptr;
};

}  // namespace engine::render
