/*
 * Adds mission behaviour to the peaceful animal: it starts at speed 0, and the shared routine then
 * sets its speed by the distance to the player.
 */
#include "thornquill/Game/Animals/AnimalBotPeacefulQuest.h"

#include "engine/core/SceneNode.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void AnimalBotPeacefulQuest::OnEnabled() {
  AnimalBotPeaceful::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  RememberPlayer();
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotPeacefulQuest::OnDisabled() {
  // Restored because OnEnabled saves `speed` again: after 3.5 was saved and replaced by 0, the
  // next enabling would otherwise save 0 and the animal would never walk.
  speed = initialSpeed;
  StopAllRoutines();
}

void AnimalBotPeacefulQuest::RememberPlayer() {
  player.Reset();
  if (GameState* hub = GameState::instance.Get()) player = hub->player;
}

engine::SceneNode* AnimalBotPeacefulQuest::PlayerNode() const {
  CharacterStats* stats = player.Get();
  return stats ? stats->Position() : nullptr;
}

engine::Routine AnimalBotPeacefulQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
