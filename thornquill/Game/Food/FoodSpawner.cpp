#include "thornquill/Game/Food/FoodSpawner.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "thornquill/Game/Animals/Bot.h"

namespace Thornquill::Game {

Bot* FoodSpawner::Place(const glm::vec3& position) {
  Bot* piece = AcquireBot(foodTemplate, position);
  if (!piece) return nullptr;
  PlaceAt(piece->Owner(), position);
  piece->spawner = SelfRef<Spawner>();
  spawnedObjects.emplace_back(piece);
  return piece;
}

void FoodSpawner::ReturnToPool(Bot& obj) {
  const glm::vec3 spot = obj.Node().Position();
  // Only a piece that lies out now leaves an empty spot (a second return lays nothing more).
  const bool listed = std::any_of(spawnedObjects.begin(), spawnedObjects.end(),
                                  [&](const engine::Ref<Bot>& b) { return b.Raw() == &obj; });
  Spawner::ReturnToPool(obj);
  // A spawner that is switched off lays nothing more (its routines stop with it).
  if (listed && IsActiveAndEnabled()) StartRoutine(LayAgain(spot));
}

engine::Routine FoodSpawner::LayAgain(glm::vec3 position) {
  co_await engine::WaitSeconds(respawnTime);
  Place(position);
}

}  // namespace Thornquill::Game
