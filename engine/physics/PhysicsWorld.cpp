#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace physics_detail {

namespace {

// A trigger pair touches from this separation down (metres); a solid pair as soon as Bullet
// keeps a contact point for it (within its contact threshold), because that is when the
// solver starts acting on it and the bodies' approach speed is still known.
constexpr float kTouch = 0.f;
constexpr float kSolidTouch = 0.05f;
constexpr float kMinMass = 1e-4f;
constexpr float kMaxRayLength = 1e5f;

btTransform NodePose(const SceneNode& n) { return btTransform(ToBt(n.Rotation()), ToBt(n.Position())); }

bool SameScale(const glm::vec3& a, const glm::vec3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

bool SameTransform(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::fabs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-7f;
}

}  // namespace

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

Collider* PhysObj::ColliderFor(int index) const {
  if (single) return single;
  if (collider) return collider->self;
  if (!body || body->parts.empty()) return nullptr;
  if (body->direct || index < 0 || index >= static_cast<int>(body->parts.size())) return body->parts[0]->self;
  return body->parts[static_cast<std::size_t>(index)]->self;
}

RigidBody* PhysObj::Body() const {
  if (body) return body->self;
  return collider && collider->body ? collider->body->self : nullptr;
}

// Only pairs where at least one side moves with a body, on layers that meet, and not two
// parts of the same body.
struct Filter : btOverlapFilterCallback {
  WorldImpl* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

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
  std::vector<Joint*> joints;
  std::unordered_map<PairKey, PairInfo, PairHash> pairs;
  std::uint64_t stamp = 0;
  std::vector<PendingEvent> events;
  bool shuttingDown = false;
  bool stepping = false;
  int manifoldCount = 0, pointCount = 0;

  WorldImpl() {
    std::fill(std::begin(matrix), std::end(matrix), Layers::kAll);
    world.setGravity(btVector3(0, -9.81f, 0));
    filter.world = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
  }
  ~WorldImpl() {
    // Components outlive nothing here: the runtime destroys scenes before services, but a
    // world made and dropped by hand may still hold some.
    for (Joint* j : std::vector<Joint*>(joints)) RemoveJoint(*j);
    for (Collider* c : std::vector<Collider*>(colliders)) RemoveCollider(*c, false);
    for (RigidBody* b : std::vector<RigidBody*>(bodies)) RemoveBody(*b);
  }

