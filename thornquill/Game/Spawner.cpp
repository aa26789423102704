/*
 * Hands bots back to the object pool, one at a time or all at once, and keeps spawnedObjects in
 * step.
 */
#include "thornquill/Game/Spawner.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Bot.h"

namespace Thornquill::Game {

engine::Pool& Spawner::ThePool() {
  if (!pool) pool = &engine::Pool::Get();
  return *pool;
}

void Spawner::ReturnInPull(Bot& obj) {
  auto it = std::find_if(spawnedObjects.begin(), spawnedObjects.end(),
                         [&](const engine::Ref<Bot>& b) { return b.Raw() == &obj; });
  if (it != spawnedObjects.end()) spawnedObjects.erase(it);
  ThePool().Release(obj.Owner());
}

void Spawner::ReturnInPullAllBots() {
  // Releasing may run disable handlers that touch the list: work on a copy.
  auto bots = std::move(spawnedObjects);
  // A moved-from vector has no promised content, so it is cleared before the first release can
  // reach it.
  spawnedObjects.clear();
  for (auto& b : bots)
    if (Bot* bot = b.Get()) ThePool().Release(bot->Owner());
}

}  // namespace Thornquill::Game
