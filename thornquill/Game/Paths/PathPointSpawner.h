#pragma once
// PathPointSpawner: a spawn zone of a path controller. It sits on an object with a trigger
// collider; while the player stands inside, the controller may start walkers on the zone's
// path nodes.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Collider;
}

namespace Thornquill::Game {

class PathPointSpawner : public engine::SceneComponent {
 public:
  // The path nodes walkers may start on in this zone (each carries a Point).
  std::vector<engine::Ref<engine::SceneObject>> objects;
  // True while the player is inside the zone's trigger.
  bool activeSpawner = false;

  // An empty list, or a list of several whose first node is gone, is refilled with every
  // Point on this object and below it, in hierarchy order. A single entry is left alone.
  void CheckEmptyCollection();

 protected:
  void OnCreate() override { CheckEmptyCollection(); }
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

}  // namespace Thornquill::Game