  // ---- shapes ---------------------------------------------------------------------------
  void BuildShape(ColliderState& s) {
    Collider& c = *s.self;
    s.scaled.reset();
    s.shape.reset();
    s.meshArray.reset();
    const glm::vec3 sc = c.Node().LossyScale();
    s.builtScale = sc;
    const glm::vec3 a = glm::abs(sc);
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
      glm::vec3 h = glm::max(box->Size() * 0.5f * a, glm::vec3(1e-3f));
      s.shape = std::make_unique<btBoxShape>(ToBt(h));
    } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
      s.shape = std::make_unique<btSphereShape>(std::max(sp->Radius() * std::max({a.x, a.y, a.z}), 1e-3f));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
      const float r = std::max(cap->Radius() * std::max(a.x, a.z), 1e-3f);
      // Scaled: the full height scales along Y, the caps stay round.
      const float seg = a.y == 1.f && a.x == a.z ? cap->SegmentLength() * a.x
                                                  : std::max(cap->Height() * a.y - 2.f * r, 0.f);
      s.shape = std::make_unique<btCapsuleShape>(r, seg);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
      if (mesh->Indices().empty()) return;
      auto* arr = new btTriangleIndexVertexArray();
      btIndexedMesh im;
      im.m_numTriangles = static_cast<int>(mesh->Indices().size() / 3);
      im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->Indices().data());
      im.m_triangleIndexStride = 3 * sizeof(int);
      im.m_numVertices = static_cast<int>(mesh->Vertices().size());
      im.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->Vertices().data());
      im.m_vertexStride = sizeof(glm::vec3);
      im.m_indexType = PHY_INTEGER;
      im.m_vertexType = PHY_FLOAT;
      arr->addIndexedMesh(im, PHY_INTEGER);
      s.meshArray.reset(arr);
      auto* bvh = new btBvhTriangleMeshShape(arr, true, true);
      s.shape.reset(bvh);
      if (!SameScale(sc, glm::vec3(1.f))) s.scaled = std::make_unique<btScaledBvhTriangleMeshShape>(bvh, ToBt(sc));
    }
  }

  // World pose of the shape (node pose, then the scaled centre offset).
  static btTransform ShapePose(const ColliderState& s) {
    const Collider& c = *s.self;
    btTransform t = NodePose(c.Node());
    if (c.Center() != glm::vec3(0.f)) t = t * btTransform(btQuaternion::getIdentity(), ToBt(c.Center() * s.builtScale));
    return t;
  }

  // ---- ownership ------------------------------------------------------------------------
  static RigidBody* NearestBody(const Collider& c) {
    for (const SceneObject* o = &c.Owner(); o; o = o->Parent())
      for (auto* b : o->FindComponents<RigidBody>())
        if (b->state_) return b;
    return nullptr;
  }

  void AddCollider(Collider& c) {
    if (c.state_) return;
    c.state_ = std::make_unique<ColliderState>();
    ColliderState& s = *c.state_;
    s.self = &c;
    s.world = this;
    s.phys.collider = &s;
    s.phys.single = &c;
    colliders.push_back(&c);
    BuildShape(s);
    Attach(s, NearestBody(c));
  }

  // Places the collider: into a body (compound part or riding trigger) or on its own.
  void Attach(ColliderState& s, RigidBody* body) {
    Collider& c = *s.self;
    s.parentNode = c.Node().Parent();
    s.layer = c.Owner().Layer();
    s.refused = false;
    if (!s.UsedShape()) return;
    const bool isMesh = dynamic_cast<MeshCollider*>(&c) != nullptr;
    if (body && !c.IsTrigger() && !(isMesh && !body->IsKinematic())) {
      s.body = body->state_.get();
      s.inCompound = true;
      s.body->parts.push_back(&s);
      RebuildBodyShape(*s.body);
      return;
    }
    if (body && isMesh && !c.IsTrigger()) {
      Log::Warning("Mesh collider on '{}' is under a dynamic body; a static mesh cannot move with it and is left out",
                   c.Owner().Name());
      s.refused = true;
      s.body = body->state_.get();
      return;
    }
    s.body = body ? body->state_.get() : nullptr;
    if (s.body) s.body->triggers.push_back(&s);
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.UsedShape());
    s.object->setWorldTransform(ShapePose(s));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    s.object->setUserPointer(&s.phys);
    s.object->setFriction(0.5f);
    world.addCollisionObject(s.object.get(), static_cast<int>(Layers::Bit(s.layer)), c.IsTrigger() ? kProxyTrigger : 0);
    // Solid statics rest like the world's ground; triggers stay awake so that resting bodies
    // inside them are still inside.
    s.object->forceActivationState(c.IsTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    s.nodeVersion = c.Node().Version();
  }

  void Detach(ColliderState& s) {
    if (s.object) {
      world.removeCollisionObject(s.object.get());
      s.object.reset();
    }
    if (s.body) {
      auto& list = s.inCompound ? s.body->parts : s.body->triggers;
      list.erase(std::remove(list.begin(), list.end(), &s), list.end());
      BodyState* b = s.body;
      s.body = nullptr;
      if (s.inCompound) {
        s.inCompound = false;
        RebuildBodyShape(*b);
      }
    }
    s.inCompound = false;
  }

  // A mesh collider joins a body that turns kinematic, and leaves one that turns dynamic.
  void ReattachMeshes(RigidBody& b) {
    for (Collider* c : std::vector<Collider*>(colliders))
      if (c->state_ && dynamic_cast<MeshCollider*>(c) && NearestBody(*c) == &b) Reattach(*c->state_, &b);
  }

  void Reattach(ColliderState& s, RigidBody* body) {
    Detach(s);
    Attach(s, body);
  }

  void RemoveCollider(Collider& c, bool deliverLeaves) {
    if (!c.state_) return;
    ColliderState& s = *c.state_;
    RigidBody* body = s.body ? s.body->self : nullptr;
    Ref<RigidBody> bodyRef(body);
    // Contacts end now: the other side hears of it at once (after the collider has left the
    // world, so that a callback may switch it on again).
    std::vector<Ref<Collider>> others;
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (it->first.a == &c || it->first.b == &c) {
        if (it->second.trigger && it->second.entered) others.emplace_back(const_cast<Collider*>(it->first.a == &c ? it->first.b : it->first.a));
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
    Detach(s);
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
    c.state_.reset();
    if (!deliverLeaves || shuttingDown) return;
    Ref<Collider> self(&c);
    for (auto& o : others)
      if (self && o) DeliverTrigger(c, bodyRef.Get(), *o, o->AttachedRigidBody(), false);
  }

  // ---- bodies ---------------------------------------------------------------------------
  void AddBody(RigidBody& b) {
    if (b.state_) return;
    b.state_ = std::make_unique<BodyState>();
    BodyState& s = *b.state_;
    s.self = &b;
    s.world = this;
    s.phys.body = &s;
    s.motion = std::make_unique<btDefaultMotionState>(NodePose(b.Node()));
    s.empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, s.motion.get(), s.empty.get());
    s.rb = std::make_unique<btRigidBody>(info);
    s.rb->setUserPointer(&s.phys);
    s.nodeVersion = b.Node().Version();
    s.layer = b.Owner().Layer();
    bodies.push_back(&b);
    // Claim the colliders whose nearest body this now is.
    for (Collider* c : b.Owner().FindComponentsInChildren<Collider>(true))
      if (c->state_ && NearestBody(*c) == &b) {
        Detach(*c->state_);
        Attach(*c->state_, &b);
      }
    if (!s.inWorld) RebuildBodyShape(s);
    s.rb->setLinearVelocity(ToBt(b.pendingVelocity_));
    s.rb->setAngularVelocity(ToBt(b.pendingAngularVelocity_));
    for (Joint* j : joints) MarkJointIfUses(*j, &b);
  }

  void RemoveBody(RigidBody& b) {
    if (!b.state_) return;
    BodyState& s = *b.state_;
    b.pendingVelocity_ = ToGlm(s.rb->getLinearVelocity());
    b.pendingAngularVelocity_ = ToGlm(s.rb->getAngularVelocity());
    for (Joint* j : joints)
      if (j->state_ && j->state_->constraint && (j->state_->a == &s || j->state_->b == &s)) DropConstraint(*j);
    if (s.inWorld) world.removeRigidBody(s.rb.get());
    s.inWorld = false;
    std::vector<ColliderState*> members = s.parts;
    members.insert(members.end(), s.triggers.begin(), s.triggers.end());
    for (Collider* c : colliders)
      if (c->state_ && c->state_->refused && c->state_->body == &s) members.push_back(c->state_.get());
    for (ColliderState* m : members) {
      m->body = nullptr;
      m->inCompound = false;
      if (m->object) {
        world.removeCollisionObject(m->object.get());
        m->object.reset();
      }
    }
    s.parts.clear();
    s.triggers.clear();
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    b.state_.reset();  // NearestBody must no longer see it
    for (ColliderState* m : members) Attach(*m, NearestBody(*m->self));
  }

  void RebuildBodyShape(BodyState& s) {
    RigidBody& b = *s.self;
    if (s.inWorld) world.removeRigidBody(s.rb.get());
    s.compound.reset();
    s.direct = false;
    btCollisionShape* shape = s.empty.get();
    if (s.parts.size() == 1 && &s.parts[0]->self->Node() == &b.Node() && s.parts[0]->self->Center() == glm::vec3(0.f)) {
      shape = s.parts[0]->UsedShape();
      s.direct = true;
    } else if (!s.parts.empty()) {
      s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
      const btTransform inv = NodePose(b.Node()).inverse();
      for (ColliderState* p : s.parts) {
        p->localInBody = inv * ShapePose(*p);
        p->nodeVersion = p->self->Node().Version();
        s.compound->addChildShape(p->localInBody, p->UsedShape());
      }
      shape = s.compound.get();
    }
    s.rb->setCollisionShape(shape);
    s.phys.single = s.direct ? s.parts[0]->self : nullptr;
    ApplyMassAndFlags(s);
    world.addRigidBody(s.rb.get(), BodyGroup(s), 0);
    s.inWorld = true;
    ApplyActivation(s);
    ApplyGravity(s);
  }

  // The layers of a body's parts, as its proxy's group.
  static int BodyGroup(const BodyState& s) {
    std::uint32_t layers = 0;
    for (const ColliderState* p : s.parts) layers |= Layers::Bit(p->layer);
    return static_cast<int>(layers);
  }

  void ApplyMassAndFlags(BodyState& s) {
    RigidBody& b = *s.self;
    btRigidBody& rb = *s.rb;
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic_) {
      rb.setMassProps(0, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
      btVector3 inertia(0, 0, 0);
      btCollisionShape* shape = rb.getCollisionShape();
      if (shape == s.empty.get()) {
        float i = 0.4f * b.mass_ * 0.25f;  // as a solid ball of 0.5 m
        inertia.setValue(i, i, i);
      } else {
        shape->calculateLocalInertia(b.mass_, inertia);
      }
      rb.setMassProps(b.mass_, inertia);
    }
    rb.setCollisionFlags(flags);
    rb.updateInertiaTensor();
    rb.setDamping(b.drag_, b.angularDrag_);
    rb.setFriction(b.friction_);
    rb.setRestitution(b.restitution_);
    const std::uint32_t k = b.constraints_;
    rb.setLinearFactor(btVector3(k & BodyConstraints::FreezePositionX ? 0.f : 1.f, k & BodyConstraints::FreezePositionY ? 0.f : 1.f,
                                 k & BodyConstraints::FreezePositionZ ? 0.f : 1.f));
    rb.setAngularFactor(btVector3(k & BodyConstraints::FreezeRotationX ? 0.f : 1.f, k & BodyConstraints::FreezeRotationY ? 0.f : 1.f,
                                  k & BodyConstraints::FreezeRotationZ ? 0.f : 1.f));
    // The weight follows the new mass the way Bullet computes it when a body is added.
    ApplyGravity(s);
  }

  void ApplyActivation(BodyState& s) {
    if (s.self->kinematic_ || !s.self->canSleep_) s.rb->forceActivationState(DISABLE_DEACTIVATION);
    else s.rb->forceActivationState(ACTIVE_TAG);
    s.rb->setDeactivationTime(0);
  }

  void ApplyGravity(BodyState& s) {
    if (s.self->useGravity_ && !s.self->kinematic_) {
      s.rb->setFlags(s.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      s.rb->setGravity(world.getGravity());
    } else {
      s.rb->setFlags(s.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      s.rb->setGravity(btVector3(0, 0, 0));
    }
  }

  // Moves the body to where its node is (game code placed it).
  void Teleport(BodyState& s) {
    const btTransform t = NodePose(s.self->Node());
    if (s.self->kinematic_) {
      s.motion->setWorldTransform(t);
    } else {
      s.rb->setWorldTransform(t);
      s.rb->setInterpolationWorldTransform(t);
      s.motion->setWorldTransform(t);
      if (s.inWorld) world.updateSingleAabb(s.rb.get());
      s.rb->activate(true);
    }
    s.nodeVersion = s.self->Node().Version();
  }

  // ---- joints ---------------------------------------------------------------------------
  void AddJoint(Joint& j) {
    if (std::find(joints.begin(), joints.end(), &j) == joints.end()) joints.push_back(&j);
    if (!j.state_) {
      j.state_ = std::make_unique<JointState>();
      j.state_->self = &j;
      j.state_->world = this;
    }
  }
  void RemoveJoint(Joint& j) {
    if (j.state_) DropConstraint(j);
    j.state_.reset();
    joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
  }
  void DropConstraint(Joint& j) {
    JointState& js = *j.state_;
    if (js.constraint) world.removeConstraint(js.constraint.get());
    js.constraint.reset();
    js.a = js.b = nullptr;
  }
  void MarkJointIfUses(Joint& j, RigidBody* b) {
    if (!j.state_) return;
    if (j.FindComponent<RigidBody>() == b || j.connected_.Get() == b) DropConstraint(j);
  }

  void MakeConstraint(Joint& j) {
    JointState& js = *j.state_;
    RigidBody* own = j.FindComponent<RigidBody>();
    if (!own || !own->state_) return;
    RigidBody* other = j.connected_.Get();
    if (j.connected_.Raw() && !other) return;  // its body is gone: nothing to hold on to
    if (other && (!other->state_ || other == own)) return;
    BodyState& a = *own->state_;
    btRigidBody& rbA = *a.rb;
    const btTransform poseA = rbA.getWorldTransform();
    const btVector3 pivotA = ToBt(j.anchor_);
    const btVector3 worldPivot = poseA * pivotA;
    btRigidBody* rbB = other ? other->state_->rb.get() : nullptr;
    const btTransform poseB = rbB ? rbB->getWorldTransform() : btTransform::getIdentity();
    btVector3 pivotB = j.autoAnchor_ ? poseB.inverse() * worldPivot : ToBt(j.connectedAnchor_);
    if (j.autoAnchor_) j.connectedAnchor_ = ToGlm(pivotB);
    btTypedConstraint* made = nullptr;
    if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
      glm::vec3 ax = h->Axis();
      if (glm::length(ax) < 1e-6f) ax = {1, 0, 0};
      const btVector3 axisA = ToBt(glm::normalize(ax));
      const btVector3 axisB = poseB.getBasis().transpose() * (poseA.getBasis() * axisA);
      btHingeConstraint* hinge =
          rbB ? new btHingeConstraint(rbA, *rbB, pivotA, pivotB, axisA, axisB)
              : new btHingeConstraint(rbA, btTypedConstraint::getFixedBody(), pivotA, pivotB, axisA, axisB);
      js.angleOffset = 0.f;
      js.constraint.reset(hinge);
      js.angleOffset = hinge->getHingeAngle();
      if (h->useLimits_)
        hinge->setLimit(glm::radians(h->minAngle_) + js.angleOffset, glm::radians(h->maxAngle_) + js.angleOffset);
      made = hinge;
    } else if (dynamic_cast<PointJoint*>(&j)) {
      made = rbB ? new btPoint2PointConstraint(rbA, *rbB, pivotA, pivotB)
                 : new btPoint2PointConstraint(rbA, btTypedConstraint::getFixedBody(), pivotA, pivotB);
      js.constraint.reset(made);
    } else {
      // Fixed: keep today's relative rotation; the anchors meet.
      btTransform frameA(btQuaternion::getIdentity(), pivotA);
      btTransform frameB(poseB.getBasis().transpose() * poseA.getBasis(), pivotB);
      made = rbB ? new btFixedConstraint(rbA, *rbB, frameA, frameB)
                 : new btFixedConstraint(rbA, btTypedConstraint::getFixedBody(), frameA, frameB);
      js.constraint.reset(made);
    }
    if (std::isfinite(j.breakForce_)) made->setBreakingImpulseThreshold(j.breakForce_ * Time::kFixedDeltaTime);
    world.addConstraint(made, true);
    js.a = &a;
    js.b = rbB ? other->state_.get() : nullptr;
    rbA.activate(true);
    if (rbB) rbB->activate(true);
  }

  // ---- the step -------------------------------------------------------------------------
  void SyncIn() {
    for (RigidBody* b : bodies) {
      BodyState& s = *b->state_;
      if (b->Owner().Layer() != s.layer) {
        s.layer = b->Owner().Layer();
        RebuildBodyShape(s);
      }
      s.nodeTouched = b->Node().Version() != s.nodeVersion;
      if (s.nodeTouched) Teleport(s);
      s.preStepVelocity = ToGlm(s.rb->getLinearVelocity());
    }
    for (Collider* c : colliders) {
      ColliderState& s = *c->state_;
      const SceneNode& n = c->Node();
      if (n.Parent() != s.parentNode || c->Owner().Layer() != s.layer) {
        Reattach(s, NearestBody(*c));
        continue;
      }
      if (n.Version() == s.nodeVersion) continue;
      s.nodeVersion = n.Version();
      // On its body's node, which only the world moved: nothing changed for the shape.
      if (s.inCompound && &n == &s.body->self->Node() && !s.body->nodeTouched) continue;
      if (!SameScale(n.LossyScale(), s.builtScale)) {
        RigidBody* body = s.body ? s.body->self : nullptr;
        Detach(s);
        BuildShape(s);
        Attach(s, body);
        continue;
      }
      if (s.object) {
        const btTransform t = ShapePose(s);
        if (!SameTransform(t, s.object->getWorldTransform())) {
          s.object->setWorldTransform(t);
          world.updateSingleAabb(s.object.get());
        }
      } else if (s.inCompound && s.body && s.body->compound && &n != &s.body->self->Node()) {
        const btTransform local = NodePose(s.body->self->Node()).inverse() * ShapePose(s);
        if (!SameTransform(local, s.localInBody)) {
          s.localInBody = local;
          auto& parts = s.body->parts;
          const int idx = static_cast<int>(std::find(parts.begin(), parts.end(), &s) - parts.begin());
          s.body->compound->updateChildTransform(idx, local, true);
        }
      }
    }
    for (Joint* j : joints)
      if (j->state_ && !j->state_->constraint) MakeConstraint(*j);
  }

  void SyncOut() {
    for (RigidBody* b : bodies) {
      BodyState& s = *b->state_;
      if (b->kinematic_) continue;
      if (s.rb->isActive()) {
        const btTransform& t = s.rb->getWorldTransform();
        b->Node().SetPositionAndRotation(ToGlm(t.getOrigin()), glm::normalize(ToGlm(t.getRotation())));
      }
      s.nodeVersion = b->Node().Version();
    }
  }

  void GatherContacts() {
    ++stamp;
    events.clear();
    manifoldCount = pointCount = 0;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int np = m->getNumContacts();
      if (np == 0) continue;
      ++manifoldCount;
      pointCount += np;
      const auto* pa = static_cast<const PhysObj*>(m->getBody0()->getUserPointer());
      const auto* pb = static_cast<const PhysObj*>(m->getBody1()->getUserPointer());
      if (!pa || !pb) continue;
      const btManifoldPoint& p0 = m->getContactPoint(0);
      Collider* ca = pa->ColliderFor(p0.m_index0);
      Collider* cb = pb->ColliderFor(p0.m_index1);
      if (!ca || !cb || ca == cb) continue;
      bool swapped = ca > cb;
      PairKey key{swapped ? cb : ca, swapped ? ca : cb};
      auto it = pairs.find(key);
      if (it != pairs.end()) {
        it->second.stamp = stamp;
        continue;
      }
      float minDist = p0.getDistance();
      for (int k = 1; k < np; ++k) minDist = std::min(minDist, m->getContactPoint(k).getDistance());
      const bool trigger = ca->IsTrigger() || cb->IsTrigger();
      if (minDist > (trigger ? kTouch : kSolidTouch)) continue;
      PairInfo info;
      info.stamp = stamp;
      info.trigger = trigger;
      pairs.emplace(key, info);
      PendingEvent e{info.trigger ? PendingEvent::Enter : PendingEvent::Collide, Ref<Collider>(ca), Ref<Collider>(cb), {}, {}};
      if (!info.trigger) FillCollisions(e, *m, *pa, *pb, *ca, *cb);
      events.push_back(std::move(e));
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
      PairInfo& info = it->second;
      if (info.stamp == stamp) {
        ++it;
        continue;
      }
      // Both sides asleep: Bullet leaves the pair alone, and so do we.
      const btCollisionObject* oa = ObjectOf(*it->first.a);
      const btCollisionObject* ob = ObjectOf(*it->first.b);
      if (oa && ob && !oa->isActive() && !ob->isActive()) {
        info.stamp = stamp;
        ++it;
        continue;
      }
      if (info.trigger && info.entered)
        events.push_back({PendingEvent::Leave, Ref<Collider>(const_cast<Collider*>(it->first.a)),
                          Ref<Collider>(const_cast<Collider*>(it->first.b)), {}, {}});
      it = pairs.erase(it);
    }
  }

  // The Bullet object a collider is part of now.
  static const btCollisionObject* ObjectOf(const Collider& c) {
    const ColliderState* s = c.state_.get();
    if (!s) return nullptr;
    if (s->object) return s->object.get();
    return s->body && s->inCompound ? s->body->rb.get() : nullptr;
  }

  static glm::vec3 PreStepVelocity(const PhysObj& p) {
    const BodyState* b = p.body ? p.body : (p.collider ? p.collider->body : nullptr);
    return b && !b->self->kinematic_ ? b->preStepVelocity : (b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.f));
  }

  void FillCollisions(PendingEvent& e, const btPersistentManifold& m, const PhysObj& pa, const PhysObj& pb, Collider& ca,
                      Collider& cb) {
    const glm::vec3 va = PreStepVelocity(pa), vb = PreStepVelocity(pb);
    Collision& A = e.forA;
    Collision& B = e.forB;
    A.collider = Ref<Collider>(&cb);
    A.rigidBody = Ref<RigidBody>(pb.Body());
    A.thisCollider = Ref<Collider>(&ca);
    A.relativeVelocity = vb - va;
    B.collider = Ref<Collider>(&ca);
    B.rigidBody = Ref<RigidBody>(pa.Body());
    B.thisCollider = Ref<Collider>(&cb);
    B.relativeVelocity = va - vb;
    for (int k = 0; k < m.getNumContacts(); ++k) {
      const btManifoldPoint& p = m.getContactPoint(k);
      // Bullet's normal points from body 1 to body 0.
      const glm::vec3 nB = ToGlm(p.m_normalWorldOnB);
      A.contacts.push_back({ToGlm(p.getPositionWorldOnA()), nB, p.getDistance()});
      B.contacts.push_back({ToGlm(p.getPositionWorldOnB()), -nB, p.getDistance()});
    }
    A.contactCount = B.contactCount = m.getNumContacts();
  }

  // The components that hear about a contact of collider `c`: its object's, then its body's
  // object's when that is another object.
  static void Receivers(Collider& c, RigidBody* body, std::vector<Ref<SceneComponent>>& out) {
    out.clear();
    auto add = [&](SceneObject& o) {
      for (auto& comp : o.Components()) out.emplace_back(comp.get());
    };
    add(c.Owner());
    if (body && &body->Owner() != &c.Owner()) add(body->Owner());
  }

  // bodyA / bodyB: the bodies the colliders belong (or belonged, for one just removed) to.
  void DeliverTrigger(Collider& a, RigidBody* bodyA, Collider& b, RigidBody* bodyB, bool enter) {
    Ref<Collider> ra(&a), rb(&b);
    Ref<RigidBody> keepB(bodyB);
    std::vector<Ref<SceneComponent>> recv;
    Receivers(a, bodyA, recv);
    for (auto& r : recv) {
      if (!ra || !rb) return;
      if (r && r->IsActiveAndEnabled())
        enter ? ComponentEvents::TriggerEnter(*r, *rb) : ComponentEvents::TriggerLeave(*r, *rb);
    }
    if (!ra || !rb) return;
    Receivers(b, keepB.Get(), recv);
    for (auto& r : recv) {
      if (!ra || !rb) return;
      if (r && r->IsActiveAndEnabled())
        enter ? ComponentEvents::TriggerEnter(*r, *ra) : ComponentEvents::TriggerLeave(*r, *ra);
    }
  }

  void DeliverCollision(PendingEvent& e) {
    std::vector<Ref<SceneComponent>> recv;
    Receivers(*e.a, e.a->AttachedRigidBody(), recv);
    for (auto& r : recv) {
      if (!e.a || !e.b) return;
      if (r && r->IsActiveAndEnabled()) ComponentEvents::CollisionEnter(*r, e.forA);
    }
    if (!e.a || !e.b || !e.a->state_ || !e.b->state_) return;
    Receivers(*e.b, e.b->AttachedRigidBody(), recv);
    for (auto& r : recv) {
      if (!e.a || !e.b) return;
      if (r && r->IsActiveAndEnabled()) ComponentEvents::CollisionEnter(*r, e.forB);
    }
  }

  void Dispatch() {
    std::vector<PendingEvent> batch;
    batch.swap(events);
    for (PendingEvent& e : batch) {
      if (!e.a || !e.b) continue;
      if (e.kind != PendingEvent::Leave) {
        // Still in the world and still touching (an earlier callback may have ended it).
        if (!e.a->state_ || !e.b->state_) continue;
        const Collider* x = e.a.Get();
        const Collider* y = e.b.Get();
        if (x > y) std::swap(x, y);
        auto it = pairs.find(PairKey{x, y});
        if (it == pairs.end()) continue;
        it->second.entered = true;
      }
      if (e.kind == PendingEvent::Collide) DeliverCollision(e);
      else DeliverTrigger(*e.a, e.a->AttachedRigidBody(), *e.b, e.b->AttachedRigidBody(), e.kind == PendingEvent::Enter);
    }
  }

  void CheckBrokenJoints() {
    std::vector<Ref<Joint>> broken;
    for (Joint* j : joints)
      if (j->state_ && j->state_->constraint && !j->state_->constraint->isEnabled()) broken.emplace_back(j);
    for (auto& j : broken)
      if (j) {
        Log::Info("Joint on '{}' broke", j->Owner().Name());
        j->SetEnabled(false);
      }
  }

  void Step(float dt) {
    if (dt <= 0.f) return;
    stepping = true;
    SyncIn();
    world.stepSimulation(dt, 1, dt);
    SyncOut();
    GatherContacts();
    stepping = false;
    CheckBrokenJoints();
    Dispatch();
  }
};

