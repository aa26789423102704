#pragma once
// ItemController: scatters pickups (coins, health packs) on the ground in a ring around the
// player, up to a number alive at once, and takes back those left far behind.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Game {

class PopupController;

class ItemController : public engine::SceneComponent {
 public:
  static constexpr int kPositionAttempts = 50;
  static constexpr float kRayLength = 1500.f;

  // Object-pool templates of the items.
  std::vector<std::string> bots;
  int maxCount = 10;
  float spawnTime = 2.f;
  float spawnMinRadius = 10.f;
  float spawnMaxRadius = 40.f;
  float spawnDestroyRadius = 60.f;
  std::uint32_t mask = engine::Layers::kAll;
  engine::EventList<engine::SceneObject&> ObjectSpawned;
  // The player's node when set, else the model of the hub's player.
  engine::Ref<engine::SceneObject> playerTr;
  engine::Ref<PopupController> popup;
  std::vector<engine::Ref<engine::SceneObject>> spawnedObjects;
  float heightOfSpawnRaycast = 1000.f;
  float spawnDestroyRadiusSquare = 0.f;

  void ReturnToPool(engine::SceneObject& obj);
  // Places one item of the template near the player; nothing when no place is found.
  void Spawn(const std::string& key);
  // A spot on the `mask` layers in the ring around the player, if one is found.
  std::optional<glm::vec3> FindPosition() const;

 protected:
  void OnFirstFrame() override;

 private:
  engine::SceneNode* PlayerNode() const;
  engine::Routine SpawnRoutine();
  engine::Routine DistanceRoutine();
};

}  // namespace Thornquill::Game
