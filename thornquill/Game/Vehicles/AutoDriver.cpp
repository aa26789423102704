/*
 * Steers a vehicle race by writing the virtual throttle, brake and steering axes once per call of
 * Step. Each step finds or keeps the active race, counts it once it is ready, picks a gate, and
 * turns angle and distance into axis values. Release zeroes the axes whenever there is nothing to
 * drive.
 */
#include "thornquill/Game/Vehicles/AutoDriver.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"
#include "thornquill/Game/Vehicles/VehicleRaces.h"

namespace Thornquill::Data::Levels {

void AutoDriver::Release() {
  // Only a driver that has set the axes clears them, so idle steps leave other input on the same
  // axes alone.
  if (!driving_) return;
  driving_ = false;
  auto& in = engine::input::Input::Get();
  in.SetVirtualAxis(engine::vehicle_input::kThrottle, 0.f);
  in.SetVirtualAxis(engine::vehicle_input::kBrake, 0.f);
  in.SetVirtualAxis(engine::vehicle_input::kSteer, 0.f);
}

int AutoDriver::TakeNewDriven() {
  // If 3 races are driven and 1 was already taken, this returns 2, and the next call returns 0.
  const int n = driven_ - drivenTaken_;
  drivenTaken_ = driven_;
  return n;
}

int AutoDriver::TakeNewWon() {
  const int n = *won_ - wonTaken_;
  wonTaken_ = *won_;
  return n;
}

bool AutoDriver::Step(engine::Scene& scene) {
  VehicleRace* race = race_.Get();
  if (!race || !race->IsActiveAndEnabled()) {
    counted_ = false;
    race_ = {};
    race = nullptr;
    Release();
    for (VehicleRace* r : scene.OwnerRuntime().FindAll<VehicleRace>())
      if (r->IsActiveAndEnabled()) race = r;
    if (!race) return false;
    race_ = race;
  }
  engine::VehicleSceneController* control = race->vehicleControl.Get();
  engine::Vehicle* vehicle = race->vehicle.Get();
  // An unready or finished race still returns true, but with the axes at zero.
  if (!control || !vehicle || !control->minigameInitialized || race->Ended()) {
    Release();
    return true;
  }
  if (!counted_) {
    counted_ = true;
    ++driven_;
    // The handler holds the shared counter instead of this object, so it stays valid even if the
    // driver is destroyed before the race ends.
    std::shared_ptr<int> won = won_;
    race->Finished.Subscribe([won] { ++*won; });
  }
  // Where to: the arrow's gate, or the nearest active one once the arrow has hidden.
  engine::SceneObject* target = race->currentTarget.Get();
  if (!target || !target->ActiveInHierarchy()) {
    float best = 0.f;
    target = nullptr;
    for (VehicleRacePoint* g : race->Gates()) {
      if (!g || !g->IsActive()) continue;
      const float d = glm::distance(g->GetTransform().Position(), vehicle->Node().Position());
      if (!target || d < best) {
        target = &g->Owner();
        best = d;
      }
    }
  }
  auto& in = engine::input::Input::Get();
  // Must come before the target check, because Release does nothing while driving_ is false.
  driving_ = true;
  if (!target) {
    Release();
    return true;
  }
  glm::vec3 to = target->Node().Position() - vehicle->Node().Position();
  to.y = 0.f;
  glm::vec3 fwd = vehicle->Node().Forward();
  fwd.y = 0.f;
  // Without a horizontal direction there is nothing to normalize; the axes keep their last values
  // for this frame.
  if (glm::length(to) < 1e-3f || glm::length(fwd) < 1e-3f) return true;
  to = glm::normalize(to);
  fwd = glm::normalize(fwd);
  // Rounding can push the dot product just past 1, where acos has no result, hence the clamp.
  const float turn = glm::degrees(std::acos(std::clamp(glm::dot(fwd, to), -1.f, 1.f)));
  const float side = glm::dot(to, vehicle->Node().Right());  // positive: the gate lies to the right
  // A gate 10 degrees to the right gives 0.4; from 25 degrees on the steering is at full lock.
  float steer = std::clamp((side >= 0.f ? 1.f : -1.f) * turn / 25.f, -1.f, 1.f);
  const float speed = vehicle->ForwardSpeed();
  const float dt = engine::Time::DeltaTime();
  // Slower the nearer the gate (a turn may follow it), and slow in a sharp turn.
  const float distance = glm::length(glm::vec2(target->Node().Position().x - vehicle->Node().Position().x,
                                               target->Node().Position().z - vehicle->Node().Position().z));
  // At 10 m the limit is 5 + 3.5 = 8.5 m/s; the cap of 14 takes over from about 26 m.
  float limit = std::min(kTopSpeed, kTurnSpeed + kSpeedPerMetre * distance);
  if (turn > kEaseOffDegrees) limit = kTurnSpeed;
  // Between the limit and 2 m/s above it neither pedal is pressed, which keeps the vehicle from
  // switching between throttle and brake.
  float throttle = speed < limit ? 1.f : 0.f, brake = speed > limit + 2.f ? 1.f : 0.f;
  if (turn > kEaseOffDegrees && speed < kTurnSpeed) throttle = 0.6f;
  // Stuck against something: back off a little, steering the other way.
  if (backing_ > 0.f) {
    backing_ -= dt;
    throttle = 0.f;
    brake = 1.f;
    steer = -steer;
  } else if (throttle > 0.f && std::abs(speed) < 0.4f) {
    stuck_ += dt;
    if (stuck_ > kStuckSeconds) {
      stuck_ = 0.f;
      backing_ = kBackSeconds;
    }
  } else {
    // One frame of movement clears the tally, so only an unbroken standstill triggers backing off.
    stuck_ = 0.f;
  }
  in.SetVirtualAxis(engine::vehicle_input::kSteer, steer);
  in.SetVirtualAxis(engine::vehicle_input::kThrottle, throttle);
  in.SetVirtualAxis(engine::vehicle_input::kBrake, brake);
  return true;
}

}  // namespace Thornquill::Data::Levels
