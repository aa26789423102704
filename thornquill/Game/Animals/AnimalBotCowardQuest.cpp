#include "thornquill/Game/Animals/AnimalBotCowardQuest.h"

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotCowardQuest::OnEnabled() {
  AnimalBotCoward::OnEnabled();
  RememberPlayer();
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotCowardQuest::OnDisabled() {
  StopAllRoutines();
}

void AnimalBotCowardQuest::RememberPlayer() {
  player.Reset();
  if (GameState* hub = GameState::instance.Get())
    if (CharacterStats* stats = hub->player.Get()) player = &stats->Owner();
}

engine::SceneNode* AnimalBotCowardQuest::PlayerNode() const {
  if (engine::SceneObject* p = player.Get()) return &p->Node();
  return nullptr;
}

engine::Routine AnimalBotCowardQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
