#include "thornquill/Game/AnimalBotQuest.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "thornquill/Game/CharacterStats.h"
#include "thornquill/Game/GameState.h"
#include "thornquill/Game/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void AnimalBotQuest::OnEnabled() {
  AnimalBot::OnEnabled();
  initialSpeed = speed;
  speed = 0.f;
  if (GameState* hub = GameState::instance.Get()) playerInfo = hub->playerInfo;
  StartRoutine(SpeedRoutine());
}

void AnimalBotQuest::OnDisabled() {
  speed = initialSpeed;
  StopAllRoutines();
}

engine::SceneNode* AnimalBotQuest::PlayerNode() const {
  if (LocomotionComponentInfo* info = playerInfo.Get()) return info->ModelTransform();
  return nullptr;
}

// Once a second: far from the player the animal stands still; the next Move or Pursue
// entry hands the speed to the agent.
engine::Routine AnimalBotQuest::SpeedRoutine() {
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
engine::Routine AnimalBotQuest::Death() {
  co_await engine::NextFrame();
  Owner().SetActive(false);
}

}  // namespace Thornquill::Game
