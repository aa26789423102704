/*
 * Adapts the coward to missions: enabling it looks up the player and starts the shared distance
 * routine, which asks PlayerNode for the player's place on each round. Disabling stops the
 * routines, and Death swaps the long wait for a next-frame exit.
 */
#include "thornquill/Game/Animals/AnimalBotCowardQuest.h"

#include "engine/core/SceneNode.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void AnimalBotCowardQuest::OnEnabled() {
  AnimalBotCoward::OnEnabled();
  RememberPlayer();
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotCowardQuest::OnDisabled() { StopAllRoutines(); }

void AnimalBotCowardQuest::RememberPlayer() {
  player.Reset();
  if (GameState* hub = GameState::instance.Get()) player = hub->player;
}

engine::SceneNode* AnimalBotCowardQuest::PlayerNode() const {
  CharacterStats* stats = player.Get();
  return stats ? stats->Position() : nullptr;
}

engine::Routine AnimalBotCowardQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
