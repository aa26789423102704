#pragma once
// AnimalBot: the aggressive animal. It wanders, chases its enemy (at first the player) once
// it comes near and bites it, at most once every two seconds.
#include "engine/core/Routine.h"
#include "thornquill/Game/AnimalBotBase.h"

namespace Thornquill::Game {

class AnimalBot : public AnimalBotBase {
 public:
  enum class State : int { Idle = 0, Move = 1, Attack = 2, Death = 3, Pursue = 4, Attacking = 5 };
  State currentState = State::Idle;

  void EnterState(State s);

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void EnterDeathState() override { EnterState(State::Death); }

 private:
  engine::Routine AttackingRoutine();
};

}  // namespace Thornquill::Game
