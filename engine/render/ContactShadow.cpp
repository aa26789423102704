/*
 * Builds a flat, soft-edged ellipse and hangs it under a scene object as a shadow.
 * AddContactShadow looks through the owner's direct children for one named kName and makes it if
 * there is none, so a repeated call reshapes the same disc. Each call replaces the mesh with a new
 * one from ContactShadowMesh but keeps a material that is already set.
 */
#include "engine/render/ContactShadow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"

namespace engine::render {

namespace {
constexpr float kLift = 0.03f;  // above the ground, under the feet
constexpr const char* kName = "ContactShadow";
}  // namespace

Mesh ContactShadowMesh(glm::vec2 halfSize, float darkness, int segments) {
  // Fewer than 6 segments, also zero or negative ones, become 6, which keeps the division and the
  // modulo below valid.
  segments = std::max(6, segments);
  const float a = std::clamp(darkness, 0.f, 1.f);
  Mesh m;
  // Centre, an inner ring at half the radius (most of the darkness) and the faded rim.
  m.positions.push_back({0, 0, 0});
  m.colors.push_back({0, 0, 0, a});
  for (int ring = 1; ring <= 2; ++ring) {
    const float r = ring == 1 ? 0.5f : 1.f;
    const float alpha = ring == 1 ? a * 0.7f : 0.f;
    for (int i = 0; i < segments; ++i) {
      const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
      m.positions.push_back({std::cos(t) * halfSize.x * r, 0, std::sin(t) * halfSize.y * r});
      m.colors.push_back({0, 0, 0, alpha});
    }
  }
  m.normals.assign(m.positions.size(), glm::vec3(0, 1, 0));
  // Index 0 is the centre, so ring 1 starts at 1 and ring 2 at 1 + segments. The modulo closes the
  // circle: with 16 segments idx(1, 16) is 1 again and idx(2, 0) is 17.
  const auto idx = [&](int ring, int i) {
    return static_cast<std::uint32_t>(1 + (ring - 1) * segments + i % segments);
  };
  for (int i = 0; i < segments; ++i) {
    // The later angle comes first, which makes the triangle's normal point to +Y.
    m.indices.insert(m.indices.end(), {0u, idx(1, i + 1), idx(1, i)});
    m.indices.insert(m.indices.end(), {idx(1, i), idx(1, i + 1), idx(2, i + 1)});
    m.indices.insert(m.indices.end(), {idx(1, i), idx(2, i + 1), idx(2, i)});
  }
  return m;
}

MeshRenderer& AddContactShadow(SceneObject& owner, glm::vec2 halfSize, float darkness) {
  SceneObject* disc = nullptr;
  for (SceneNode* c : owner.Node().Children())
    if (c->Owner().Name() == kName) disc = &c->Owner();
  if (!disc) disc = &owner.CreateChild(kName);
  disc->SetLayer(owner.Layer());  // the owner's cull masks hold for it too
  disc->Node().SetLocalPosition({0, kLift, 0});
  auto* r = disc->FindComponent<MeshRenderer>();
  if (!r) r = &disc->AddComponent<MeshRenderer>();
  r->mesh = std::make_shared<Mesh>(ContactShadowMesh(halfSize, darkness));
  if (!r->material) {
    r->material = Material::Make({1, 1, 1, 0.999f}, Shading::Unlit);  // alpha < 1: drawn blended
    r->material->name = kName;
    r->material->doubleSided = true;
    r->material->castShadows = false;
    r->material->receiveShadows = false;
  }
  r->castShadows = false;
  r->receiveShadows = false;
  return *r;
}

}  // namespace engine::render
