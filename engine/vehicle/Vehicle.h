#pragma once
// Vehicles the player can drive: a car on Bullet's raycast vehicle (four wheels on springs,
// engine force, brakes and steering, driving on whatever solid colliders lie under its wheels)
// and a boat (a body that floats on water volumes by the submerged depth of a few hull points,
// slowed by the water's drag, pushed by a thrust at its stern and turned by its rudder).
//
// Each sits on an object with a RigidBody (and the body's colliders); the vehicle takes the
// body over when it is initialised and is then driven by SetInput, usually from a
// VehicleSceneController (VehicleControls.h). Forward is the object's +z, right its +x.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class RigidBody;
class SceneObject;

// What the driver asks for: throttle and brake 0…1, steering −1 (left) … 1 (right).
struct VehicleInput {
  float throttle = 0.f;
  float brake = 0.f;
  float steer = 0.f;
  bool operator==(const VehicleInput&) const = default;
};

class Vehicle : public SceneComponent {
 public:
  // Sets up the body (mass, sleeping off) and whatever the vehicle needs in the world; the
  // input starts at rest. Safe to call again (a restart).
  virtual void InitVehicle() = 0;
  // Clamped to the ranges above; values that are not numbers read 0.
  void SetInput(const VehicleInput& in);
  const VehicleInput& Input() const { return input_; }
  // Metres per second along the vehicle's forward (negative when going backwards).
  float ForwardSpeed() const;
  RigidBody* Body() const;

 protected:
  VehicleInput input_;
};

// A four-wheeled car. The wheels hang below the body at the corners given here (in the
// body's frame), the front pair steers, all four drive.
class Car : public Vehicle {
 public:
  Car();
  ~Car() override;

  float mass = 900.f;
  float halfTrack = 0.8f;        // wheels sit this far left and right of the middle
  float frontAxle = 1.25f;       // forward of the body's origin
  float rearAxle = -1.15f;       // (negative: behind it)
  float connectionHeight = 0.f;  // where the springs hang from, above the origin
  float wheelRadius = 0.35f;
  float suspensionRestLength = 0.35f;
  float suspensionStiffness = 24.f;
  float dampingCompression = 4.4f;
  float dampingRelaxation = 5.f;
  float frictionSlip = 1.6f;
  float rollInfluence = 0.1f;
  float maxEngineForce = 2600.f;  // newtons over all four wheels
  float maxBrakeForce = 60.f;     // Bullet's brake impulse per wheel
  float rollingBrake = 4.f;       // applied when neither throttle nor brake is held
  float maxSteerDegrees = 32.f;
  float steerDegreesPerSecond = 160.f;
  // Below this forward speed (m/s) the brake pedal drives backwards instead.
  float reverseBelowSpeed = 0.6f;
  // The layers the wheels stand on (triggers never).
  std::uint32_t driveMask = Layers::kAll;
  // Shown at each wheel (front left, front right, rear left, rear right); may be empty.
  std::array<Ref<SceneObject>, 4> wheelVisuals;

  void InitVehicle() override;
  // Whether the vehicle is in the world and its wheels are being simulated.
  bool Built() const;
  // Whether wheel i (order as wheelVisuals) touches the ground after the last step.
  bool WheelOnGround(int i) const;
  // The current steering angle of the front wheels, degrees (positive: right).
  float SteerDegrees() const { return steerDegrees_; }

 protected:
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  struct Bullet;
  bool Build();
  void Teardown();
  std::unique_ptr<Bullet> bt_;
  float steerDegrees_ = 0.f;
};

// A boat. Its hull points (in the body's frame) feel the water's lift in proportion to how
// deep they are under the surface of the water volume they are in, so that at rest the hull
// sits `draft` metres deep at its points; each point in the water also feels a drag against
// its velocity (much stronger sideways than along the keel). Out of the water it is just a
// body; a boat whose middle leaves the water is pulled back to where it was last afloat.
class Boat : public Vehicle {
 public:
  float mass = 250.f;
  // Hull points in the body's frame; four corners of the waterline by default.
  std::vector<glm::vec3> hullPoints{{-0.7f, 0.f, 1.3f}, {0.7f, 0.f, 1.3f}, {-0.7f, 0.f, -1.3f}, {0.7f, 0.f, -1.3f}};
  float draft = 0.25f;          // depth of the hull points at rest
  float maxLiftDepth = 0.6f;    // deeper than this lifts no harder
  float forwardDrag = 0.6f;     // per second, along the keel
  float sideDrag = 4.f;         // per second, sideways
  float verticalDrag = 3.f;     // per second, up and down
  float angularDrag = 2.5f;     // per second, of the turning
  float maxThrust = 1600.f;     // newtons, at the stern
  float reverseShare = 0.4f;    // of the thrust, going backwards on the brake
  float rudderTorque = 1500.f;  // newton metres at full rudder
  float keepInForce = 6.f;      // per second² towards the last place afloat, per metre out

  void InitVehicle() override;
  // How many hull points were in the water at the last step.
  int PointsInWater() const { return pointsInWater_; }
  // Whether the boat's middle is over water (at the last step).
  bool Afloat() const { return afloat_; }

 protected:
  void OnPhysicsStep() override;

 private:
  int pointsInWater_ = 0;
  bool afloat_ = false;
  bool haveLastAfloat_ = false;
  glm::vec3 lastAfloat_{0.f};
};

}  // namespace engine
