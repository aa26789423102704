/*
 * Turns the driver's input into forces on a rigid body at each physics step. SetInput only stores
 * cleaned values, and the next OnPhysicsStep reads them. The car hands steering, engine force and
 * brakes to a Bullet raycast vehicle that is tied to one Bullet body, so it is torn down and built
 * again when that body changes, and its wheel visuals are posed after the frame. The boat keeps no
 * Bullet object of its own and applies lift, drag, thrust and rudder torque directly.
 */
#include "engine/vehicle/Vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {

// The fallback 0 is not clamped, so this suits only ranges that contain 0, as those in SetInput
// do.
float Clean(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.f; }

// The wheels' rays. Bullet's default caster only reports hits on rigid bodies, while the
// town's streets and terrain are static collision objects, and it cannot tell our triggers
// (gates, water) from solid ground; this one sees every solid collider on the drive layers
// except the car itself. The raycast vehicle only needs a non-null answer for a hit (it
// treats every ground as fixed).
struct WheelRaycaster final : btDefaultVehicleRaycaster {
  btDynamicsWorld* world;
  const btCollisionObject* chassis = nullptr;
  std::uint32_t mask = Layers::kAll;
  explicit WheelRaycaster(btDynamicsWorld* w) : btDefaultVehicleRaycaster(w), world(w) {}

  struct Callback final : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* chassis;
    std::uint32_t mask;
    Callback(const btVector3& from, const btVector3& to, const btCollisionObject* c, std::uint32_t m)
        : ClosestRayResultCallback(from, to), chassis(c), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // The rays start at the car, so its own colliders could otherwise be the closest hit.
      if (proxy->m_clientObject == chassis) return false;
      // The trigger mark is looked up in the proxy's mask, while the drive layers are compared
      // with its group.
      if (proxy->m_collisionFilterMask & physics_detail::kProxyTrigger) return false;
      return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
  };

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    Callback cb(from, to, chassis, mask);
    world->rayTest(from, to, cb);
    // Null tells Bullet that the wheel hangs free.
    if (!cb.hasHit() || !cb.m_collisionObject) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    // Bullet works out the spring's current length from this fraction of the ray.
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }
};

}  // namespace

// ---- every vehicle ---------------------------------------------------------------------------

void Vehicle::SetInput(const VehicleInput& in) {
  input_.throttle = Clean(in.throttle, 0.f, 1.f);
  input_.brake = Clean(in.brake, 0.f, 1.f);
  input_.steer = Clean(in.steer, -1.f, 1.f);
}

RigidBody* Vehicle::Body() const { return Owner().FindComponent<RigidBody>(); }

float Vehicle::ForwardSpeed() const {
  // Sideways motion does not count: with forward along +z, a velocity of (3, 0, 4) gives 4.
  const RigidBody* rb = Body();
  return rb ? glm::dot(rb->Velocity(), Node().Forward()) : 0.f;
}

// ---- the car ---------------------------------------------------------------------------------

struct Car::Bullet {
  btDiscreteDynamicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<WheelRaycaster> raycaster;
  btRaycastVehicle::btVehicleTuning tuning;
  // Declared last and so destroyed first, while the raycaster it points to still exists.
  std::unique_ptr<btRaycastVehicle> vehicle;
};

// Defined here, where Bullet is a complete type, because the unique_ptr has to be able to delete
// it.
Car::Car() = default;
Car::~Car() = default;

void Car::InitVehicle() {
  input_ = {};
  steerDegrees_ = 0.f;
  if (RigidBody* rb = Body()) {
    rb->SetMass(mass);
    rb->SetCanSleep(false);
    rb->WakeUp();
  }
  // The wheel, suspension and mask settings are read only in Build, so a change to them needs a
  // rebuild. Engine, brake and steering settings are read at each step.
  Teardown();  // wheels rebuilt with the current settings at the next step
  Build();
}

bool Car::Built() const { return bt_ && bt_->vehicle; }

