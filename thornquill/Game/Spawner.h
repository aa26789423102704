#pragma once
// Spawner: the base of the components that keep the world around the player populated with
// bots taken from the object pool. This is the part every bot relies on: the spawner's popup
// service and ReturnInPull, which hands a bot back to the pool. The spawning and recall
// routines belong to the concrete spawners.
#include <cstdint>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class Pool;
}

namespace Thornquill::Game {

class Bot;
class PopupController;
class LocomotionComponentInfo;

class Spawner : public engine::SceneComponent {
 public:
  // Most objects this spawner keeps out at once (minigames set it to 0 for a while).
  int maxObjectCount = 0;
  float spawnTime = 1.f;
  float spawnMinRadius = 0.f;
  float spawnMaxRadius = 0.f;
  float spawnDestroyRadius = 0.f;
  // The scene's popups; the bots of this spawner show their numbers through it.
  engine::Ref<PopupController> popup;
  std::uint32_t raycastMask = engine::Layers::kAll;
  std::uint32_t allowToSpawnMask = engine::Layers::kAll;
  engine::EventList<Bot&> Spawned;
  engine::Pool* pool = nullptr;
  engine::Ref<LocomotionComponentInfo> player;
  std::vector<engine::Ref<Bot>> spawnedObjects;

  // Takes the bot off the list (if it is there) and releases its object to the pool.
  virtual void ReturnInPull(Bot& obj);
  // Releases every listed bot's object to the pool, in list order, and empties the list.
  virtual void ReturnInPullAllBots();

  std::vector<engine::Ref<Bot>>& GetSpawnedObjects() { return spawnedObjects; }
  void NewBotSpawned(Bot& bot) { Spawned.Invoke(bot); }

 protected:
  engine::Pool& ThePool();
};

}  // namespace Thornquill::Game