bool Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const auto* a = static_cast<const PhysObj*>(o0->getUserPointer());
  const auto* b = static_cast<const PhysObj*>(o1->getUserPointer());
  if (!a || !b) {
    // Objects that are not ours (none today): Bullet's own group rule.
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) && (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  }
  const BodyState* ba = a->body ? a->body : a->collider->body;
  const BodyState* bb = b->body ? b->body : b->collider->body;
  if (!ba && !bb) return false;  // two statics never meet
  if (ba == bb) return false;    // parts of one body
  // Two solids of which neither moves by physics (static or kinematic) push nothing and
  // report nothing: kinematic walkers skip the narrow phase against the ground and houses.
  // (Triggers still meet everything their layers allow.)
  auto solid = [](const PhysObj* o) { return o->body || !o->collider->self->IsTrigger(); };
  auto dynamic = [](const BodyState* s) { return s && !s->self->IsKinematic(); };
  if (solid(a) && solid(b) && !dynamic(ba) && !dynamic(bb)) return false;
  const int la = a->body ? a->body->layer : a->collider->layer;
  const int lb = b->body ? b->body->layer : b->collider->layer;
  return (world->matrix[la] >> lb) & 1u;
}

}  // namespace physics_detail

using physics_detail::ToBt;
using physics_detail::ToGlm;

