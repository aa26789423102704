#pragma once
// RigidBody: makes an object (and the colliders on it and its children) a moving body of the
// physics world. A dynamic body is moved by the world, which writes its pose back to the
// node after each step; a kinematic body follows its node (game code moves it) and pushes
// dynamic bodies out of the way with the speed of those moves (where its node is put before
// the body's first step is where it starts, at rest). Bodies can be added and removed at any
// time: removing one leaves its colliders where they are, as static colliders.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/SceneComponent.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct WorldImpl;
struct BodyState;
struct Access;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // newtons, over the coming step (mass matters)
  Acceleration,    // m/s², over the coming step (mass ignored)
  Impulse,         // N·s, at once (mass matters)
  VelocityChange,  // m/s, at once (mass ignored)
};

// Constraint bits: frozen axes of position and rotation (world axes).
namespace BodyConstraints {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t FreezePositionX = 1u << 0;
constexpr std::uint32_t FreezePositionY = 1u << 1;
constexpr std::uint32_t FreezePositionZ = 1u << 2;
constexpr std::uint32_t FreezeRotationX = 1u << 3;
constexpr std::uint32_t FreezeRotationY = 1u << 4;
constexpr std::uint32_t FreezeRotationZ = 1u << 5;
constexpr std::uint32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr std::uint32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr std::uint32_t FreezeAll = FreezePosition | FreezeRotation;
}  // namespace BodyConstraints

class RigidBody : public SceneComponent {
  friend struct physics_detail::WorldImpl;

 public:
  RigidBody();
  ~RigidBody() override;

  // Kilograms; values below 1e-4 are raised to it.
  float Mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular damping (fraction of velocity lost per second, roughly).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  float Restitution() const { return restitution_; }
  void SetRestitution(float restitution);

  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  std::uint32_t Constraints() const { return constraints_; }
  void SetConstraints(std::uint32_t bits);

  // World-space velocities (m/s, rad/s). Setting wakes the body. A body not in the world
  // keeps the value and starts with it.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);
  // Velocity of the body at a world point (linear + angular part).
  glm::vec3 PointVelocity(const glm::vec3& worldPoint) const;

  // Ignored on kinematic bodies and bodies not in the world.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  // The vector is given in the body's own frame.
  void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);

  // Sleeping: a body at rest stops being simulated until something touches or moves it.
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();
  // False keeps the body awake for good.
  bool CanSleep() const { return canSleep_; }
  void SetCanSleep(bool canSleep);

  // The body's pose as the world has it (the node carries the same after a step).
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  // Teleports the body (and its node) at once. A kinematic body arrives at rest: the jump
  // is no move of its own (moving its node is), so nothing it lands against is hit with it.
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& r);

  bool InWorld() const { return state_ != nullptr; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::BodyState;
  friend struct physics_detail::Access;
  void Push(const glm::vec3& v, ForceMode mode, bool torque);

  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  float friction_ = 0.5f;
  float restitution_ = 0.f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  bool canSleep_ = true;
  std::uint32_t constraints_ = BodyConstraints::None;
  glm::vec3 pendingVelocity_{0.f};
  glm::vec3 pendingAngularVelocity_{0.f};
  std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
