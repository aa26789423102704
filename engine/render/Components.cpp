/*
 * Ties meshes, cameras and lights to the Renderer service of the runtime that owns their scene,
 * and computes what that renderer needs from them. Enabling a component registers it, and
 * disabling it unregisters through the stored registeredWith_ pointer. For meshes it supplies the
 * shape to draw and the world bounds, both cached and rebuilt only when a version number or the
 * mesh pointer differs. For cameras it builds the view and projection matrices, which the viewport
 * conversions combine in both directions.
 */
#include "engine/render/Components.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace engine::render {

namespace {
Renderer& RendererOf(const SceneComponent& c) { return c.Owner().OwnerScene().OwnerRuntime().Service<Renderer>(); }
}  // namespace

// Sizes are forced into 1 … 8192 and depth bits into 0, 16 or 24: a request for 0 x 9000 with 32
// bits becomes 1 x 8192 with 24.
RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::clamp(width, 1, 8192)),
      height_(std::clamp(height, 1, 8192)),
      depthBits_(depthBits <= 0 ? 0 : (depthBits <= 16 ? 16 : 24)) {}

// --- MeshRenderer -----------------------------------------------------------------------

MeshRenderer::~MeshRenderer() {
  // The node must not keep a watcher that is being destroyed. OnDisabled clears watching_, so the
  // watcher is not removed twice.
  if (watching_) Node().RemoveWatcher(*this);
}

void MeshRenderer::OnEnabled() { RendererOf(*this).Register(*this); }
void MeshRenderer::OnDisabled() {
  if (registeredWith_) registeredWith_->Unregister(*this);
  if (watching_) Node().RemoveWatcher(*this);
  watching_ = false;
}

const Mesh* MeshRenderer::DrawnMesh() {
  const Mesh* m = mesh.get();
  if (!m || m->blendShapes.empty()) return m;
  auto* weights = FindComponent<BlendShapeWeights>();
  if (!weights) return m;
  bool any = false;
  for (std::size_t i = 0; i < m->blendShapes.size(); ++i)
    if (weights->Weight(static_cast<int>(i)) != 0.f) any = true;
  // With all weights at zero the shared mesh is enough. Once a copy exists it stays in use,
  // rebuilt without offsets when the weights return to zero.
  if (!any && !deformed_) return m;
  if (deformed_ && deformedFrom_ == m && deformedMeshVersion_ == m->Version() &&
      deformedWeightsVersion_ == weights->Version())
    return deformed_.get();
  if (!deformed_) deformed_ = std::make_unique<Mesh>();
  Mesh& d = *deformed_;
  d.name = m->name + " (deformed)";
  // Starts again from the undeformed positions, so offsets from an earlier rebuild never pile up.
  d.positions = m->positions;
  d.colors = m->colors;
  d.uvs = m->uvs;
  d.bones = m->bones;
  d.indices = m->indices;
  d.flatShaded = m->flatShaded;
  d.dynamic = true;
  for (std::size_t s = 0; s < m->blendShapes.size(); ++s) {
    // Weights are percentages and shapes add up: weight 50 on a delta of 0.02 moves the vertex by
    // 0.01. Values outside 0 … 100 are not clamped here.
    const float w = weights->Weight(static_cast<int>(s)) / 100.f;
    if (w == 0.f) continue;
    const auto& delta = m->blendShapes[s].deltaPositions;
    const std::size_t n = std::min(delta.size(), d.positions.size());
    for (std::size_t i = 0; i < n; ++i) d.positions[i] += delta[i] * w;
  }
  // Flat shading needs normals from the moved faces; smooth meshes keep their rest normals.
  if (m->flatShaded)
    d.RecalculateNormals();
  else
    d.normals = m->normals;
  d.MarkCopyChanged();
  deformedFrom_ = m;
  deformedMeshVersion_ = m->Version();
  deformedWeightsVersion_ = weights->Version();
  return deformed_.get();
}

// Measures the shared mesh, not the deformed copy, so changing weights leaves this cache valid;
// the padding allows for the deformation.
Bounds MeshRenderer::WorldBounds() {
  const Mesh* m = mesh.get();
  if (!m) return {};
  const unsigned nodeVersion = Node().Version();
  if (boundsMesh_ == m && boundsMeshVersion_ == m->Version() && boundsNodeVersion_ == nodeVersion) return worldBounds_;
  worldBounds_ = PaddedBounds(*m).Transformed(Node().LocalToWorld());
  boundsMesh_ = m;
  boundsMeshVersion_ = m->Version();
  boundsNodeVersion_ = nodeVersion;
  return worldBounds_;
}