bool Car::WheelOnGround(int i) const {
  if (!Built() || i < 0 || i >= bt_->vehicle->getNumWheels()) return false;
  return bt_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

// Returns false while there is no Bullet body to attach to; OnPhysicsStep then tries again. No
// vehicle may exist when this is called, since replacing the raycaster would leave the old one
// pointing at freed memory.
bool Car::Build() {
  RigidBody* rb = Body();
  btRigidBody* chassis = rb ? physics_detail::Access::Body(*rb) : nullptr;
  if (!chassis) return false;
  if (!bt_) bt_ = std::make_unique<Bullet>();
  Bullet& b = *bt_;
  b.world = &physics_detail::Access::World(PhysicsWorld::Get());
  b.chassis = chassis;
  b.raycaster = std::make_unique<WheelRaycaster>(b.world);
  b.raycaster->chassis = chassis;
  b.raycaster->mask = driveMask;
  b.tuning.m_suspensionStiffness = suspensionStiffness;
  b.tuning.m_suspensionCompression = dampingCompression;
  b.tuning.m_suspensionDamping = dampingRelaxation;
  b.tuning.m_frictionSlip = frictionSlip;
  // Metres to centimetres: a rest length of 0.35 allows 35 cm of travel.
  b.tuning.m_maxSuspensionTravelCm = suspensionRestLength * 100.f;
  b.vehicle = std::make_unique<btRaycastVehicle>(b.tuning, chassis, b.raycaster.get());
  // Axis indices for right, up and forward: x, y and z.
  b.vehicle->setCoordinateSystem(0, 1, 2);
  const btVector3 down(0.f, -1.f, 0.f), axle(-1.f, 0.f, 0.f);
  const float corners[4][2] = {
      {-halfTrack, frontAxle}, {halfTrack, frontAxle}, {-halfTrack, rearAxle}, {halfTrack, rearAxle}};
  // The order matters: wheels 0 and 1 are the front pair here and in the steering loop, and
  // wheelVisuals uses the same indices.
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = b.vehicle->addWheel(btVector3(corners[i][0], connectionHeight, corners[i][1]), down, axle,
                                         suspensionRestLength, wheelRadius, b.tuning, i < 2);
    w.m_rollInfluence = rollInfluence;
  }
  chassis->setActivationState(DISABLE_DEACTIVATION);
  // The world keeps a plain pointer and runs the vehicle at each step, so Teardown must take it
  // out before freeing it.
  b.world->addAction(b.vehicle.get());
  return true;
}

void Car::Teardown() {
  // Makes a repeated call harmless, such as OnDestroyed after OnDisabled.
  if (!bt_ || !bt_->vehicle) return;
  bt_->world->removeAction(bt_->vehicle.get());
  bt_->vehicle.reset();
  bt_->chassis = nullptr;
}

void Car::OnPhysicsStep() {
  // The body may have left the world (or come back as a new Bullet body) since the last step.
  RigidBody* rb = Body();
  btRigidBody* chassis = rb ? physics_detail::Access::Body(*rb) : nullptr;
  if (Built() && bt_->chassis != chassis) Teardown();
  if (!Built() && !Build()) return;
  btRaycastVehicle& v = *bt_->vehicle;
  const float dt = Time::FixedDeltaTime();

  const float target = input_.steer * maxSteerDegrees;
  const float step = steerDegreesPerSecond * dt;
  // Moves towards the target by at most one step. At 160 degrees per second and a 0.02 s step that
  // is 3.2 degrees, so full lock at 32 takes ten steps.
  steerDegrees_ += std::clamp(target - steerDegrees_, -step, step);
  for (int i = 0; i < 2; ++i) v.setSteeringValue(glm::radians(steerDegrees_), i);

  float force = 0.f, brake = 0.f;
  const float speed = ForwardSpeed();
  // Throttle wins when both pedals are held. The brake slows the car above reverseBelowSpeed and
  // otherwise drives it backwards at half engine force: with the defaults, -1300 N in all, or -325
  // N per wheel.
  if (input_.throttle > 0.f) {
    force = input_.throttle * maxEngineForce;
  } else if (input_.brake > 0.f) {
    if (speed > reverseBelowSpeed)
      brake = input_.brake * maxBrakeForce;
    else
      force = -0.5f * input_.brake * maxEngineForce;
  } else {
    brake = rollingBrake;
  }
  for (int i = 0; i < 4; ++i) {
    // The engine force is a total and is shared out, while the brake value is per wheel. Bullet
    // keeps both until they are set again, so zeros are written too.
    v.applyEngineForce(force / 4.f, i);
    v.setBrake(brake, i);
  }
}

void Car::OnAfterFrame() {
  if (!Built()) return;
  for (int i = 0; i < 4; ++i) {
    SceneObject* visual = wheelVisuals[static_cast<std::size_t>(i)].Get();
    if (!visual) continue;
    // (Placing a wheel recasts its frame and forgets its ground contact: keep what the step found.)
    const btWheelInfo::RaycastInfo contact = bt_->vehicle->getWheelInfo(i).m_raycastInfo;
    // `true` asks for the interpolated chassis pose, so the wheels follow the body as it is drawn,
    // not as it stood at the last step.
    bt_->vehicle->updateWheelTransform(i, true);
    bt_->vehicle->getWheelInfo(i).m_raycastInfo = contact;
    const btTransform& t = bt_->vehicle->getWheelInfo(i).m_worldTransform;
    visual->Node().SetPosition(ToGlm(t.getOrigin()));
    visual->Node().SetRotation(ToGlm(t.getRotation()));
  }
}

