#pragma once
// PathController: keeps up to maxObjectCount path walkers (people or cars) out near the
// player. Like the animal spawners it draws a reference point on the ground around the
// player, but it starts each walker on a path node of a spawn zone the player stands in, and
// recalls walkers that are left far behind. It lists itself in the scene's game state hub
// (pathControllers), where the minigames find it to silence the streets for a while.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class Pool;
class SceneNode;
}  // namespace engine

namespace Thornquill::Game {

class LocomotionComponentInfo;
class MovingObject;
class PathPointSpawner;
class PopupController;

class PathController : public engine::SceneComponent {
 public:
  // Most walkers out at once (minigames set it to 0 for a while).
  int maxObjectCount = 0;
  // Seconds between spawn tries, and between recall checks.
  float spawnTime = 1.f;
  // Ring around the player in which a spawn's reference point is drawn.
  float spawnMinRadius = 0.f;
  float spawnMaxRadius = 0.f;
  // Walkers farther than this from the player are recalled.
  float spawnDestroyRadius = 0.f;
  int iterationsForFindPosition = 50;
  // Popups for the walkers' damage numbers.
  engine::Ref<PopupController> popup;
  // No walker starts on a node with a collider of carLayerMask this near.
  float dontSpawnIfCloserThen = 20.f;
  // Nor on a node this near the player (horizontally): a car that appears on the animal
  // throws it about.
  float playerClearance = 6.f;
  std::uint32_t carLayerMask = 0;
  // What the downward search ray may hit.
  std::uint32_t raycastMask = engine::Layers::kAll;
  // Pool template names of the walkers.
  std::vector<std::string> movingObjectNames;
  engine::EventList<MovingObject&> Spawned;
  std::vector<engine::Ref<PathPointSpawner>> spawners;
  // Zones with the player inside, rebuilt at each spawn.
  std::vector<engine::Ref<PathPointSpawner>> activeSpawners;
  engine::Pool* pool = nullptr;
  engine::Ref<LocomotionComponentInfo> player;
  // Walkers out now, in spawn order.
  std::vector<engine::Ref<MovingObject>> spawnedObjects;
  float spawnDestroyRadiusSquare = 0.f;
  int layerMaskCached = 0;

  // Starts one walker of the template on a free node of the active zone nearest a reference
  // point; does nothing when there is no point, no active zone or no free node, and while
  // the player is away in an area scene.
  void Spawn(const std::string& name);
  // Takes the walker off the list (if it is there) and releases its object to the pool.
  void ReturnToPool(MovingObject& obj);
  // Releases every listed walker, in list order, and empties the list.
  void ReturnToPoolAllBots();
  // A point on the ground (raycastMask) in the ring around the player; none when the player
  // has no model or every try missed.
  std::optional<glm::vec3> FindPositionForSpawn();
  // The zones of the list with the player inside, in list order.
  std::vector<engine::Ref<PathPointSpawner>> GetActiveSpawners(const std::vector<engine::Ref<PathPointSpawner>>& zones);
  // The start node for a walker: of the zone nearest the point, its node nearest the point;
  // nullptr when there is none.
  engine::SceneNode* GetStartTransformForMovingObj(const std::vector<engine::Ref<PathPointSpawner>>& zones,
                                                   const glm::vec3& objTransformPos);
  // The zone's node nearest the point (the earlier one on ties), after checking its list.
  engine::SceneNode* GetClosestPoint(PathPointSpawner& closiestSpawner, const glm::vec3& objTransformPos);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void RegisterInHub();
  void RecallOne();
  // While the player is away in an area: its walkers near the player go back to the pool.
  void RecallFromArea(const glm::vec3& playerAt);
  engine::Routine SpawnRoutine();
  engine::Routine RecallRoutine();
  bool registered_ = false;
};

}  // namespace Thornquill::Game
