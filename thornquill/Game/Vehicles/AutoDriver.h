#pragma once
// Drives a running vehicle race as a steady player would, one frame at a time: for the
// headless autoplay and the tests. It follows the arrow — steers towards the gate the arrow
// points at (the nearest active gate when the arrow is hidden close to it), eases off and
// brakes for sharp turns — through the input layer's driving axes, as the on-screen pedals
// and wheel would. It counts the races it drove and won.
#include <memory>

#include "engine/core/Ref.h"

namespace engine {
class Scene;
}

namespace Thornquill::Data::Levels {

class VehicleRace;

class AutoDriver {
 public:
  // Full throttle while the gate lies within this angle ahead; beyond twice it, braking.
  static constexpr float kEaseOffDegrees = 30.f;
  // The speed (m/s) it keeps below in a sharp turn.
  static constexpr float kTurnSpeed = 5.f;
  // Top speed, and how much faster it may go for each metre to the gate.
  static constexpr float kTopSpeed = 14.f;
  static constexpr float kSpeedPerMetre = 0.35f;
  // Held still this long with the throttle open, it backs off for a while.
  static constexpr float kStuckSeconds = 1.5f;
  static constexpr float kBackSeconds = 1.5f;

  // One frame: true while a vehicle race is being driven.
  bool Step(engine::Scene& scene);
  int Driven() const { return driven_; }
  int Won() const { return *won_; }
  // The races driven and won since the last call (for a tally kept elsewhere).
  int TakeNewDriven();
  int TakeNewWon();

 private:
  void Release();
  engine::Ref<VehicleRace> race_;
  bool counted_ = false;
  bool driving_ = false;
  float stuck_ = 0.f, backing_ = 0.f;
  int driven_ = 0;
  // Counted by the race's own Finished, which it raises as it ends (the setup goes soon after).
  std::shared_ptr<int> won_ = std::make_shared<int>(0);
  int drivenTaken_ = 0, wonTaken_ = 0;
};

}  // namespace Thornquill::Data::Levels
