#pragma once
// Bot: the base of everything a spawner hands out (animals, coins, food). It knows the
// spawner that made it (empty when placed by hand) and goes back to that spawner's pool
// through Spawner::ReturnToPool.
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Interface/PopupController.h"

namespace Thornquill::Game {

class Spawner;

class Bot : public engine::SceneComponent {
 public:
  engine::Ref<Spawner> spawner;

  // An animal's body that the player eats (through its EatableBot) overrides this; the
  // animal then leaves the world. Things that cannot be eaten ignore it.
  virtual void Eaten() {}

  // The scene's popup service, for a bot that has no spawner to ask (placed by hand): the
  // first active PopupController of the loaded scenes, or none.
  static PopupController* ScenePopupController() { return engine::Runtime::Current().FindFirst<PopupController>(); }
};

}  // namespace Thornquill::Game
