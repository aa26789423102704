/*
 * Backs body components with Bullet rigid bodies and keeps the two in step. A component's settings
 * live in its own fields, and AddBody builds the simulation state from them when it is enabled;
 * RemoveBody saves the velocities, drops that state and hands the colliders on. While state_
 * exists, setters also pass their values to Bullet and usually wake the body. RebuildBodyShape
 * picks the collision shape and then applies mass, activation and gravity, which depend on it or
 * on the body being in the world. The node's version number tells whether game code has moved the
 * node since body and node last agreed.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace physics_detail {

namespace {
// Bullet takes a mass of 0 to mean an immovable body, so a dynamic body must keep a positive one.
constexpr float kMinMass = 1e-4f;
}  // namespace

// ---- bodies ---------------------------------------------------------------------------
void WorldImpl::AddBody(RigidBody& b) {
  if (b.state_) return;
  // The state has to exist before colliders are claimed below: NearestBody passes over a body
  // without one, which RemoveBody relies on too.
  b.state_ = std::make_unique<BodyState>();
  BodyState& s = *b.state_;
  s.self = &b;
  s.world = this;
  s.phys.body = &s;
  s.motion = std::make_unique<btDefaultMotionState>(NodePose(b.Node()));
  // Bullet needs some shape from the start, and this one also serves for as long as the body has
  // no colliders.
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
      // The collider may so far have been static or part of a body further up, so it leaves that
      // place before it joins this one.
      Detach(*c->state_);
      Attach(*c->state_, &b);
    }
  // Without any colliders the loop above attached nothing, so the body still has to enter the
  // world here.
  if (!s.inWorld) RebuildBodyShape(s);
  // These are the velocities set while the body was out of the world, or saved by RemoveBody: a
  // dynamic body disabled at 3 m/s carries on at 3 m/s when enabled again.
  s.rb->setLinearVelocity(ToBt(b.pendingVelocity_));
  s.rb->setAngularVelocity(ToBt(b.pendingAngularVelocity_));
  for (Joint* j : joints) MarkJointIfUses(*j, &b);
}

void WorldImpl::RemoveBody(RigidBody& b) {
  if (!b.state_) return;
  BodyState& s = *b.state_;
  b.pendingVelocity_ = ToGlm(s.rb->getLinearVelocity());
  b.pendingAngularVelocity_ = ToGlm(s.rb->getAngularVelocity());
  // A Bullet constraint refers to its bodies directly, so it has to go before the body does.
  for (Joint* j : joints)
    if (j->state_ && j->state_->constraint && (j->state_->a == &s || j->state_->b == &s)) DropConstraint(*j);
  if (s.inWorld) world.removeRigidBody(s.rb.get());
  s.inWorld = false;
  // Copied, because the body's own lists are cleared before the colliders are attached elsewhere.
  std::vector<ColliderState*> members = s.parts;
  members.insert(members.end(), s.triggers.begin(), s.triggers.end());
  // Refused colliders point at this state as well; one left out here would keep a dangling pointer
  // after the reset below.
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
  // Runs last, when the colliders no longer refer to the old state, and attaches each to the
  // nearest body that remains, if there is one.
  for (ColliderState* m : members) Attach(*m, NearestBody(*m->self));
}

void WorldImpl::RebuildBodyShape(BodyState& s) {
  RigidBody& b = *s.self;
  // Bullet sorts a body by its flags, group and bounds when it is added, so it is taken out while
  // these change and added again at the end.
  if (s.inWorld) world.removeRigidBody(s.rb.get());
  s.compound.reset();
  s.direct = false;
  btCollisionShape* shape = s.empty.get();
  // A single collider on the body's own node with no offset already has the body's frame, so its
  // shape is used directly. One with its centre at (0, 1, 0), or on a child node, needs a compound
  // to hold the offset.
  if (s.parts.size() == 1 && &s.parts[0]->self->Node() == &b.Node() && s.parts[0]->self->Center() == glm::vec3(0.f)) {
    shape = s.parts[0]->UsedShape();
    s.direct = true;
  } else if (!s.parts.empty()) {
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
    const btTransform inv = NodePose(b.Node()).inverse();
    for (ColliderState* p : s.parts) {
      // World pose to body space: with an unturned body at (2, 0, 0), a part at (2, 1, 0) gets the
      // local position (0, 1, 0).
      p->localInBody = inv * ShapePose(*p);
      p->nodeVersion = p->self->Node().Version();
      s.compound->addChildShape(p->localInBody, p->UsedShape());
    }
    shape = s.compound.get();
  }
  // Until this call the Bullet body may still point at the compound freed above, so nothing before
  // it may use the body's shape.
  s.rb->setCollisionShape(shape);
  // A direct shape has no child shapes to tell parts apart by, so its one collider is noted here.
  s.phys.single = s.direct ? s.parts[0]->self : nullptr;
  ApplyMassAndFlags(s);
  world.addRigidBody(s.rb.get(), BodyGroup(s), 0);
  s.inWorld = true;
  // Follows addRigidBody, which sets the gravity of some bodies and the activation of static ones
  // itself.
  ApplyActivation(s);
  ApplyGravity(s);
}

// The layers of a body's parts, as its proxy's group.
int WorldImpl::BodyGroup(const BodyState& s) {
  // Parts on different layers each add their bit, so one body can be in several groups; a body
  // without parts gets 0.
  std::uint32_t layers = 0;
  for (const ColliderState* p : s.parts) layers |= Layers::Bit(p->layer);
  return static_cast<int>(layers);
}

// Needs the final collision shape to be set already, since the inertia is worked out from it.
void WorldImpl::ApplyMassAndFlags(BodyState& s) {
  RigidBody& b = *s.self;
  btRigidBody& rb = *s.rb;
  // Read before setMassProps, which marks a body of mass 0 as static. Writing these flags back
  // afterwards clears that mark, so a kinematic body ends up kinematic only.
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
      // The empty shape cannot give an inertia of its own. A mass of 2 gives 0.4 * 2 * 0.25 = 0.2
      // about each axis.
      float i = 0.4f * b.mass_ * 0.25f;  // as a solid ball of 0.5 m
      inertia.setValue(i, i, i);
    } else {
      shape->calculateLocalInertia(b.mass_, inertia);
    }
    rb.setMassProps(b.mass_, inertia);
  }
  rb.setCollisionFlags(flags);
  // setMassProps changes only the inertia in the body's frame; this brings the world-space tensor
  // in line with it.
  rb.updateInertiaTensor();
  rb.setDamping(b.drag_, b.angularDrag_);
  rb.setFriction(b.friction_);
  rb.setRestitution(b.restitution_);
  const std::uint32_t k = b.constraints_;
  // A factor of 0 cancels forces and impulses along a frozen axis: with X and Z frozen it is (0,
  // 1, 0).
  rb.setLinearFactor(btVector3(k & BodyConstraints::FreezePositionX ? 0.f : 1.f,
                               k & BodyConstraints::FreezePositionY ? 0.f : 1.f,
                               k & BodyConstraints::FreezePositionZ ? 0.f : 1.f));
  rb.setAngularFactor(btVector3(k & BodyConstraints::FreezeRotationX ? 0.f : 1.f,
                                k & BodyConstraints::FreezeRotationY ? 0.f : 1.f,
                                k & BodyConstraints::FreezeRotationZ ? 0.f : 1.f));
  // The weight follows the new mass the way Bullet computes it when a body is added.
  ApplyGravity(s);
}

// The state is forced because Bullet's plain setter refuses to leave DISABLE_DEACTIVATION, so
// sleeping could not be allowed again. Kinematic bodies stay awake since Bullet stops reading the
// motion state of a sleeping one.
void WorldImpl::ApplyActivation(BodyState& s) {
  if (s.self->kinematic_ || !s.self->canSleep_)
    s.rb->forceActivationState(DISABLE_DEACTIVATION);
  else
    s.rb->forceActivationState(ACTIVE_TAG);
  s.rb->setDeactivationTime(0);
}

void WorldImpl::ApplyGravity(BodyState& s) {
  if (s.self->useGravity_ && !s.self->kinematic_) {
    s.rb->setFlags(s.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    s.rb->setGravity(world.getGravity());
  } else {
    // Zero gravity alone would not last: the flag stops Bullet from giving the body the world's
    // gravity again when it is added or when the world's gravity changes.
    s.rb->setFlags(s.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    s.rb->setGravity(btVector3(0, 0, 0));
  }
}

// Moves the body to where its node is (game code placed it). A kinematic body is driven
// there (Bullet takes the move since the last step for its velocity) unless `drive` is off:
// then it is put there at rest, with nothing left to read a speed from.
void WorldImpl::Teleport(BodyState& s, bool drive) {
  const btTransform t = NodePose(s.self->Node());
  if (s.self->kinematic_ && drive) {
    // Only the motion state is written. Bullet reads it in the next step and takes the difference
    // as speed: 0.1 m in a 0.02 s step is 5 m/s.
    s.motion->setWorldTransform(t);
  } else {
    s.rb->setWorldTransform(t);
    // Bullet measures a kinematic body's speed from this transform, so leaving it behind would
    // turn the jump into a velocity.
    s.rb->setInterpolationWorldTransform(t);
    s.motion->setWorldTransform(t);
    if (s.self->kinematic_) {
      s.rb->setLinearVelocity(btVector3(0, 0, 0));
      s.rb->setAngularVelocity(btVector3(0, 0, 0));
      s.rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
      s.rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    // Refreshes the broadphase bounds now, so that queries made before the next step find the body
    // in its new place.
    if (s.inWorld) world.updateSingleAabb(s.rb.get());
    s.rb->activate(true);
  }
  s.nodeVersion = s.self->Node().Version();
}

}  // namespace physics_detail

using physics_detail::ToBt;
using physics_detail::ToGlm;

// ---- RigidBody ----------------------------------------------------------------------------
RigidBody::RigidBody() = default;
// RemoveBody resets state_, so whichever of disabling, destroying and this destructor comes first
// does the work and the others do nothing.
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
  // NaN and infinity become 1; zero and negative masses are raised to the minimum.
  mass_ = std::isfinite(mass) ? std::max(mass, physics_detail::kMinMass) : 1.f;
  if (state_) {
    state_->world->ApplyMassAndFlags(*state_);
    state_->rb->activate(true);
  }
}
void RigidBody::SetDrag(float drag) {
  // Bullet keeps the fraction 1 - drag of the velocity per second: 0.5 leaves half after one
  // second. It takes both dampings in one call, so the angular one is passed along unchanged.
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
    // A driven kinematic move reaches only the motion state until the next step, so the Bullet
    // body may lag behind and is brought up to it before it turns dynamic.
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
      // Bits 0 to 2 are the position axes and 3 to 5 the rotation axes: FreezeRotationY is bit 4,
      // so i = 1 clears w.y.
      if (constraints_ & (1u << i)) v[i] = 0.f;
      if (constraints_ & (1u << (i + 3))) w[i] = 0.f;
    }
    state_->rb->setLinearVelocity(ToBt(v));
    state_->rb->setAngularVelocity(ToBt(w));
  }
}

glm::vec3 RigidBody::Velocity() const { return state_ ? ToGlm(state_->rb->getLinearVelocity()) : pendingVelocity_; }
void RigidBody::SetVelocity(const glm::vec3& v) {
  // One NaN or infinite component makes the sum non-finite, so a single test covers all three.
  if (!std::isfinite(v.x + v.y + v.z)) return;
  if (!state_) {
    pendingVelocity_ = v;
    return;
  }
  if (kinematic_) return;
  // Bullet does not apply the factor to a velocity set directly; multiplying here keeps frozen
  // axes still.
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
  // Takes the offset from the centre of mass in world axes and adds spin cross offset: a spin of
  // (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0).
  return ToGlm(rb.getVelocityInLocalPoint(ToBt(p) - rb.getCenterOfMassPosition()));
}

void RigidBody::Push(const glm::vec3& v, ForceMode mode, bool torque) {
  if (!state_ || kinematic_ || !std::isfinite(v.x + v.y + v.z)) return;
  btRigidBody& rb = *state_->rb;
  const btVector3 b = ToBt(v);
  if (!torque) {
    switch (mode) {
      case ForceMode::Force:
        rb.applyCentralForce(b);
        break;
      case ForceMode::Acceleration:
        // Bullet divides forces by the mass, so multiplying first cancels it: 3 m/s² on 2 kg is
        // applied as 6 N.
        rb.applyCentralForce(b * mass_);
        break;
      case ForceMode::Impulse:
        rb.applyCentralImpulse(b);
        break;
      case ForceMode::VelocityChange:
        rb.setLinearVelocity(rb.getLinearVelocity() + b * rb.getLinearFactor());
        break;
    }
  } else {
    // Torques in "mass ignored" modes act through the inertia, as a change of spin.
    const btMatrix3x3& invI = rb.getInvInertiaTensorWorld();
    switch (mode) {
      case ForceMode::Force:
        rb.applyTorque(b);
        break;
      case ForceMode::Acceleration:
        // Inverting the inverse gives the world-space inertia, which turns the wanted angular
        // acceleration into a torque.
        rb.applyTorque(invI.inverse() * b);
        break;
      case ForceMode::Impulse:
        rb.applyTorqueImpulse(b);
        break;
      case ForceMode::VelocityChange:
        rb.setAngularVelocity(rb.getAngularVelocity() + b * rb.getAngularFactor());
        break;
    }
  }
  rb.activate(true);
}

void RigidBody::AddForce(const glm::vec3& f, ForceMode mode) { Push(f, mode, false); }
// The rotation takes the vector from the body's frame to world axes, which Push expects.
void RigidBody::AddRelativeForce(const glm::vec3& f, ForceMode mode) { Push(Rotation() * f, mode, false); }
void RigidBody::AddTorque(const glm::vec3& t, ForceMode mode) { Push(t, mode, true); }
void RigidBody::AddRelativeTorque(const glm::vec3& t, ForceMode mode) { Push(Rotation() * t, mode, true); }
void RigidBody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  if (!state_ || kinematic_ || !std::isfinite(f.x + f.y + f.z + p.x + p.y + p.z)) return;
  btRigidBody& rb = *state_->rb;
  // The lever arm starts at the centre of mass: a force of (0, 10, 0) applied 1 m along x gives a
  // torque of (0, 0, 10).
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
  // Restores the activation state that suits the body's settings, which Sleep may have
  // overwritten.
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
  // The motion state holds a kinematic body's newest pose; the Bullet body takes it over only in
  // the next step.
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
  // Teleport reads the pose from the node, so the node has to be set first.
  if (state_) state_->world->Teleport(*state_, false);
}
void RigidBody::MoveRotation(const glm::quat& r) {
  Node().SetRotation(r);
  if (state_) state_->world->Teleport(*state_, false);
}

}  // namespace engine
