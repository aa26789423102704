/*
 * Puts the animal's speed at zero whenever it is enabled, keeping the real one in initialSpeed for
 * the distance routine to use, and looks the player up through the game state.
 */
#include "thornquill/Game/Animals/AnimalBotQuest.h"

#include "engine/core/SceneNode.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void AnimalBotQuest::OnEnabled() {
  AnimalBot::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  player.Reset();
  if (GameState* hub = GameState::instance.Get()) player = hub->player;
  StartRoutine(FreezeWhileFarFromPlayer([this] { return PlayerNode(); }, kFreezeDistance, &initialSpeed));
}

void AnimalBotQuest::OnDisabled() {
  // Without this the next OnEnabled could save zero as the initial speed.
  speed = initialSpeed;
  StopAllRoutines();
}

engine::SceneNode* AnimalBotQuest::PlayerNode() const {
  CharacterStats* stats = player.Get();
  return stats ? stats->Position() : nullptr;
}

engine::Routine AnimalBotQuest::Death() { return VanishNextFrame(); }

}  // namespace Thornquill::Game
