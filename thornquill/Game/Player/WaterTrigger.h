#pragma once
// WaterTrigger: the water volume's trigger. A collider tagged "WaterCheck" (the swim
// probe on a character) that enters switches its character's Swim command on; leaving
// switches it off. Its height is the water level characters float at.
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class WaterTrigger : public engine::SceneComponent {
 public:
  // The water level of the newest water volume created.
  static float WaterLevel() { return waterLevel; }
  // This volume's water level: its node's height, or the surface of the locomotion water
  // box on the same object when there is one.
  float Level() const;

 protected:
  void OnCreate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  static inline float waterLevel = 0.f;
  void SetSwim(engine::Collider& other, bool swim);
};

}  // namespace Thornquill::Game