Bounds MeshRenderer::PaddedBounds(const Mesh& m) {
  Bounds local = m.LocalBounds();
  if (!m.bones.empty() || !m.blendShapes.empty()) {
    // Grows the box about its centre: an axis spanning 0 … 2 becomes -0.25 … 2.25.
    const glm::vec3 c = local.Center(), e = local.Extents() * 1.25f;
    local.min = c - e;
    local.max = c + e;
  }
  return local;
}

// --- Camera --------------------------------------------------------------------------------

void Camera::OnEnabled() { RendererOf(*this).Register(*this); }
void Camera::OnDisabled() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Camera::SetLayerCullDistances(const std::vector<float>& distances) {
  layerCullDistances.fill(0.f);
  // Layers without an entry keep 0, as do negative or non-finite distances, so they fall back to
  // the far plane.
  for (std::size_t i = 0; i < distances.size() && i < layerCullDistances.size(); ++i)
    layerCullDistances[i] = std::isfinite(distances[i]) ? std::max(0.f, distances[i]) : 0.f;
}

glm::mat4 Camera::ViewMatrix() const {
  // View space: x to the node's right, y up, looking down -z (so +X of the world shows on the
  // right of the screen when the camera looks along +Z).
  const SceneNode& n = Node();
  const glm::vec3 r = n.Right(), u = n.Up(), f = n.Forward(), p = n.Position();
  glm::mat4 v(1.f);
  // glm indexes column first, so these lines fill the rows with right, up and minus forward. With
  // the camera at z = 2 looking along +Z, a point at z = 7 gets view z = -7 + 2 = -5.
  v[0][0] = r.x;
  v[1][0] = r.y;
  v[2][0] = r.z;
  v[0][1] = u.x;
  v[1][1] = u.y;
  v[2][1] = u.z;
  v[0][2] = -f.x;
  v[1][2] = -f.y;
  v[2][2] = -f.z;
  v[3][0] = -glm::dot(r, p);
  v[3][1] = -glm::dot(u, p);
  v[3][2] = glm::dot(f, p);
  return v;
}

glm::mat4 Camera::ProjectionMatrix(float aspect, float farPlane) const {
  // A zero, negative or NaN aspect becomes 1, and the far plane is kept beyond the near one, so no
  // division by zero arises.
  aspect = aspect > 1e-4f ? aspect : 1.f;
  const float nearP = std::max(1e-3f, nearClip);
  const float farP = std::max(nearP + 1e-3f, farPlane);
  if (orthographic) {
    const float h = std::max(1e-3f, orthographicSize);
    return glm::ortho(-h * aspect, h * aspect, -h, h, nearP, farP);
  }
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.f, 179.f)), aspect, nearP, farP);
}

glm::vec3 Camera::WorldToViewport(const glm::vec3& world, float aspect) const {
  const glm::vec4 clip = ProjectionMatrix(aspect) * ViewMatrix() * glm::vec4(world, 1.f);
  const float depthAhead = glm::dot(world - Node().Position(), Node().Forward());
  // In perspective w is zero in the camera's own plane, where no projection exists; the view
  // centre is returned instead.
  if (std::abs(clip.w) < 1e-6f) return {0.5f, 0.5f, depthAhead};
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, 0.5f - ndc.y * 0.5f, depthAhead};
}

void Camera::ViewportRay(float x, float y, float aspect, glm::vec3& origin, glm::vec3& direction) const {
  const glm::mat4 inv = glm::inverse(ProjectionMatrix(aspect) * ViewMatrix());
  const glm::vec2 ndc(x * 2.f - 1.f, 1.f - y * 2.f);
  // Unprojects two depths at the same screen point; the line between them is the ray, for
  // perspective and orthographic views alike.
  glm::vec4 a = inv * glm::vec4(ndc, -1.f, 1.f), b = inv * glm::vec4(ndc, 1.f, 1.f);
  a /= a.w;
  b /= b.w;
  origin = glm::vec3(a);
  direction = glm::normalize(glm::vec3(b - a));
}

// --- DirectionalLight ------------------------------------------------------------------

void DirectionalLight::OnEnabled() { RendererOf(*this).Register(*this); }
void DirectionalLight::OnDisabled() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}
// The way the light travels; only the node's rotation matters, not its position.
glm::vec3 DirectionalLight::Direction() const { return Node().Forward(); }

}  // namespace engine::render
