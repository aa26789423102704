/*
 * Turns range, willingness and the bite timer into one state per frame. FightStep decides and
 * EnterState acts, with Attack passing at once to Attacking, whose routine later returns to Idle.
 */
#include "thornquill/Game/Animals/AnimalBotFighter.h"

#include "engine/core/Time.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {

void AnimalBotFighter::FightStep(bool willing) {
  if (currHealth <= 0.f) return;
  if (!enemy || !InRange(pursueRangeSqrDist) || !willing) {
    EnterState(State::Move);
    return;
  }
  if (currentState == State::Attacking) return;
  if (!InRange(attackRangeSqrDist)) {
    EnterState(State::Pursue);
    return;
  }
  // The cooldown of 2 s outlasts the 1.5 s stand, so an animal still in range waits about another
  // half second before biting again.
  if (Utils::Timer* t = timerAttack.Get(); t && t->Ready()) {
    t->Reset();
    EnterState(State::Attack);
  }
}

void AnimalBotFighter::EnterState(State s) {
  currentState = s;
  switch (s) {
    case State::Idle:
      DoIdle();
      break;
    case State::Move:
      DoMove(20.f);
      break;
    case State::Pursue:
      DoPursue();
      break;
    case State::Attack:
      DoBite();
      EnterState(State::Attacking);
      break;
    case State::Attacking:
      StartRoutine(AttackingRoutine());
      break;
    case State::Death:
      DoDeath(false);
      break;
  }
}

engine::Routine AnimalBotFighter::AttackingRoutine() {
  co_await engine::WaitSeconds(1.5f);
  EnterState(State::Idle);
}

}  // namespace Thornquill::Game