// ---- PhysicsWorld -------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) { impl_->owner = this; }
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Current().Service<PhysicsWorld>(); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->world.setGravity(ToBt(g));
  for (RigidBody* b : impl_->bodies) impl_->ApplyGravity(*b->state_);
}
glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl_->world.getGravity()); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) {
    Log::Warning("Collision matrix: layer pair ({}, {}) is out of range", a, b);
    return;
  }
  auto set = [&](int x, int y) {
    if (collide) impl_->matrix[x] |= 1u << y;
    else impl_->matrix[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  // Pairs that no longer meet end now (their manifolds go with them).
  if (!collide) {
    auto* cache = impl_->world.getPairCache();
    auto& d = impl_->dispatcher;
    for (int i = cache->getNumOverlappingPairs() - 1; i >= 0; --i) {
      btBroadphasePair& p = cache->getOverlappingPairArray()[i];
      if (!impl_->filter.needBroadphaseCollision(p.m_pProxy0, p.m_pProxy1))
        cache->removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, &d);
    }
  }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

namespace {

using physics_detail::PhysObj;

// Broadphase test on the proxy's bits: layers in the mask, triggers only when asked for.
bool ProxyWanted(const btBroadphaseProxy* proxy, std::uint32_t mask, QueryTriggers triggers) {
  if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
  return triggers == QueryTriggers::Collide || !(proxy->m_collisionFilterMask & physics_detail::kProxyTrigger);
}

// The collider a hit on child `index` of this object refers to, if it is on the mask's layers
// (a compound's proxy only says that some part is).
Collider* HitCollider(const PhysObj& p, int index, std::uint32_t mask) {
  if (p.single) return p.single;
  if (!p.body || index < 0 || index >= static_cast<int>(p.body->parts.size())) return nullptr;
  const physics_detail::ColliderState* part = p.body->parts[static_cast<std::size_t>(index)];
  return (mask >> part->layer) & 1u ? part->self : nullptr;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  std::uint32_t mask;
  QueryTriggers triggers;
  Collider* hit = nullptr;
  RigidBody* body = nullptr;
  RayCallback(const btVector3& from, const btVector3& to, std::uint32_t m, QueryTriggers t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyWanted(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const auto* p = static_cast<const PhysObj*>(r.m_collisionObject->getUserPointer());
    if (!p) return m_closestHitFraction;
    Collider* c = HitCollider(*p, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0, mask);
    if (!c) return m_closestHitFraction;
    hit = c;
    body = p->Body();
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct SphereCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query;
  std::uint32_t mask;
  QueryTriggers triggers;
  bool stopAtFirst;
  std::vector<Collider*>* out;
  bool any = false;
  SphereCallback(const btCollisionObject* q, std::uint32_t m, QueryTriggers t, bool first, std::vector<Collider*>* o)
      : query(q), mask(m), triggers(t), stopAtFirst(first), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return !(stopAtFirst && any) && ProxyWanted(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0.f) return 0;
    const bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
    const auto* p = static_cast<const PhysObj*>(other->getUserPointer());
    if (!p) return 0;
    Collider* c = HitCollider(*p, firstIsQuery ? index1 : index0, mask);
    if (!c) return 0;
    any = true;
    if (out && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    return 0;
  }
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                std::uint32_t mask, QueryTriggers triggers) const {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f) return std::nullopt;
  const float len = glm::length(direction);
  if (len < 1e-12f) return std::nullopt;
  const float dist = std::min(maxDistance, physics_detail::kMaxRayLength);
  const glm::vec3 to = origin + direction / len * dist;
  RayCallback cb(ToBt(origin), ToBt(to), mask, triggers);
  impl_->world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
  if (!cb.hasHit() || !cb.hit) return std::nullopt;
  RaycastHit h;
  h.point = ToGlm(cb.m_hitPointWorld);
  h.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
  h.distance = cb.m_closestHitFraction * dist;
  h.collider = cb.hit;
  h.rigidBody = cb.body;
  h.layer = cb.hit->Owner().Layer();
  return h;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t mask,
                                                   QueryTriggers triggers) const {
  std::vector<Collider*> out;
  if (!Finite(center) || !(radius > 0.f) || !std::isfinite(radius)) return out;
  btSphereShape shape(radius);
  btCollisionObject obj;
  obj.setCollisionShape(&shape);
  obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  SphereCallback cb(&obj, mask, triggers, false, &out);
  impl_->world.contactTest(&obj, cb);
  return out;
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, std::uint32_t mask, QueryTriggers triggers) const {
  if (!Finite(center) || !(radius > 0.f) || !std::isfinite(radius)) return false;
  btSphereShape shape(radius);
  btCollisionObject obj;
  obj.setCollisionShape(&shape);
  obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  SphereCallback cb(&obj, mask, triggers, true, nullptr);
  impl_->world.contactTest(&obj, cb);
  return cb.any;
}

void PhysicsWorld::OnPhysicsStep(float fixedDeltaTime) { impl_->Step(fixedDeltaTime); }

void PhysicsWorld::OnShutdown() { impl_->shuttingDown = true; }

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
  Stats s;
  s.bodies = static_cast<int>(impl_->bodies.size());
  s.colliders = static_cast<int>(impl_->colliders.size());
  s.joints = 0;
  for (Joint* j : impl_->joints)
    if (j->state_ && j->state_->constraint) ++s.joints;
  s.manifolds = impl_->dispatcher.getNumManifolds();
  s.touchingManifolds = impl_->manifoldCount;
  s.contactPoints = impl_->pointCount;
  s.pairs = static_cast<int>(impl_->pairs.size());
  return s;
}

// ---- Collider -----------------------------------------------------------------------------
namespace {
physics_detail::WorldImpl* WorldOf(const std::unique_ptr<physics_detail::ColliderState>& s) {
  return s ? s->world : nullptr;
}
}  // namespace

Collider::Collider() = default;
Collider::~Collider() {
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, false);
}

void Collider::OnEnabled() { PhysicsWorld::Get().impl_->AddCollider(*this); }
void Collider::OnDisabled() {
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, true);
}
void Collider::OnDestroyed() {
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, true);
}

