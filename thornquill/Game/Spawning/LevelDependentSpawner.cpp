/*
 * Offers a mate candidate around the player by turning family and level events into a spawn list,
 * and runs two timed loops over that list. The event handlers end in ChangeBots, which rewrites
 * botNames and maxObjectCount and spawns nothing itself; the spawn loop reads both values at its
 * next tick. Begin starts the loops, subscribes and then calls ChangeBots once, so the list is
 * right even if no event ever comes. Disabling drops the subscriptions, and enabling again goes
 * back through Begin.
 */
#include "thornquill/Game/Spawning/LevelDependentSpawner.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Animals/Bot.h"

namespace Thornquill::Game {

void LevelDependentSpawner::OnCreate() {
  Spawner::OnCreate();
  spawnDestroyRadiusSquare = spawnDestroyRadius * spawnDestroyRadius;
}

void LevelDependentSpawner::OnFirstFrame() {
  TakePlayerFromHub();
  if (Data::GameData* data = Data::GameData::Instance(); data && data->skillData) skillData = data->skillData;
  // Set only once the player and skill data have been looked up, so an enable that comes before
  // the first frame starts nothing.
  begun_ = true;
  Begin();
}

void LevelDependentSpawner::OnEnabled() {
  // Switched back on after its first frame: listen and run again.
  if (begun_) Begin();
}

void LevelDependentSpawner::OnDisabled() { Unsubscribe(); }

void LevelDependentSpawner::Begin() {
  StartRoutine(SpawnRoutine());
  StartRoutine(RecallRoutine());
  Subscribe();
  ChangeBots();
}

void LevelDependentSpawner::Subscribe() {
  // Dropping earlier subscriptions first keeps a repeated call from leaving two handlers on the
  // same list.
  Unsubscribe();
  if (!skillData) return;
  subscribedData_ = skillData;
  addedToken_ = skillData->characters.Added.Subscribe([this] { ChangeBots(); });
  removedToken_ = skillData->characters.Removed.Subscribe([this] { ChangeBots(); });
  subscribedPlayer_ = skillData->GetPlayerStats();
  if (subscribedPlayer_)
    levelToken_ = subscribedPlayer_->LevelChanged.Subscribe([this](int l) { RedirectChangeBots(l); });
}

void LevelDependentSpawner::Unsubscribe() {
  if (subscribedData_) {
    subscribedData_->characters.Added.Unsubscribe(addedToken_);
    subscribedData_->characters.Removed.Unsubscribe(removedToken_);
    subscribedData_ = nullptr;
  }
  if (subscribedPlayer_) {
    subscribedPlayer_->LevelChanged.Unsubscribe(levelToken_);
    subscribedPlayer_.reset();
  }
}

void LevelDependentSpawner::ChangeBots() {
  const auto playerStats = skillData ? skillData->GetPlayerStats() : nullptr;
  if (skillData && skillData->HasNoCosort() && playerStats && playerStats->Level() > 0) {
    botNames = {consortName};
    maxObjectCount = 1;
  } else {
    botNames.clear();
    // With a limit of 0 the spawn loop skips its tick even when nothing is out, since 0 >= 0
    // holds.
    maxObjectCount = 0;
  }
}

void LevelDependentSpawner::RedirectChangeBots(int /*level*/) { ChangeBots(); }

engine::Routine LevelDependentSpawner::SpawnRoutine() {
  const float interval = spawnTime;
  for (;;) {
    // The wait comes first, so no candidate appears sooner than one interval after the loop
    // starts.
    co_await engine::WaitSeconds(interval);
    if (SpawnedCount() >= maxObjectCount) continue;
    if (const std::optional<std::string> name = PickName(botNames)) Spawn(*name);
  }
}

engine::Routine LevelDependentSpawner::RecallRoutine() {
  const float interval = spawnTime;
  for (;;) {
    co_await engine::WaitSeconds(interval);
    RecallFirstStray(spawnDestroyRadiusSquare);
  }
}

void LevelDependentSpawner::Spawn(const std::string& name) {
  const std::optional<glm::vec3> position = FindPositionForSpawn();
  if (!position) return;
  SpawnAt(name, *position);
}

// Unlike SpawnAt, this path checks neither PlayerAway, RefuseAt nor maxObjectCount, so the
// caller's position stands.
Bot* LevelDependentSpawner::Place(const glm::vec3& position, const std::string& name, bool list) {
  Bot* bot = AcquireBot(name, position);
  if (!bot) return nullptr;
  if (list) spawnedObjects.emplace_back(bot);
  PlaceAt(bot->Owner(), position);
  bot->spawner = SelfRef<Spawner>();
  return bot;
}

engine::SceneObject* LevelDependentSpawner::Spawn(const glm::vec3& position, const std::string& name) {
  Bot* bot = Place(position, name, true);
  return bot ? &bot->Owner() : nullptr;
}

engine::SceneObject* LevelDependentSpawner::SpawnBaby(const glm::vec3& position, const std::string& name) {
  Bot* bot = Place(position, name, false);
  return bot ? &bot->Owner() : nullptr;
}

void LevelDependentSpawner::RemoveFromSpawner(Bot& obj) {
  // The same pass also sweeps out references whose bot no longer exists.
  std::erase_if(spawnedObjects, [&](const engine::Ref<Bot>& b) { return b.Raw() == &obj || !b; });
}

}  // namespace Thornquill::Game
