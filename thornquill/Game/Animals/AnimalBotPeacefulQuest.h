#pragma once
// AnimalBotPeacefulQuest: the peaceful animal of a mission. It stands still while the player is more than 30 units away
// and, once killed, vanishes the next frame instead of leaving a body or going to a pool.
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "thornquill/Game/Animals/AnimalBotPeaceful.h"

namespace Thornquill::Game {

class CharacterStats;

class AnimalBotPeacefulQuest : public AnimalBotPeaceful {
 public:
  // The walking speed saved when enabled.
  float initialSpeed = 0.f;
  // The player's stats; distances are taken to where they place the player (its model).
  engine::Ref<CharacterStats> player;

  static constexpr float kFreezeDistance = 30.f;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  engine::Routine Death() override;

 private:
  engine::SceneNode* PlayerNode() const;
  void RememberPlayer();
};

}  // namespace Thornquill::Game
