#pragma once
// AnimalBotFighter: the chase-and-bite state machine the aggressive and the peaceful animal
// share. A fighter wanders unless it is willing to fight and its enemy is inside the pursue
// range; then it closes in and bites whenever its bite clock allows, and stands for 1.5 s
// after each bite.
#include "engine/core/Routine.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"

namespace Thornquill::Game {

class AnimalBotFighter : public AnimalBotBase {
 public:
  enum class State : int { Idle = 0, Move = 1, Attack = 2, Death = 3, Pursue = 4, Attacking = 5 };
  State currentState = State::Idle;

  void EnterState(State s);

 protected:
  // One frame of the machine; `willing` false keeps the animal wandering.
  void FightStep(bool willing);
  void EnterDeathState() override { EnterState(State::Death); }

 private:
  engine::Routine AttackingRoutine();
};

}  // namespace Thornquill::Game