void Collider::ShapeChanged() {
  if (!state_) return;
  auto& s = *state_;
  RigidBody* body = s.body ? s.body->self : nullptr;
  s.world->Detach(s);
  s.world->BuildShape(s);
  s.world->Attach(s, body);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  if (state_) {
    // Solid and trigger contacts are different things: the old ones end.
    auto* w = state_->world;
    w->RemoveCollider(*this, true);
    w->AddCollider(*this);
  }
}

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const { return state_ && state_->body ? state_->body->self : nullptr; }

SceneObject* Collision::OtherObject() const { return collider ? &collider->Owner() : nullptr; }

// ---- RigidBody ----------------------------------------------------------------------------
RigidBody::RigidBody() = default;
RigidBody::~RigidBody() {
  if (state_) state_->world->RemoveBody(*this);
}

void RigidBody::OnEnabled() { PhysicsWorld::Get().impl_->AddBody(*this); }
void RigidBody::OnDisabled() {
  if (state_) state_->world->RemoveBody(*this);
}
void RigidBody::OnDestroyed() {
  if (state_) state_->world->RemoveBody(*this);
}

void RigidBody::SetMass(float mass) {
  mass_ = std::isfinite(mass) ? std::max(mass, physics_detail::kMinMass) : 1.f;
  if (state_) {
    state_->world->ApplyMassAndFlags(*state_);
    state_->rb->activate(true);
  }
}
void RigidBody::SetDrag(float drag) {
  drag_ = std::clamp(drag, 0.f, 1.f);
  if (state_) state_->rb->setDamping(drag_, angularDrag_);
}
void RigidBody::SetAngularDrag(float drag) {
  angularDrag_ = std::clamp(drag, 0.f, 1.f);
  if (state_) state_->rb->setDamping(drag_, angularDrag_);
}
void RigidBody::SetFriction(float f) {
  friction_ = std::max(f, 0.f);
  if (state_) state_->rb->setFriction(friction_);
}
void RigidBody::SetRestitution(float r) {
  restitution_ = std::clamp(r, 0.f, 1.f);
  if (state_) state_->rb->setRestitution(restitution_);
}
void RigidBody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (state_) {
    state_->world->ApplyGravity(*state_);
    state_->rb->activate(true);
  }
}
void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  if (!state_) return;
  auto& s = *state_;
  auto& w = *s.world;
  if (s.inWorld) w.world.removeRigidBody(s.rb.get());
  if (!kinematic) {
    // Leaves kinematic control where the node is.
    const btTransform t = s.motion->m_graphicsWorldTrans;
    s.rb->setWorldTransform(t);
    s.rb->setInterpolationWorldTransform(t);
  }
  w.ApplyMassAndFlags(s);
  w.world.addRigidBody(s.rb.get(), physics_detail::WorldImpl::BodyGroup(s), 0);
  s.inWorld = true;
  w.ApplyActivation(s);
  w.ApplyGravity(s);
  w.ReattachMeshes(*this);
}
void RigidBody::SetConstraints(std::uint32_t bits) {
  constraints_ = bits & BodyConstraints::FreezeAll;
  if (state_) {
    state_->world->ApplyMassAndFlags(*state_);
    // A frozen axis also stops moving along it now.
    glm::vec3 v = ToGlm(state_->rb->getLinearVelocity());
    glm::vec3 w = ToGlm(state_->rb->getAngularVelocity());
    for (int i = 0; i < 3; ++i) {
      if (constraints_ & (1u << i)) v[i] = 0.f;
      if (constraints_ & (1u << (i + 3))) w[i] = 0.f;
    }
    state_->rb->setLinearVelocity(ToBt(v));
    state_->rb->setAngularVelocity(ToBt(w));
  }
}

