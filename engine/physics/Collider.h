#pragma once
// Colliders: the shapes the physics world knows an object by. A collider on an object or on
// any of its children belongs to the nearest RigidBody above it (the body moves as one
// compound); a collider with no body above it is static, and follows its node when game code
// moves it. A trigger collider reports enter and leave instead of pushing things away.
//
// Contacts are delivered after the physics step to every active and enabled component of the
// collider's object and, when it belongs to a body on another object, of the body's object:
//   OnTriggerEnter(Collider& other) / OnTriggerLeave(Collider& other)   trigger pairs
//   OnCollisionEnter(const Collision&)                                   solid pairs
// Each arrives exactly once per pair per change. Disabling or destroying a collider that is
// inside a trigger delivers the leave at once.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
namespace physics_detail {
struct WorldImpl;
struct ColliderState;
}  // namespace physics_detail

class Collider : public SceneComponent {
  friend struct physics_detail::WorldImpl;

 public:
  Collider();
  ~Collider() override;

  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  // Offset of the shape in the node's local frame.
  const glm::vec3& Center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  // The body this collider moves with, or nullptr when it is static (or not in the world).
  RigidBody* AttachedRigidBody() const;
  // True while the collider is part of the physics world.
  bool InWorld() const { return state_ != nullptr; }

  // The shape as world-space triangles (appended; indices refer to `vertices`). Spheres and
  // capsules give a coarse faceted hull. Used by the navigation builder.
  virtual void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  // Shape parameters changed: the world rebuilds the shape.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::ColliderState;
  bool trigger_ = false;
  glm::vec3 center_{0.f};
  std::unique_ptr<physics_detail::ColliderState> state_;
};

// A box; `size` is the full size along the node's local axes (scaled by the node's scale).
class BoxCollider : public Collider {
 public:
  const glm::vec3& Size() const { return size_; }
  void SetSize(const glm::vec3& size);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;

 private:
  glm::vec3 size_{1.f};
};

class SphereCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;

 private:
  float radius_ = 0.5f;
};

// A capsule along the node's local Y axis. Given by its full height (caps included; the
// radius may be changed afterwards and the height stays), or by the distance between the
// centres of its caps (the segment, which then stays when the radius changes).
class CapsuleCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return segment_ + 2.f * radius_; }
  // Full height (a height below 2 × radius gives a sphere).
  void SetHeight(float height);
  float SegmentLength() const { return segment_; }
  void SetSegmentLength(float length);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;

 private:
  float radius_ = 0.5f;
  float segment_ = 1.f;
  float height_ = 2.f;
  bool keepHeight_ = true;
};

// A static triangle mesh (ground, buildings) in the node's local frame. It never moves with a
// dynamic body: under a non-kinematic RigidBody it is left out of the world, with a warning.
class MeshCollider : public Collider {
 public:
  // Three indices per triangle. Invalid indices or a mesh without triangles are refused
  // (logged); the collider then has no shape.
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);
  const std::vector<glm::vec3>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int> indices_;
};

struct ContactPoint {
  glm::vec3 point{0.f};
  // Points from the other collider towards this side's collider.
  glm::vec3 normal{0.f};
  float separation = 0.f;
};

// What one side of a new solid contact learns about the other side.
struct Collision {
  Ref<Collider> collider;           // the other collider
  Ref<RigidBody> rigidBody;         // the other collider's body, empty when it is static
  Ref<Collider> thisCollider;       // this side's collider
  glm::vec3 relativeVelocity{0.f};  // other side's velocity minus this side's, at first touch
  int contactCount = 0;
  std::vector<ContactPoint> contacts;
  SceneObject* OtherObject() const;
};

}  // namespace engine
