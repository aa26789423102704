/*
 * Keeps a changing set of pickups around the player with two endless routines that share
 * spawnedObjects. SpawnRoutine draws a template, finds a spot by raycast and takes an object from
 * the pool; DistanceRoutine gives back items that fell too far behind. Collected items come back
 * through the same ReturnToPool, which drops the list entry before the release.
 */
#include "thornquill/Game/Items/ItemController.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Items/InteractibleItem.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

engine::SceneNode* ItemController::PlayerNode() const {
  if (playerTr) return &playerTr->Node();
  GameState* hub = GameState::instance.Get();
  return hub && hub->playerInfo ? hub->playerInfo->ModelTransform() : nullptr;
}

void ItemController::OnFirstFrame() {
  spawnedObjects.clear();
  // Measured once: the rays start 1000 above the player's first height and, being 1500 long, reach
  // 500 below it.
  if (engine::SceneNode* p = PlayerNode()) heightOfSpawnRaycast = p->Position().y + 1000.f;
  spawnDestroyRadiusSquare = spawnDestroyRadius * spawnDestroyRadius;
  StartRoutine(SpawnRoutine());
  StartRoutine(DistanceRoutine());
}

engine::Routine ItemController::SpawnRoutine() {
  for (;;) {
    co_await engine::WaitSeconds(spawnTime);
    if (bots.empty()) continue;
    const std::string key = bots[static_cast<std::size_t>(engine::Random::Range(0, int(bots.size())))];
    // References whose object is gone must not count towards maxCount.
    std::erase_if(spawnedObjects, [](const engine::Ref<engine::SceneObject>& o) { return !o; });
    if (static_cast<int>(spawnedObjects.size()) < maxCount) Spawn(key);
  }
}

engine::Routine ItemController::DistanceRoutine() {
  for (;;) {
    co_await engine::WaitSeconds(spawnTime);
    engine::SceneNode* p = PlayerNode();
    if (!p) continue;
    const glm::vec3 at = p->Position();
    for (auto& o : spawnedObjects) {
      if (!o) continue;
      const glm::vec3 d = o->Node().Position() - at;
      if (glm::dot(d, d) > spawnDestroyRadiusSquare) {
        ReturnToPool(*o);
        // ReturnToPool has just erased from the vector this loop walks, so the loop must stop; at
        // most one item goes back per wait.
        break;
      }
    }
  }
}

std::optional<glm::vec3> ItemController::FindPosition() const {
  engine::SceneNode* p = PlayerNode();
  if (!p) return std::nullopt;
  const glm::vec3 at = p->Position();
  auto& world = engine::PhysicsWorld::Get();
  for (int i = 0; i < kPositionAttempts; ++i) {
    // Draws from the whole disc and rejects the middle: with radii 10 and 40, a draw 0.2 from the
    // centre lies 8 away and is skipped.
    const glm::vec2 disc = engine::Random::InsideUnitCircle() * spawnMaxRadius;
    const glm::vec3 from(at.x + disc.x, heightOfSpawnRaycast, at.z + disc.y);
    if (glm::length(glm::vec2(from.x - at.x, from.z - at.z)) < spawnMinRadius) continue;
    if (auto hit = world.Raycast(from, {0.f, -1.f, 0.f}, kRayLength, mask)) return hit->point;
  }
  return std::nullopt;
}

void ItemController::Spawn(const std::string& key) {
  const std::optional<glm::vec3> at = FindPosition();
  if (!at) return;
  engine::SceneObject* obj = engine::Pool::Get().Acquire(key, *at);
  if (!obj) return;
  if (auto* item = obj->FindComponentInChildren<InteractibleItem>()) item->itemController = SelfRef<ItemController>();
  // One entry per object; a second would count it twice against maxCount.
  if (std::none_of(spawnedObjects.begin(), spawnedObjects.end(),
                   [&](const engine::Ref<engine::SceneObject>& o) { return o.Raw() == obj; }))
    spawnedObjects.emplace_back(obj);
  ObjectSpawned.Invoke(*obj);
}

void ItemController::ReturnToPool(engine::SceneObject& obj) {
  std::erase_if(spawnedObjects, [&](const engine::Ref<engine::SceneObject>& o) { return o.Raw() == &obj; });
  engine::Pool::Get().Release(obj);
}

}  // namespace Thornquill::Game
