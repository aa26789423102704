/*
 * Runs two endless routines at the same interval: one tries to start a walker, the other recalls
 * walkers that no longer belong near the player. A spawn flows from a random ground point, to the
 * nearest occupied zone, to that zone's nearest node, and then takes a pooled object and places it
 * there. Both routines share spawnedObjects, which holds the count against the limit and the
 * candidates for recall. The setup in OnFirstFrame must run before the routines, since they use
 * the player, squared radius and mask cached there.
 */
#include "thornquill/Game/Paths/PathController.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/MovingObject.h"
#include "thornquill/Game/Paths/PathPointSpawner.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/AreaVisits.h"

namespace Thornquill::Game {

namespace {
// The search ray starts this high above the player and reaches this far down.
constexpr float kRayHeight = 500.f;
constexpr float kRayLength = 1500.f;

float SqrDistance(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}
}  // namespace

void PathController::OnCreate() {
  // Ready before anyone's first frame: a minigame that starts at once may already call
  // ReturnToPoolAllBots.
  pool = &engine::Pool::Get();
  activeSpawners.clear();
  spawnedObjects.clear();
  RegisterInHub();
}

// Runs from both OnCreate and OnFirstFrame. The flag is set only once a hub is found, so a first
// call without one leaves the second free to try again.
void PathController::RegisterInHub() {
  if (registered_) return;
  GameState* hub = GameState::instance.Get();
  if (!hub) return;
  registered_ = true;
  auto& list = hub->pathControllers;
  const bool listed = std::any_of(list.begin(), list.end(), [this](const auto& c) { return c.Get() == this; });
  if (!listed) list.emplace_back(this);
}

void PathController::OnFirstFrame() {
  // A hub built after this controller in the same scene is joined now.
  RegisterInHub();
  if (GameState* hub = GameState::instance.Get()) player = hub->playerInfo;
  // Squared once so distance checks need no square root: a radius of 50 is compared as 2500. A
  // later change to spawnDestroyRadius has no effect until this is recomputed.
  spawnDestroyRadiusSquare = spawnDestroyRadius * spawnDestroyRadius;
  layerMaskCached = static_cast<int>(carLayerMask);
  StartRoutine(SpawnRoutine());
  StartRoutine(RecallRoutine());
}

engine::Routine PathController::SpawnRoutine() {
  // Copied before the loop, so changing spawnTime later does not alter a routine that is already
  // running.
  const float wait = spawnTime;
  for (;;) {
    co_await engine::WaitSeconds(wait);
    // The limit is read anew after each wait, so setting it to 0 stops spawning at the next check
    // (0 >= 0 holds even for an empty list). Walkers already out are not touched by this.
    if (static_cast<int>(spawnedObjects.size()) >= maxObjectCount || movingObjectNames.empty()) continue;
    Spawn(movingObjectNames[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(movingObjectNames.size())))]);
  }
}

engine::Routine PathController::RecallRoutine() {
  const float wait = spawnTime;
  for (;;) {
    co_await engine::WaitSeconds(wait);
    RecallOne();
  }
}

// Sends back at most one distant walker per interval, the earliest spawned first, so a crowd left
// behind thins out gradually. While the player is in an area, the walkers near them go all at once
// before that.
void PathController::RecallOne() {
  LocomotionComponentInfo* p = player.Get();
  engine::SceneNode* model = p ? p->ModelTransform() : nullptr;
  if (!model) return;
  // A walker destroyed by someone else no longer counts.
  std::erase_if(spawnedObjects, [](const engine::Ref<MovingObject>& m) { return !m; });
  const glm::vec3 at = model->Position();
  if (AreaVisits::PlayerAway(engine::Runtime::Current())) RecallFromArea(at);
  for (auto& ref : spawnedObjects) {
    MovingObject& m = *ref;
    if (SqrDistance(m.Node().Position(), at) > spawnDestroyRadiusSquare) {
      // This erases from the list being iterated, so the loop must end right after it.
      ReturnToPool(m);
      return;
    }
  }
}

void PathController::RecallFromArea(const glm::vec3& playerAt) {
  // Collected separately because ReturnToPool erases from spawnedObjects, which would invalidate a
  // loop over it. Each entry is checked again before release, in case an earlier release destroyed
  // it.
  std::vector<engine::Ref<MovingObject>> near;
  for (auto& ref : spawnedObjects)
    if (SqrDistance(ref->Node().Position(), playerAt) <= spawnDestroyRadiusSquare) near.push_back(ref);
  for (auto& ref : near)
    if (MovingObject* m = ref.Get()) ReturnToPool(*m);
}

// The walker leaves the list before its object is released, so code run by the release no longer
// finds it there. One that is not listed is still released.
void PathController::ReturnToPool(MovingObject& obj) {
  auto it = std::find_if(spawnedObjects.begin(), spawnedObjects.end(),
                         [&](const engine::Ref<MovingObject>& m) { return m.Raw() == &obj; });
  if (it != spawnedObjects.end()) spawnedObjects.erase(it);
  if (!pool) pool = &engine::Pool::Get();
  pool->Release(obj.Owner());
}

void PathController::ReturnToPoolAllBots() {
  // Releasing runs disable handlers that may touch the list: work on a copy.
  auto walkers = std::move(spawnedObjects);
  // A moved-from vector has no guaranteed contents; clearing it makes the list definitely empty
  // before the first release.
  spawnedObjects.clear();
  if (!pool) pool = &engine::Pool::Get();
  for (auto& w : walkers)
    if (MovingObject* m = w.Get()) pool->Release(m->Owner());
}