glm::vec3 RigidBody::Velocity() const { return state_ ? ToGlm(state_->rb->getLinearVelocity()) : pendingVelocity_; }
void RigidBody::SetVelocity(const glm::vec3& v) {
  if (!std::isfinite(v.x + v.y + v.z)) return;
  if (!state_) {
    pendingVelocity_ = v;
    return;
  }
  if (kinematic_) return;
  state_->rb->setLinearVelocity(ToBt(v) * state_->rb->getLinearFactor());
  state_->rb->activate(true);
}
glm::vec3 RigidBody::AngularVelocity() const {
  return state_ ? ToGlm(state_->rb->getAngularVelocity()) : pendingAngularVelocity_;
}
void RigidBody::SetAngularVelocity(const glm::vec3& w) {
  if (!std::isfinite(w.x + w.y + w.z)) return;
  if (!state_) {
    pendingAngularVelocity_ = w;
    return;
  }
  if (kinematic_) return;
  state_->rb->setAngularVelocity(ToBt(w) * state_->rb->getAngularFactor());
  state_->rb->activate(true);
}
glm::vec3 RigidBody::PointVelocity(const glm::vec3& p) const {
  if (!state_) return pendingVelocity_;
  const btRigidBody& rb = *state_->rb;
  return ToGlm(rb.getVelocityInLocalPoint(ToBt(p) - rb.getCenterOfMassPosition()));
}

