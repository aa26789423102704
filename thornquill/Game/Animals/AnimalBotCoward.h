#pragma once
// AnimalBotCoward: the coward. It never bites; once hit, it runs far away whenever its
// enemy comes within `attackRangeDist`.
#include "engine/core/Routine.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"

namespace Thornquill::Game {

class AnimalBotCoward : public AnimalBotBase {
 public:
  enum class State : int { Idle = 0, Move = 1, Death = 2, RunAway = 3, RunningAway = 4 };
  State currentState = State::Idle;
  bool currentCowardice = false;

  void EnterState(State s);

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnHurt() override { currentCowardice = true; }
  void EnterDeathState() override { EnterState(State::Death); }

 private:
  engine::Routine RunningAwayRoutine();
  engine::Routine PlaceAgent();
};

}  // namespace Thornquill::Game