std::optional<glm::vec3> PathController::FindPositionForSpawn() {
  LocomotionComponentInfo* p = player.Get();
  engine::SceneNode* model = p ? p->ModelTransform() : nullptr;
  if (!model) return std::nullopt;
  const glm::vec3 centre = model->Position();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Get();
  // Draws that fall inside the inner radius and rays that miss both use up a try. With
  // spawnMinRadius above spawnMaxRadius no draw can pass, and the result is empty.
  for (int i = 0; i < iterationsForFindPosition; ++i) {
    const glm::vec2 offset = engine::Random::InsideUnitCircle() * spawnMaxRadius;
    // With a maximum of 50, a draw of (0.3, 0.4) becomes (15, 20), which is 25 long; a minimum of
    // 30 rejects it.
    if (glm::length(offset) < spawnMinRadius) continue;
    // The flat offset's y becomes world z. For a player at height 20 the ray runs from 520 down to
    // -980.
    const glm::vec3 from{centre.x + offset.x, centre.y + kRayHeight, centre.z + offset.y};
    if (auto hit = physics.Raycast(from, {0.f, -1.f, 0.f}, kRayLength, raycastMask)) return hit->point;
  }
  return std::nullopt;
}

std::vector<engine::Ref<PathPointSpawner>> PathController::GetActiveSpawners(
    const std::vector<engine::Ref<PathPointSpawner>>& zones) {
  std::vector<engine::Ref<PathPointSpawner>> out;
  for (const auto& z : zones)
    if (z && z->activeSpawner) out.push_back(z);
  return out;
}

// Zones are ranked by the distance to their own node, not to their path nodes. If the nearest zone
// has no usable node the result is null; the next zone is not tried.
engine::SceneNode* PathController::GetStartTransformForMovingObj(
    const std::vector<engine::Ref<PathPointSpawner>>& zones, const glm::vec3& objTransformPos) {
  PathPointSpawner* nearest = nullptr;
  float best = 0.f;
  for (const auto& z : zones) {
    PathPointSpawner* zone = z.Get();
    if (!zone) continue;
    const float d = SqrDistance(zone->Node().Position(), objTransformPos);
    // The first live zone is taken whatever its distance, because best starts at 0; after that
    // only a strictly nearer one wins, so the earlier zone keeps a tie.
    if (!nearest || d < best) {
      nearest = zone;
      best = d;
    }
  }
  return nearest ? GetClosestPoint(*nearest, objTransformPos) : nullptr;
}

engine::SceneNode* PathController::GetClosestPoint(PathPointSpawner& closiestSpawner,
                                                   const glm::vec3& objTransformPos) {
  closiestSpawner.CheckEmptyCollection();
  engine::SceneNode* nearest = nullptr;
  float best = 0.f;
  for (const auto& o : closiestSpawner.objects) {
    engine::SceneObject* node = o.Get();
    if (!node) continue;
    const float d = SqrDistance(node->Node().Position(), objTransformPos);
    if (!nearest || d < best) {
      nearest = &node->Node();
      best = d;
    }
  }
  return nearest;
}

// One attempt: each early return gives up without a retry, leaving it to the next interval. The
// reference point only selects the node; the walker ends up on the node itself.
void PathController::Spawn(const std::string& name) {
  // The streets are the town's: nothing comes out while the player is in an area.
  if (AreaVisits::PlayerAway(engine::Runtime::Current())) return;
  const std::optional<glm::vec3> reference = FindPositionForSpawn();
  if (!reference) return;
  activeSpawners = GetActiveSpawners(spawners);
  if (activeSpawners.empty()) return;
  engine::SceneNode* start = GetStartTransformForMovingObj(activeSpawners, *reference);
  if (!start) return;
  // A car (or anything else on those layers) near the node: this interval spawns nothing.
  if (engine::PhysicsWorld::Get().CheckSphere(start->Position(), dontSpawnIfCloserThen,
                                              static_cast<std::uint32_t>(layerMaskCached),
                                              engine::QueryTriggers::Collide))
    return;
  // Nor onto the player (a car that appears there throws the animal out of the town).
  if (const engine::SceneNode* model = player.Get() ? player->ModelTransform() : nullptr) {
    const glm::vec3 d = model->Position() - start->Position();
    // Height is left out: a node 3 across and 4 along from the player is 5 away, and so refused at
    // a clearance of 6, even if it lies far above.
    if (glm::length(glm::vec2(d.x, d.z)) < playerClearance) return;
  }

  if (!pool) pool = &engine::Pool::Get();
  engine::SceneObject* obj = pool->Acquire(name, *reference);
  if (!obj) return;  // the pool has logged the unknown template
  MovingObject* walker = obj->FindComponent<MovingObject>();
  if (!walker) {
    engine::Log::Warning("PathController: template \"{}\" has no path walker; handed back", name);
    // Already acquired, so it must go back here; it never enters the list, and no recall would
    // find it.
    pool->Release(*obj);
    return;
  }
  // Listed before the event, so listeners see it counted. They run before it is moved to its node
  // and given its controller and target, and must not rely on those.
  spawnedObjects.emplace_back(walker);
  Spawned.Invoke(*walker);

  obj->Node().SetPositionAndRotation(start->Position(), start->Rotation());
  // The agent is warped as well, so that it starts from the node rather than from the reference
  // point where the object was acquired.
  if (auto* agent = obj->FindComponent<engine::NavAgent>()) agent->Warp(start->Position());
  walker->controller = SelfRef<PathController>();
  // A node without a Point leaves the walker without a target: it stands (see MovingObject).
  walker->target = start->Owner().FindComponent<Point>();
}

}  // namespace Thornquill::Game
