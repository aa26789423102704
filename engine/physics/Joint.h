#pragma once
// Joints tie the RigidBody on their own object to a connected body, or to a fixed point of
// the world when no body is connected. Anchors are in each body's local frame; without a
// connected body the connected anchor is a world point. With the automatic anchor on (the
// default), the connected anchor is worked out when the joint is made so that the bodies
// stay where they are. Changes take effect at the next physics step.
#include <glm/vec3.hpp>
#include <limits>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
namespace physics_detail {
struct WorldImpl;
struct JointState;
}  // namespace physics_detail

class Joint : public SceneComponent {
  friend struct physics_detail::WorldImpl;

 public:
  Joint();
  ~Joint() override;

  RigidBody* ConnectedBody() const { return connected_.Get(); }
  void SetConnectedBody(RigidBody* body);
  const glm::vec3& Anchor() const { return anchor_; }
  void SetAnchor(const glm::vec3& localAnchor);
  const glm::vec3& ConnectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const glm::vec3& anchor);
  bool AutoConfigureConnectedAnchor() const { return autoAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on);
  // Force (N) beyond which the joint breaks and disables itself; infinite by default.
  float BreakForce() const { return breakForce_; }
  void SetBreakForce(float force);
  // True while the joint is in force in the physics world.
  bool IsActive() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  void Changed();

 private:
  friend class PhysicsWorld;
  friend class HingeJoint;
  friend struct physics_detail::JointState;
  Ref<RigidBody> connected_;
  glm::vec3 anchor_{0.f};
  glm::vec3 connectedAnchor_{0.f};
  bool autoAnchor_ = true;
  float breakForce_ = std::numeric_limits<float>::infinity();
  std::unique_ptr<physics_detail::JointState> state_;
};

// Holds the two bodies in their relative position and rotation.
class FixedJoint : public Joint {};

// Holds the anchor points together; the bodies turn freely about them (a string, a hitch).
class PointJoint : public Joint {};

// Turns about an axis (own local frame) through the anchor, optionally between limits.
class HingeJoint : public Joint {
  friend struct physics_detail::WorldImpl;

 public:
  const glm::vec3& Axis() const { return axis_; }
  void SetAxis(const glm::vec3& localAxis);
  bool UseLimits() const { return useLimits_; }
  // Degrees, relative to the angle at which the joint was made.
  float MinAngle() const { return minAngle_; }
  float MaxAngle() const { return maxAngle_; }
  void SetLimits(float minDegrees, float maxDegrees);
  void ClearLimits();
  // The current angle in degrees (0 when not in the world).
  float Angle() const;

 private:
  glm::vec3 axis_{1.f, 0.f, 0.f};
  bool useLimits_ = false;
  float minAngle_ = 0.f;
  float maxAngle_ = 0.f;
};

}  // namespace engine
