#pragma once
// Private to engine/physics: the Bullet side of bodies, colliders and joints. Never included
// by a public header.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneNode.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {
class PhysicsWorld;
}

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

// Watches its collider's node: a move, a new parent or a new layer puts it on the world's list
// of colliders that SyncIn looks at (a collider nobody moved costs the step nothing).
struct ColliderState final : TransformWatcher {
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
  bool refused = false;     // a mesh under a dynamic body: left out
  std::uint64_t order = 0;  // when it came into the world (the order of WorldImpl::colliders)
  bool queued = false;      // on WorldImpl::movedColliders

  btCollisionShape* UsedShape() const { return scaled ? scaled.get() : shape.get(); }
  // Puts it on the list SyncIn looks at.
  void Queue();
  void OnTransformChanged() override { Queue(); }
  void OnLayerChanged() override { Queue(); }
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
  bool direct = false;       // the single part's shape is used as the body's shape
  bool nodeTouched = false;  // game code changed the node since the last step
  bool stepped = false;      // the world has stepped it since it came in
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

inline btTransform NodePose(const SceneNode& n) { return btTransform(ToBt(n.Rotation()), ToBt(n.Position())); }

inline bool SameScale(const glm::vec3& a, const glm::vec3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// A pair is keyed by its two colliders, the one that came into the world first as `a`. The
// leaves of a step are told in that order: it must not hang on where the colliders happen to
// lie in memory, or a replay in another process (or the same seed run again) would play the
// game differently.
struct PairKey {
  const Collider* a;
  const Collider* b;
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairHash {
  std::size_t operator()(const PairKey& k) const {
    auto x = reinterpret_cast<std::uintptr_t>(k.a), y = reinterpret_cast<std::uintptr_t>(k.b);
    return std::hash<std::uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + (x << 6) + (x >> 2)));
  }
};
struct PairInfo {
  std::uint64_t stamp = 0;
  bool trigger = false;
  bool entered = false;  // its enter has gone out (a leave only follows an enter)
};

struct PendingEvent {
  enum Kind { Enter, Leave, Collide } kind;
  Ref<Collider> a, b;
  Collision forA, forB;
};

// Only pairs where at least one side moves with a body, on layers that meet, and not two
// parts of the same body.
struct Filter : btOverlapFilterCallback {
  WorldImpl* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The world behind PhysicsWorld. Its functions live beside what they serve: shapes and the
// placing of colliders in Collider.cpp, bodies in RigidBody.cpp, joints in Joint.cpp, the
// step and its contacts in PhysicsWorld.cpp.
struct WorldImpl {
  PhysicsWorld* owner = nullptr;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  std::uint32_t matrix[Layers::kCount];

  std::vector<RigidBody*> bodies;
  std::vector<Collider*> colliders;
  // The colliders whose node moved, got a new parent or layer, or that were placed anew since
  // the last step: the only ones SyncIn looks at, in the order of `colliders`.
  std::vector<ColliderState*> movedColliders;
  std::vector<ColliderState*> syncing;  // SyncIn's copy of the list (kept for its capacity)
  std::uint64_t colliderOrder = 0;
  std::vector<Joint*> joints;
  std::unordered_map<PairKey, PairInfo, PairHash> pairs;
  std::uint64_t stamp = 0;
  std::vector<PendingEvent> events;
  bool shuttingDown = false;
  bool stepping = false;
  int manifoldCount = 0, pointCount = 0;

  WorldImpl();
  ~WorldImpl();
  // The key of the pair of two colliders in the world (the earlier one first).
  static PairKey KeyOf(const Collider* x, const Collider* y);
  // Whether x came into the world before y (both are in it).
  static bool CameFirst(const Collider* x, const Collider* y);

  // ---- shapes and the placing of colliders (Collider.cpp) -------------------------------------
  void BuildShape(ColliderState& s);
  static btTransform ShapePose(const ColliderState& s);
  static RigidBody* NearestBody(const Collider& c);
  void AddCollider(Collider& c);
  void Attach(ColliderState& s, RigidBody* body);
  void Detach(ColliderState& s);
  void ReattachMeshes(RigidBody& b);
  void Reattach(ColliderState& s, RigidBody* body);
  void RemoveCollider(Collider& c, bool deliverLeaves);

  // ---- bodies (RigidBody.cpp) -----------------------------------------------------------------
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void RebuildBodyShape(BodyState& s);
  static int BodyGroup(const BodyState& s);
  void ApplyMassAndFlags(BodyState& s);
  void ApplyActivation(BodyState& s);
  void ApplyGravity(BodyState& s);
  void Teleport(BodyState& s, bool drive);

  // ---- joints (Joint.cpp) ---------------------------------------------------------------------
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  void DropConstraint(Joint& j);
  void MarkJointIfUses(Joint& j, RigidBody* b);
  void MakeConstraint(Joint& j);

  // ---- the step and its contacts (PhysicsWorld.cpp) -------------------------------------------
  void SyncIn();
  void SyncOut();
  void GatherContacts();
  static const btCollisionObject* ObjectOf(const Collider& c);
  static glm::vec3 PreStepVelocity(const PhysObj& p);
  void FillCollisions(PendingEvent& e, const btPersistentManifold& m, const PhysObj& pa, const PhysObj& pb,
                      Collider& ca, Collider& cb);
  static void Receivers(Collider& c, RigidBody* body, std::vector<Ref<SceneComponent>>& out);
  void DeliverTrigger(Collider& a, RigidBody* bodyA, Collider& b, RigidBody* bodyB, bool enter);
  void DeliverCollision(PendingEvent& e);
  void Dispatch();
  void CheckBrokenJoints();
  void Step(float dt);
};

// For the engine's own modules built on Bullet (engine/vehicle): the Bullet objects behind a
// world and a body.
struct Access {
  static btDiscreteDynamicsWorld& World(PhysicsWorld& w) { return w.impl_->world; }
  // The body's Bullet body while it is in the world, else nullptr.
  static btRigidBody* Body(RigidBody& b) { return b.state_ && b.state_->inWorld ? b.state_->rb.get() : nullptr; }
};

}  // namespace engine::physics_detail
