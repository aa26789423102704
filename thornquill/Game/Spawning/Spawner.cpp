/*
 * Finds spots around the player, takes bots from the pool to fill them, and hands bots back when
 * they stray. A spawn runs from a random draw through a downward ray to AcquireBot, the RefuseAt
 * veto, the list, the Spawned listeners and last the placing. The list of weak references ties the
 * parts together: it gives the count that limits spawning and the candidates for recall. Dead
 * references stay in it until PruneSpawned runs, so code that dereferences entries directly must
 * prune first.
 */
#include "thornquill/Game/Spawning/Spawner.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/AreaVisits.h"

namespace Thornquill::Game {

void Spawner::OnCreate() { ThePool(); }

engine::Pool& Spawner::ThePool() {
  // Fetching on demand means a call that arrives before creation still gets a pool.
  if (!pool) pool = &engine::Pool::Get();
  return *pool;
}

void Spawner::PruneSpawned() {
  std::erase_if(spawnedObjects, [](const engine::Ref<Bot>& b) { return !b; });
}

int Spawner::SpawnedCount() {
  PruneSpawned();
  return static_cast<int>(spawnedObjects.size());
}

std::vector<engine::Ref<Bot>>& Spawner::GetSpawnedObjects() {
  PruneSpawned();
  return spawnedObjects;
}

void Spawner::ReturnToPool(Bot& obj) {
  auto it = std::find_if(spawnedObjects.begin(), spawnedObjects.end(),
                         [&](const engine::Ref<Bot>& b) { return b.Raw() == &obj; });
  // The entry goes before the release, so a disable handler that reads the list no longer finds
  // this bot. A bot that was never listed is still released.
  if (it != spawnedObjects.end()) spawnedObjects.erase(it);
  PruneSpawned();
  ThePool().Release(obj.Owner());
}

void Spawner::ReturnToPoolAllBots() {
  // Releasing may run disable handlers that touch the list: work on a copy.
  auto bots = std::move(spawnedObjects);
  spawnedObjects.clear();
  // Each reference is tested at its turn, because releasing one bot may have destroyed a later
  // one.
  for (auto& b : bots)
    if (Bot* bot = b.Get()) ThePool().Release(bot->Owner());
}

std::optional<glm::vec3> Spawner::PlayerPosition() const {
  const LocomotionComponentInfo* info = player.Get();
  if (!info) return std::nullopt;
  const engine::SceneNode* model = info->ModelTransform();
  if (!model) return std::nullopt;
  return model->Position();
}

void Spawner::TakePlayerFromHub() {
  if (GameState* hub = GameState::instance.Get())
    if (hub->playerInfo) player = hub->playerInfo;
}

std::optional<glm::vec3> Spawner::DrawRayStart(const glm::vec3& playerPos) const {
  // With radii 30 and 60, a draw of (0.6, 0) lands 36 from the player and passes, while (0.3, 0)
  // lands at 18 and is refused. The second component of the draw becomes world z.
  const glm::vec2 d = engine::Random::InsideUnitCircle() * spawnMaxRadius;
  // The start is straight above the drawn point, so its horizontal distance is |d|.
  if (glm::length(d) < spawnMinRadius) return std::nullopt;
  return playerPos + glm::vec3(d.x, kRayStartHeight, d.y);
}

std::optional<Spawner::DownHit> Spawner::CastDown(const glm::vec3& from, float length) const {
  auto hit =
      engine::PhysicsWorld::Get().Raycast(from, {0.f, -1.f, 0.f}, length, raycastMask, engine::QueryTriggers::Collide);
  if (!hit) return std::nullopt;
  return DownHit{hit->point, hit->layer};
}

std::optional<glm::vec3> Spawner::FindPositionInRing(int tries) const {
  const std::optional<glm::vec3> p = PlayerPosition();
  if (!p) return std::nullopt;
  for (int i = 0; i < tries; ++i) {
    const std::optional<glm::vec3> start = DrawRayStart(*p);
    if (!start) continue;
    // Starting 500 above the player and running 1500 down, the ray reaches ground as far as 1000
    // below the player.
    const std::optional<DownHit> hit = CastDown(*start, kRayLength);
    // A roof or water outside the allowed layers wastes the try.
    if (hit && (allowToSpawnMask & engine::Layers::Bit(hit->layer))) return hit->point;
  }
  return std::nullopt;
}

std::optional<std::string> Spawner::PickName(const std::vector<std::string>& names) {
  if (names.empty()) return std::nullopt;
  return names[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
}

Bot* Spawner::AcquireBot(const std::string& name, const glm::vec3& position) {
  // An unknown template is reported once by the pool and gives nothing.
  engine::SceneObject* object = ThePool().Acquire(name, position);
  if (!object) return nullptr;
  Bot* bot = object->FindComponent<Bot>();
  if (!bot) {
    engine::Log::Warning("Spawner '{}': template '{}' has no Bot; it went back to the pool", Owner().Name(), name);
    ThePool().Release(*object);
    return nullptr;
  }
  return bot;
}

void Spawner::PlaceAt(engine::SceneObject& object, const glm::vec3& position) {
  object.Node().SetPosition(position);
  // Node and agent are moved together so that both agree on where the object stands.
  if (auto* agent = object.FindComponent<engine::NavAgent>()) agent->Warp(position);
}

Bot* Spawner::SpawnAt(const std::string& name, const glm::vec3& position) {
  // Asked before the pool is touched, so no bot is enabled only to be handed straight back.
  if (AreaVisits::PlayerAway(engine::Runtime::Current())) return nullptr;
  Bot* acquired = AcquireBot(name, position);
  if (!acquired) return nullptr;
  // The veto comes before listing and before Spawned, so listeners never hear of a refused bot.
  if (RefuseAt(*acquired, position)) {
    ThePool().Release(acquired->Owner());
    return nullptr;
  }
  // The bot was enabled on acquisition: an animal's level and health are set by now.
  engine::Ref<Bot> bot(acquired);
  // Listed before the event, so a listener that reads the list finds the bot. Its spawner field is
  // set only after the listeners have returned.
  spawnedObjects.push_back(bot);
  NewBotSpawned(*acquired);
  // A listener may have done away with it.
  if (!bot) return nullptr;
  PlaceAt(bot->Owner(), position);
  bot->spawner = SelfRef<Spawner>();
  return bot.Get();
}

// Distances are compared squared and include height: with a radius of 80 the bound is 6400, and a
// bot offset by (60, 0, 60) gives 7200 and is recalled.
void Spawner::RecallFirstStray(float radiusSquare) {
  const std::optional<glm::vec3> p = PlayerPosition();
  if (!p) return;
  PruneSpawned();
  if (AreaVisits::PlayerAway(engine::Runtime::Current())) {
    // Gathered into a separate list first, because ReturnToPool erases from spawnedObjects and
    // would invalidate a loop running over it.
    std::vector<engine::Ref<Bot>> near;
    for (const engine::Ref<Bot>& b : spawnedObjects) {
      const glm::vec3 d = b->Node().Position() - *p;
      if (glm::dot(d, d) <= radiusSquare) near.push_back(b);
    }
    for (const engine::Ref<Bot>& b : near)
      if (Bot* bot = b.Get()) ReturnToPool(*bot);
  }
  for (const engine::Ref<Bot>& b : spawnedObjects) {
    Bot* bot = b.Get();
    const glm::vec3 d = bot->Node().Position() - *p;
    if (glm::dot(d, d) > radiusSquare) {
      ReturnToPool(*bot);
      // Leaving at once is required as well as being the limit of one: the erase has just
      // invalidated this loop's iterators.
      return;
    }
  }
}

}  // namespace Thornquill::Game