void RigidBody::Push(const glm::vec3& v, ForceMode mode, bool torque) {
  if (!state_ || kinematic_ || !std::isfinite(v.x + v.y + v.z)) return;
  btRigidBody& rb = *state_->rb;
  const btVector3 b = ToBt(v);
  if (!torque) {
    switch (mode) {
      case ForceMode::Force: rb.applyCentralForce(b); break;
      case ForceMode::Acceleration: rb.applyCentralForce(b * mass_); break;
      case ForceMode::Impulse: rb.applyCentralImpulse(b); break;
      case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + b * rb.getLinearFactor()); break;
    }
  } else {
    // Torques in "mass ignored" modes act through the inertia, as a change of spin.
    const btMatrix3x3& invI = rb.getInvInertiaTensorWorld();
    switch (mode) {
      case ForceMode::Force: rb.applyTorque(b); break;
      case ForceMode::Acceleration: rb.applyTorque(invI.inverse() * b); break;
      case ForceMode::Impulse: rb.applyTorqueImpulse(b); break;
      case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + b * rb.getAngularFactor()); break;
    }
  }
  rb.activate(true);
}

void RigidBody::AddForce(const glm::vec3& f, ForceMode mode) { Push(f, mode, false); }
void RigidBody::AddRelativeForce(const glm::vec3& f, ForceMode mode) { Push(Rotation() * f, mode, false); }
void RigidBody::AddTorque(const glm::vec3& t, ForceMode mode) { Push(t, mode, true); }
void RigidBody::AddRelativeTorque(const glm::vec3& t, ForceMode mode) { Push(Rotation() * t, mode, true); }
void RigidBody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  if (!state_ || kinematic_ || !std::isfinite(f.x + f.y + f.z + p.x + p.y + p.z)) return;
  btRigidBody& rb = *state_->rb;
  const btVector3 rel = ToBt(p) - rb.getCenterOfMassPosition();
  Push(f, mode, false);
  glm::vec3 torque = ToGlm(rel.cross(ToBt(f)));
  Push(torque, mode == ForceMode::Acceleration || mode == ForceMode::Force ? mode : ForceMode::Impulse, true);
}

