#pragma once
// Private to engine/physics: the Bullet side of bodies, colliders and joints. Never included
// by a public header.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics_detail {

struct WorldImpl;
struct BodyState;
struct ColliderState;

// A Bullet proxy's filter fields carry our layer bits (group) and flags (mask), so that
// queries can sort objects out without following pointers.
constexpr int kProxyTrigger = 1;

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// What a Bullet object's user pointer leads to: a body (its compound of colliders) or a
// collider standing on its own (static colliders, triggers).
struct PhysObj {
  BodyState* body = nullptr;
  ColliderState* collider = nullptr;
  Collider* single = nullptr;  // the one collider it stands for (not a compound)
  // The collider a contact or hit with this object's child `index` refers to.
  Collider* ColliderFor(int index) const;
  // The body events and hits report: the body itself, or the body a trigger rides on.
  RigidBody* Body() const;
};

struct ColliderState {
  Collider* self = nullptr;
  WorldImpl* world = nullptr;
  BodyState* body = nullptr;  // the body it belongs to (compound member or riding trigger)
  bool inCompound = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> scaled;  // a scaled view of a mesh shape
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btCollisionObject> object;  // when it stands on its own
  PhysObj phys;
  int layer = 0;
  unsigned nodeVersion = ~0u;
  const SceneNode* parentNode = nullptr;
  glm::vec3 builtScale{1.f};
  btTransform localInBody = btTransform::getIdentity();
  bool refused = false;  // a mesh under a dynamic body: left out

  btCollisionShape* UsedShape() const { return scaled ? scaled.get() : shape.get(); }
};

struct BodyState {
  RigidBody* self = nullptr;
  WorldImpl* world = nullptr;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> empty;
  std::vector<ColliderState*> parts;     // solid colliders, in compound child order
  std::vector<ColliderState*> triggers;  // trigger colliders riding on the body
  PhysObj phys;
  int layer = 0;
  unsigned nodeVersion = ~0u;
  bool inWorld = false;
  bool direct = false;  // the single part's shape is used as the body's shape
  bool nodeTouched = false;  // game code changed the node since the last step
  glm::vec3 preStepVelocity{0.f};
};

struct JointState {
  Joint* self = nullptr;
  WorldImpl* world = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  float angleOffset = 0.f;
};

}  // namespace engine::physics_detail
