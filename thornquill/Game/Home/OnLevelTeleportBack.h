#pragma once
// The exit of an area: the player walking in is sent back to where they entered, and the
// area goes away.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class Collider;
}

namespace Thornquill::Game {

class OnLevelLoadTeleport;

class OnLevelTeleportBack : public engine::SceneComponent {
 public:
  engine::Ref<OnLevelLoadTeleport> teleport;

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Thornquill::Game