bool RigidBody::IsSleeping() const { return state_ && state_->rb->getActivationState() == ISLAND_SLEEPING; }
void RigidBody::Sleep() {
  if (!state_ || kinematic_) return;
  state_->rb->setLinearVelocity(btVector3(0, 0, 0));
  state_->rb->setAngularVelocity(btVector3(0, 0, 0));
  state_->rb->forceActivationState(ISLAND_SLEEPING);
}
void RigidBody::WakeUp() {
  if (!state_) return;
  state_->world->ApplyActivation(*state_);
  state_->rb->activate(true);
}
void RigidBody::SetCanSleep(bool canSleep) {
  canSleep_ = canSleep;
  if (state_) state_->world->ApplyActivation(*state_);
}

glm::vec3 RigidBody::Position() const {
  // Game code moved the node since the last step: the body goes there at the next one.
  if (!state_ || Node().Version() != state_->nodeVersion) return Node().Position();
  if (kinematic_) return ToGlm(state_->motion->m_graphicsWorldTrans.getOrigin());
  return ToGlm(state_->rb->getWorldTransform().getOrigin());
}
glm::quat RigidBody::Rotation() const {
  if (!state_ || Node().Version() != state_->nodeVersion) return Node().Rotation();
  if (kinematic_) return ToGlm(state_->motion->m_graphicsWorldTrans.getRotation());
  return ToGlm(state_->rb->getWorldTransform().getRotation());
}
void RigidBody::MovePosition(const glm::vec3& p) {
  Node().SetPosition(p);
  if (state_) state_->world->Teleport(*state_);
}
void RigidBody::MoveRotation(const glm::quat& r) {
  Node().SetRotation(r);
  if (state_) state_->world->Teleport(*state_);
}

// ---- Joint --------------------------------------------------------------------------------
Joint::Joint() = default;
Joint::~Joint() {
  if (state_) state_->world->RemoveJoint(*this);
}
bool Joint::IsActive() const { return state_ && state_->constraint; }
void Joint::OnEnabled() { PhysicsWorld::Get().impl_->AddJoint(*this); }
void Joint::OnDisabled() {
  if (state_) state_->world->RemoveJoint(*this);
}
void Joint::OnDestroyed() {
  if (state_) state_->world->RemoveJoint(*this);
}
void Joint::Changed() {
  if (state_ && state_->constraint) state_->world->DropConstraint(*this);
}
void Joint::SetConnectedBody(RigidBody* body) {
  connected_ = Ref<RigidBody>(body);
  Changed();
}
void Joint::SetAnchor(const glm::vec3& a) {
  anchor_ = a;
  Changed();
}
void Joint::SetConnectedAnchor(const glm::vec3& a) {
  connectedAnchor_ = a;
  Changed();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
  autoAnchor_ = on;
  Changed();
}
void Joint::SetBreakForce(float f) {
  breakForce_ = f > 0.f ? f : std::numeric_limits<float>::infinity();
  Changed();
}
void HingeJoint::SetAxis(const glm::vec3& a) {
  axis_ = a;
  Changed();
}
void HingeJoint::SetLimits(float lo, float hi) {
  useLimits_ = true;
  minAngle_ = std::min(lo, hi);
  maxAngle_ = std::max(lo, hi);
  Changed();
}
void HingeJoint::ClearLimits() {
  useLimits_ = false;
  Changed();
}
float HingeJoint::Angle() const {
  if (!state_ || !state_->constraint) return 0.f;
  auto* h = static_cast<btHingeConstraint*>(state_->constraint.get());
  return glm::degrees(h->getHingeAngle() - state_->angleOffset);
}

}  // namespace engine
