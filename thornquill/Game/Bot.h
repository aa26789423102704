#pragma once
// Bot: the base of everything a spawner hands out (animals, coins, food). It knows the
// spawner that made it (empty when placed by hand) and goes back to that spawner's pool
// through Spawner::ReturnInPull.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class Spawner;

class Bot : public engine::SceneComponent {
 public:
  engine::Ref<Spawner> spawner;

  // An animal's body that the player eats (through its EatableBot) overrides this; the
  // animal then leaves the world. Things that cannot be eaten ignore it.
  virtual void Eaten() {}
};

}  // namespace Thornquill::Game
