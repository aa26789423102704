#include "thornquill/Game/Animals/AnimalBotPeacefulQuest.h"

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotPeacefulQuest::OnEnabled() {
  AnimalBotPeaceful::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  RememberPlayer();
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotPeacefulQuest::OnDisabled() {
  speed = initialSpeed;
  StopAllRoutines();
}

void AnimalBotPeacefulQuest::RememberPlayer() {
  player.Reset();
  if (GameState* hub = GameState::instance.Get())
    if (CharacterStats* stats = hub->player.Get()) player = &stats->Owner();
}

engine::SceneNode* AnimalBotPeacefulQuest::PlayerNode() const {
  if (engine::SceneObject* p = player.Get()) return &p->Node();
  return nullptr;
}

engine::Routine AnimalBotPeacefulQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
