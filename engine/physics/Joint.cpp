/*
 * Makes and drops the Bullet constraints behind the joints. Enabling a joint registers it with an
 * empty state; MakeConstraint then builds the constraint from the joint's settings and the bodies'
 * current poses. Setters don't edit a live constraint: they drop it and leave the joint
 * registered, ready to be made again.
 */
#include "engine/physics/Joint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace physics_detail {

// ---- joints ---------------------------------------------------------------------------
void WorldImpl::AddJoint(Joint& j) {
  if (std::find(joints.begin(), joints.end(), &j) == joints.end()) joints.push_back(&j);
  if (!j.state_) {
    j.state_ = std::make_unique<JointState>();
    j.state_->self = &j;
    j.state_->world = this;
  }
}

void WorldImpl::RemoveJoint(Joint& j) {
  if (j.state_) DropConstraint(j);
  j.state_.reset();
  joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
}

void WorldImpl::DropConstraint(Joint& j) {
  JointState& js = *j.state_;
  // The world holds a raw pointer to the constraint, so it must be taken out before it is freed.
  if (js.constraint) world.removeConstraint(js.constraint.get());
  js.constraint.reset();
  js.a = js.b = nullptr;
}

void WorldImpl::MarkJointIfUses(Joint& j, RigidBody* b) {
  if (!j.state_) return;
  if (j.FindComponent<RigidBody>() == b || j.connected_.Get() == b) DropConstraint(j);
}

void WorldImpl::MakeConstraint(Joint& j) {
  JointState& js = *j.state_;
  RigidBody* own = j.FindComponent<RigidBody>();
  // Each early return leaves the joint registered without a constraint, so a later call can still
  // succeed.
  if (!own || !own->state_) return;
  RigidBody* other = j.connected_.Get();
  // Without this test a joint whose connected body was destroyed would be tied to the world
  // instead.
  if (j.connected_.Raw() && !other) return;  // its body is gone: nothing to hold on to
  if (other && (!other->state_ || other == own)) return;
  BodyState& a = *own->state_;
  btRigidBody& rbA = *a.rb;
  const btTransform poseA = rbA.getWorldTransform();
  const btVector3 pivotA = ToBt(j.anchor_);
  const btVector3 worldPivot = poseA * pivotA;
  btRigidBody* rbB = other ? other->state_->rb.get() : nullptr;
  const btTransform poseB = rbB ? rbB->getWorldTransform() : btTransform::getIdentity();
  // Automatic example without rotation: own body at (0, 5, 0) with anchor (0, 1, 0) gives the
  // world point (0, 6, 0). For a body at (2, 6, 0) that is (-2, 0, 0); with no body it stays the
  // world point.
  btVector3 pivotB = j.autoAnchor_ ? poseB.inverse() * worldPivot : ToBt(j.connectedAnchor_);
  if (j.autoAnchor_) j.connectedAnchor_ = ToGlm(pivotB);
  btTypedConstraint* made = nullptr;
  if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
    glm::vec3 ax = h->Axis();
    // Normalizing a zero axis would give NaN, so X stands in.
    if (glm::length(ax) < 1e-6f) ax = {1, 0, 0};
    const btVector3 axisA = ToBt(glm::normalize(ax));
    // From own frame to world to the other frame; the transpose of a rotation is its inverse.
    const btVector3 axisB = poseB.getBasis().transpose() * (poseA.getBasis() * axisA);
    btHingeConstraint* hinge =
        rbB ? new btHingeConstraint(rbA, *rbB, pivotA, pivotB, axisA, axisB)
            : new btHingeConstraint(rbA, btTypedConstraint::getFixedBody(), pivotA, pivotB, axisA, axisB);
    js.angleOffset = 0.f;
    js.constraint.reset(hinge);
    // Bullet's angle need not be 0 at creation, so it is read before the limits are set. With an
    // offset of 10 degrees, limits of -30 and 30 become -20 and 40.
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
  // Bullet compares impulses, so the force is multiplied by the step time.
  if (std::isfinite(j.breakForce_)) made->setBreakingImpulseThreshold(j.breakForce_ * Time::kFixedDeltaTime);
  // True turns off collisions between the two joined bodies.
  world.addConstraint(made, true);
  js.a = &a;
  js.b = rbB ? other->state_.get() : nullptr;
  // A sleeping body would not react to its new joint.
  rbA.activate(true);
  if (rbB) rbB->activate(true);
}

}  // namespace physics_detail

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
  // Zero, negative and NaN all mean unbreakable.
  breakForce_ = f > 0.f ? f : std::numeric_limits<float>::infinity();
  Changed();
}
void HingeJoint::SetAxis(const glm::vec3& a) {
  axis_ = a;
  Changed();
}
void HingeJoint::SetLimits(float lo, float hi) {
  useLimits_ = true;
  // Limits may come in either order: 30 and -30 are stored as -30 and 30.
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
  // The cast holds because MakeConstraint gives a HingeJoint no other kind of constraint.
  auto* h = static_cast<btHingeConstraint*>(state_->constraint.get());
  return glm::degrees(h->getHingeAngle() - state_->angleOffset);
}

}  // namespace engine