void Car::OnDisabled() { Teardown(); }
void Car::OnDestroyed() { Teardown(); }

// ---- the boat --------------------------------------------------------------------------------

void Boat::InitVehicle() {
  input_ = {};
  // A restart must not pull the boat back to where the previous run was afloat.
  haveLastAfloat_ = false;
  if (RigidBody* rb = Body()) {
    rb->SetMass(mass);
    rb->SetCanSleep(false);
    rb->WakeUp();
  }
}

void Boat::OnPhysicsStep() {
  RigidBody* rb = Body();
  // Reset ahead of the early return, so a boat without a usable body reports 0.
  pointsInWater_ = 0;
  if (!rb || !rb->InWorld() || rb->IsKinematic() || hullPoints.empty()) return;
  const float g = glm::length(PhysicsWorld::Get().Gravity());
  const float m = rb->Mass();
  const float n = static_cast<float>(hullPoints.size());
  // Chosen so that all points at `draft` together carry the weight. For 250 kg, g = 9.81, four
  // points and a draft of 0.25, each gives 2452.5 N per metre, and 4 * 0.25 * 2452.5 equals the
  // weight. The lower bound avoids dividing by zero.
  const float stiffness = m * g / (n * std::max(draft, 0.01f));
  const glm::vec3 pos = rb->Position();
  const glm::quat rot = rb->Rotation();
  const glm::vec3 fwd = rot * glm::vec3(0.f, 0.f, 1.f);
  const glm::vec3 right = rot * glm::vec3(1.f, 0.f, 0.f);
  const glm::vec3 up = rot * glm::vec3(0.f, 1.f, 0.f);

  for (const glm::vec3& local : hullPoints) {
    const glm::vec3 p = pos + rot * local;
    const WaterVolume* water = WaterVolume::Find(p);
    if (!water) continue;
    const float depth = water->SurfaceHeight() - p.y;
    if (depth <= 0.f) continue;
    ++pointsInWater_;
    // The cap limits how hard a deeply plunged hull is thrown up: with the defaults, 0.6 / 0.25 =
    // 2.4 times its weight.
    rb->AddForceAtPosition({0.f, stiffness * std::min(depth, maxLiftDepth), 0.f}, p);
    const glm::vec3 v = rb->PointVelocity(p);
    const glm::vec3 drag = forwardDrag * glm::dot(v, fwd) * fwd + sideDrag * glm::dot(v, right) * right +
                           verticalDrag * glm::dot(v, up) * up;
    // Scaling by mass over points makes the drag values rates per second, independent of the
    // boat's mass and of how many points it has.
    rb->AddForceAtPosition(-drag * (m / n), p);
  }

  // Where the middle is: over water (below its surface) or not.
  const WaterVolume* under = WaterVolume::Find(pos);
  // The 0.2 margin keeps a boat that bobs slightly above the surface afloat, so the pull below
  // does not set in.
  afloat_ = under && pos.y <= under->SurfaceHeight() + 0.2f;
  if (afloat_) {
    lastAfloat_ = pos;
    haveLastAfloat_ = true;
  } else if (haveLastAfloat_) {
    glm::vec3 back = lastAfloat_ - pos;
    // The pull is level and leaves height to gravity. It grows with distance: 2 m out at 6 per
    // second² gives 12 m/s².
    back.y = 0.f;
    rb->AddForce(back * keepInForce, ForceMode::Acceleration);
  }
  // Comes after the pull, which has to work on a boat entirely out of the water. Everything below
  // needs water to act on.
  if (pointsInWater_ == 0) return;

  const float share = static_cast<float>(pointsInWater_) / n;
  rb->AddTorque(-angularDrag * share * rb->AngularVelocity(), ForceMode::Acceleration);
  // Thrust stays level, so a pitched bow does not drive the boat up or down. A nearly vertical bow
  // leaves this close to zero rather than normalising a tiny vector.
  glm::vec3 flat{fwd.x, 0.f, fwd.z};
  if (glm::length(flat) > 1e-4f) flat = glm::normalize(flat);
  const float thrust = (input_.throttle - reverseShare * input_.brake) * maxThrust * share;
  rb->AddForce(flat * thrust);
  // The rudder bites with the water flowing past it, and a little with the screw's wash.
  const float speed = glm::dot(rb->Velocity(), fwd);
  // The rudder has 0.35 of its effect at rest and all of it from 1.95 m/s, as 1.95 / 3 adds the
  // missing 0.65. Its sense flips when going backwards faster than 0.3 m/s.
  const float flow = std::clamp(0.35f + std::abs(speed) / 3.f, 0.f, 1.f) * (speed < -0.3f ? -1.f : 1.f);
  rb->AddTorque({0.f, input_.steer * rudderTorque * flow * share, 0.f});
}

}  // namespace engine
