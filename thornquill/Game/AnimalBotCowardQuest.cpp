#include "thornquill/Game/AnimalBotCowardQuest.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "thornquill/Game/CharacterStats.h"
#include "thornquill/Game/GameState.h"
#include "thornquill/Game/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotCowardQuest::OnEnabled() {
  AnimalBotCoward::OnEnabled();
  RememberPlayer();
  StartRoutine(SpeedRoutine());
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

// Once a second: far from the player the animal stands still; the next Move or Pursue
// entry hands the speed to the agent.
engine::Routine AnimalBotCowardQuest::SpeedRoutine() {
  while (Owner().ActiveInHierarchy()) {
    co_await engine::WaitSeconds(1.f);
    engine::SceneNode* p = PlayerNode();
    if (p && glm::distance(p->Position(), Node().Position()) > kFreezeDistance)
      speed = 0.f;
    else
      speed = initialSpeed;
  }
}

// A mission animal leaves no body: it is gone the frame after it dies.
engine::Routine AnimalBotCowardQuest::Death() {
  co_await engine::NextFrame();
  Owner().SetActive(false);
}

}  // namespace Thornquill::Game
