#pragma once
// Driving a vehicle (Vehicle.h): the scene controller that turns input into the vehicle's
// throttle, brake and steering, a chase camera that follows the vehicle, and the on-screen
// pedal for touch and mouse.
//
// Input comes through the input layer's virtual axes, so every device feeds the same three:
//   "VehicleThrottle"  W, Up arrow, the pad's right trigger, the on-screen gas pedal
//   "VehicleBrake"     S, Down arrow, the pad's left trigger, the on-screen brake pedal
//   "VehicleSteer"     A/D, Left/Right arrows, the pad's left stick, an on-screen wheel
//                      (an engine::ui::Joystick writing only this axis)
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/ui/UIElement.h"

namespace engine {

class Vehicle;

namespace vehicle_input {
inline constexpr const char* kThrottle = "VehicleThrottle";
inline constexpr const char* kBrake = "VehicleBrake";
inline constexpr const char* kSteer = "VehicleSteer";
// Defines the three axes on the current runtime's input (kept when already defined).
void DefineAxes();
}  // namespace vehicle_input

// Follows its target from behind and above, looking a little over it; the swing behind the
// target's heading and the distance ease in with `sharpness` (1/s). Moves its own node in
// OnAfterFrame.
class ChaseCamera : public SceneComponent {
 public:
  Ref<SceneObject> target;
  float distance = 7.f;
  float height = 3.f;
  float lookHeight = 1.f;
  float sharpness = 5.f;

  // Puts the camera where it settles at once (no easing in from elsewhere).
  void Snap();

 protected:
  void OnAfterFrame() override;

 private:
  void Place(float blend);
  bool placed_ = false;
};

// Reads the driving axes each frame and hands them to `vehicle` — but only once
// `minigameInitialized` is set: until then the vehicle gets no input at all (it rolls to rest).
class VehicleSceneController : public SceneComponent {
 public:
  Ref<Vehicle> vehicle;
  Ref<ChaseCamera> chaseCamera;
  bool minigameInitialized = false;

  // Gets ready to drive: the axes defined, the vehicle's input at rest, the camera behind it.
  // Driving input stays off until minigameInitialized is set.
  void Init();

 protected:
  void OnFrame() override;
  void OnDisabled() override;
};

// An on-screen pedal: holds its virtual axis at 1 while a finger or the mouse presses it.
class Pedal : public ui::UIElement, public ui::PointerHandler {
 public:
  std::string axis = vehicle_input::kThrottle;

  bool IsHeld() const { return held_; }
  void OnPointerDown(const ui::PointerEvent& e) override;
  void OnPointerUp(const ui::PointerEvent& e) override;
  bool IsRaycastTarget() const override { return true; }

 protected:
  void OnDisabled() override;

 private:
  bool held_ = false;
};

}  // namespace engine
