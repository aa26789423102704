#pragma once
// Spawner: the base of the components that keep the world around the player populated with
// bots taken from the object pool. Every bot relies on this part: the spawner's popup
// service and ReturnToPool, which hands a bot back to the pool. The concrete spawners
// (BotController, LevelDependentSpawner) run the spawn and recall routines with the
// helpers below.
//
// The pool is taken when the spawner is created, so another component may hand bots back
// (or ask for the list) from its own first frame, whichever first frame runs first.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class Pool;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {

class Bot;
class PopupController;
class LocomotionComponentInfo;

class Spawner : public engine::SceneComponent {
 public:
  // Height above the player from which the downward spawn rays start, and their length.
  static constexpr float kRayStartHeight = 500.f;
  static constexpr float kRayLength = 1500.f;

  // Most objects this spawner keeps out at once (minigames set it to 0 for a while).
  int maxObjectCount = 0;
  // Interval of both routines, in seconds; read once when they start.
  float spawnTime = 1.f;
  // Spawn points closer than this (horizontally) to the player are refused.
  float spawnMinRadius = 0.f;
  // Radius of the disc around the player in which spawn points are drawn.
  float spawnMaxRadius = 0.f;
  // Bots further than this from the player are recalled, one per interval.
  float spawnDestroyRadius = 0.f;
  // The scene's popups; the bots of this spawner show their numbers through it.
  engine::Ref<PopupController> popup;
  // Layers the downward spawn rays can hit (triggers on these layers count, so a water
  // volume on a listed layer stops the ray).
  std::uint32_t raycastMask = engine::Layers::kAll;
  // Layers on which a spawn point is accepted.
  std::uint32_t allowToSpawnMask = engine::Layers::kAll;
  // Raised with each bot put at a random spot around the player.
  engine::EventList<Bot&> Spawned;
  engine::Pool* pool = nullptr;
  // The player's adapter; its model's node is the player's position for every distance.
  engine::Ref<LocomotionComponentInfo> player;
  // The bots this spawner has out now, in spawn order.
  std::vector<engine::Ref<Bot>> spawnedObjects;

  // Takes the bot off the list (if it is there) and releases its object to the pool.
  virtual void ReturnToPool(Bot& obj);
  // Releases every listed bot's object to the pool, in list order, and empties the list.
  virtual void ReturnToPoolAllBots();

  // The list, without bots that have been destroyed meanwhile.
  std::vector<engine::Ref<Bot>>& GetSpawnedObjects();
  void NewBotSpawned(Bot& bot) { Spawned.Invoke(bot); }

  // Where the player's model stands now; empty while the player has no model.
  std::optional<glm::vec3> PlayerPosition() const;

 protected:
  void OnCreate() override;

  engine::Pool& ThePool();
  // Drops destroyed bots from the list.
  void PruneSpawned();
  // Bots on the list that still exist.
  int SpawnedCount();
  // Takes the player's adapter from the scene's hub, when there is a hub that knows it.
  void TakePlayerFromHub();

  // One draw of a spawn-point search around `playerPos`: the start of the downward ray,
  // high above a random point of the disc, or empty when the point lies inside the
  // inner radius (the try is wasted).
  std::optional<glm::vec3> DrawRayStart(const glm::vec3& playerPos) const;
  // Straight down from `from` for `length` against the ray mask.
  struct DownHit {
    glm::vec3 point;
    int layer;
  };
  std::optional<DownHit> CastDown(const glm::vec3& from, float length) const;
  // The plain search: up to `tries` draws; the first ray that lands on an allowed layer.
  std::optional<glm::vec3> FindPositionInRing(int tries) const;

  // A name drawn uniformly from the list, or nothing for an empty list.
  static std::optional<std::string> PickName(const std::vector<std::string>& names);
  // An instance of the template at `position`, and its Bot. A template the pool does not
  // know gives nothing; an object without a Bot goes straight back and gives nothing.
  Bot* AcquireBot(const std::string& name, const glm::vec3& position);
  // Puts the object (and its navigation agent, if any) at `position`.
  static void PlaceAt(engine::SceneObject& object, const glm::vec3& position);
  // The random-position spawn once a spot is found: acquire, list, raise Spawned, place,
  // claim. Returns the bot, or nullptr when nothing could be spawned. Nothing is spawned
  // while the player is away in an area scene (the home yard): the ring around the player
  // is not the town then.
  Bot* SpawnAt(const std::string& name, const glm::vec3& position);
  // A bot just taken from the pool that must not be put there after all (it goes straight
  // back and nothing is spawned). The base refuses nothing.
  virtual bool RefuseAt(const Bot& /*bot*/, const glm::vec3& /*position*/) const { return false; }
  // Recalls the first listed bot whose squared distance from the player exceeds
  // `radiusSquare`; at most one. While the player is away in an area, every listed bot
  // within that distance of the player goes back to the pool first.
  void RecallFirstStray(float radiusSquare);
};

}  // namespace Thornquill::Game
