#include "thornquill/Game/Animals/AnimalBotPeacefulQuest.h"

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotPeasfulQuest::OnEnabled() {
  AnimalBotPeasful::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  RememberPlayer();
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotPeasfulQuest::OnDisabled() {
  speed = initialSpeed;
  StopAllRoutines();
}

void AnimalBotPeasfulQuest::RememberPlayer() {
  player.Reset();
  if (GameState* hub = GameState::instance.Get())
    if (CharacterStats* stats = hub->player.Get()) player = &stats->Owner();
}

engine::SceneNode* AnimalBotPeasfulQuest::PlayerNode() const {
  if (engine::SceneObject* p = player.Get()) return &p->Node();
  return nullptr;
}

engine::Routine AnimalBotPeasfulQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
