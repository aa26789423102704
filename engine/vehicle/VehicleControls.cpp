/*
 * Carries the player's input to a vehicle and keeps a camera behind it. Keys, pad and on-screen
 * pedals all meet in three named axes, which the scene controller reads each frame and passes to
 * SetInput. The camera works on its own after the frame, easing towards a point behind its target.
 */
#include "engine/vehicle/VehicleControls.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/vehicle/Vehicle.h"

namespace engine {

namespace vehicle_input {

void DefineAxes() {
  auto& in = input::Input::Get();
  using input::Key;
  using input::PadAxis;
  auto axis = [](const char* name, std::vector<Key> pos, std::vector<Key> neg, PadAxis pad) {
    input::AxisBinding a;
    a.name = name;
    a.positive = std::move(pos);
    a.negative = std::move(neg);
    a.usesPadAxis = true;
    a.padAxis = pad;
    a.deadZone = 0.1f;
    return a;
  };
  // An axis that already exists keeps its bindings. The two pedals have no negative keys; only
  // steering runs both ways.
  if (!in.HasAxis(kThrottle)) in.DefineAxis(axis(kThrottle, {Key::W, Key::Up}, {}, PadAxis::RightTrigger));
  if (!in.HasAxis(kBrake)) in.DefineAxis(axis(kBrake, {Key::S, Key::Down}, {}, PadAxis::LeftTrigger));
  if (!in.HasAxis(kSteer)) in.DefineAxis(axis(kSteer, {Key::D, Key::Right}, {Key::A, Key::Left}, PadAxis::LeftX));
}

}  // namespace vehicle_input

// ---- the chase camera ------------------------------------------------------------------------

void ChaseCamera::Snap() { Place(1.f); }

void ChaseCamera::Place(float blend) {
  SceneObject* t = target.Get();
  if (!t) return;
  const glm::vec3 at = t->Node().Position();
  glm::vec3 back = -t->Node().Forward();
  back.y = 0.f;
  // A target facing straight up or down has no level direction, so a fixed one stands in.
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : glm::vec3(0.f, 0.f, -1.f);
  const glm::vec3 want = at + back * distance + glm::vec3(0.f, height, 0.f);
  // The first placement jumps straight to the goal, whatever blend was asked for.
  const glm::vec3 now = placed_ ? Node().Position() : want;
  Node().SetPosition(glm::mix(now, want, placed_ ? blend : 1.f));
  placed_ = true;
  Node().LookAt(at + glm::vec3(0.f, lookHeight, 0.f), glm::vec3(0.f, 1.f, 0.f));
}

// The exponential makes the easing independent of frame rate: two short frames cover as much as
// one long one.
void ChaseCamera::OnAfterFrame() { Place(1.f - std::exp(-sharpness * Time::DeltaTime())); }

// ---- the scene controller --------------------------------------------------------------------

void VehicleSceneController::Init() {
  vehicle_input::DefineAxes();
  if (Vehicle* v = vehicle.Get()) v->SetInput({});
  if (ChaseCamera* c = chaseCamera.Get()) c->Snap();
}

void VehicleSceneController::OnFrame() {
  Vehicle* v = vehicle.Get();
  if (!v) return;
  if (!minigameInitialized) {
    // Holds the vehicle's input at rest until the minigame is initialised.
    v->SetInput({});
    return;
  }
  auto& in = input::Input::Get();
  VehicleInput drive;
  // Negative readings are dropped, so a pedal cannot act as its opposite.
  drive.throttle = std::max(0.f, in.AxisRaw(vehicle_input::kThrottle));
  drive.brake = std::max(0.f, in.AxisRaw(vehicle_input::kBrake));
  drive.steer = in.AxisRaw(vehicle_input::kSteer);
  v->SetInput(drive);
}

void VehicleSceneController::OnDisabled() {
  // Otherwise the vehicle would keep driving on its last input.
  if (Vehicle* v = vehicle.Get()) v->SetInput({});
}

// ---- the pedal -------------------------------------------------------------------------------

void Pedal::OnPointerDown(const ui::PointerEvent&) {
  held_ = true;
  input::Input::Get().SetVirtualAxis(axis, 1.f);
}

void Pedal::OnPointerUp(const ui::PointerEvent&) {
  // Only a press made by this pedal is undone, so disabling an idle one leaves the axis alone.
  if (!held_) return;
  held_ = false;
  input::Input::Get().SetVirtualAxis(axis, 0.f);
}

void Pedal::OnDisabled() { OnPointerUp({}); }

}  // namespace engine
