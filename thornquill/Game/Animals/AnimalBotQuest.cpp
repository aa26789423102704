#include "thornquill/Game/Animals/AnimalBotQuest.h"

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotQuest::OnEnabled() {
  AnimalBot::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  if (GameState* hub = GameState::instance.Get()) playerInfo = hub->playerInfo;
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotQuest::OnDisabled() {
  speed = initialSpeed;
  StopAllRoutines();
}

engine::SceneNode* AnimalBotQuest::PlayerNode() const {
  if (LocomotionComponentInfo* info = playerInfo.Get()) return info->ModelTransform();
  return nullptr;
}

engine::Routine AnimalBotQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
