#pragma once
// AnimalBotPeasful: the peaceful animal. It wanders until something hits it; from then on,
// until it is disabled, it chases and bites like the aggressive one.
#include "engine/core/Routine.h"
#include "thornquill/Game/AnimalBotBase.h"

namespace Thornquill::Game {

class AnimalBotPeasful : public AnimalBotBase {
 public:
  enum class State : int { Idle = 0, Move = 1, Attack = 2, Death = 3, Pursue = 4, Attacking = 5 };
  State currentState = State::Idle;
  bool currentAgressiveness = false;

  void EnterState(State s);

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnHurt() override { currentAgressiveness = true; }
  void EnterDeathState() override { EnterState(State::Death); }

 private:
  engine::Routine AttackingRoutine();
};

}  // namespace Thornquill::Game
