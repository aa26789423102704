#include "thornquill/Game/AnimalBotPeasfulQuest.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "thornquill/Game/CharacterStats.h"
#include "thornquill/Game/GameState.h"
#include "thornquill/Game/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotPeasfulQuest::OnEnabled() {
  AnimalBotPeasful::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  RememberPlayer();
  StartRoutine(SpeedRoutine());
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

// Once a second: far from the player the animal stands still; the next Move or Pursue
// entry hands the speed to the agent.
engine::Routine AnimalBotPeasfulQuest::SpeedRoutine() {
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
engine::Routine AnimalBotPeasfulQuest::Death() {
  co_await engine::NextFrame();
  Owner().SetActive(false);
}

}  // namespace Thornquill::Game
