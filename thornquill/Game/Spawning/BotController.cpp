/*
 * Runs two endless routines while the spawner is enabled, one trying to add a bot and one
 * recalling a stray, both once per spawnTime. It also keeps itself listed in the hub's
 * botControllers: registration is tried on creation and again on the first frame, and undone on
 * destruction.
 */
#include "thornquill/Game/Spawning/BotController.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Time.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Animals/AnimalBot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Game {

void BotController::OnCreate() {
  Spawner::OnCreate();
  // Worked out once, so a later change of spawnDestroyRadius does not reach the recall; 50 becomes
  // 2500.
  spawnDestroyRadiusSquare = spawnDestroyRadius * spawnDestroyRadius;
  RegisterWithHub();
}

void BotController::OnEnabled() {
  // Right after creation, and again whenever the spawner is switched back on (disabling
  // stopped both routines).
  StartRoutine(SpawnRoutine());
  StartRoutine(RecallRoutine());
}

void BotController::OnFirstFrame() {
  TakePlayerFromHub();
  // The hub may have been created after this spawner.
  RegisterWithHub();
}

void BotController::OnDestroyed() { UnregisterFromHub(); }

void BotController::RegisterWithHub() {
  GameState* hub = GameState::instance.Get();
  if (!hub) return;
  auto& list = hub->botControllers;
  // Checked first because OnCreate and OnFirstFrame both register.
  if (std::none_of(list.begin(), list.end(), [this](const engine::Ref<BotController>& b) { return b.Raw() == this; }))
    list.emplace_back(this);
}

void BotController::UnregisterFromHub() {
  GameState* hub = GameState::instance.Get();
  if (!hub) return;
  std::erase_if(hub->botControllers, [this](const engine::Ref<BotController>& b) { return b.Raw() == this || !b; });
}

engine::Routine BotController::SpawnRoutine() {
  // Read once per start: a new spawnTime counts after the next enabling, whereas maxObjectCount is
  // read each round, so setting it to 0 pauses spawning without a restart.
  const float interval = spawnTime;
  for (;;) {
    co_await engine::WaitSeconds(interval);
    if (SpawnedCount() >= maxObjectCount) continue;
    if (PlayerLevel() < minPlayerLevel) continue;
    if (const std::optional<std::string> name = PickName(botNames)) Spawn(*name);
  }
}

engine::Routine BotController::RecallRoutine() {
  const float interval = spawnTime;
  for (;;) {
    co_await engine::WaitSeconds(interval);
    RecallFirstStray(spawnDestroyRadiusSquare);
  }
}

void BotController::Spawn(const std::string& name) {
  const std::optional<glm::vec3> position = FindPositionForSpawn();
  if (!position) return;
  SpawnAt(name, *position);
}

int BotController::PlayerLevel() {
  if (auto* data = Data::GameData::Instance(); data && data->skillData)
    if (auto p = data->skillData->GetPlayerStats()) return p->Level();
  return 1;
}

bool BotController::RefuseAt(const Bot& bot, const glm::vec3& position) const {
  // Animals alone are refused, and that only within quietSeconds of the scene's load and closer
  // than quietRadius to a quiet point. Height is ignored: 3 along x and 4 along z is a distance of
  // 5.
  if (engine::Time::TimeSinceSceneLoad() >= quietSeconds) return false;
  if (!dynamic_cast<const AnimalBot*>(&bot)) return false;
  return std::any_of(quietPoints.begin(), quietPoints.end(), [&](const glm::vec3& q) {
    return glm::length(glm::vec2(position.x - q.x, position.z - q.z)) < quietRadius;
  });
}

std::optional<glm::vec3> BotController::FindPositionForSpawn() { return FindPositionInRing(iterationsForFindPosition); }

}  // namespace Thornquill::Game
