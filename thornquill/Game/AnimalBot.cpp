/*
 * Runs the animal as a state machine: each frame weighs health, enemy and distance, and EnterState
 * records the chosen state and starts its action.
 */
#include "thornquill/Game/AnimalBot.h"

#include "engine/core/Time.h"
#include "thornquill/Game/EatableBot.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {

void AnimalBot::OnEnabled() {
  ApplyLevel();
  // A fresh life starts from the base health, below the levelled maximum.
  SetCurrHealth(health);
  enemy.Reset();
}

void AnimalBot::OnFirstFrame() {
  FirstFrameSetup(true, &EatableBot::anBot);
  currentState = State::Idle;
}

void AnimalBot::OnFrame() {
  if (currHealth <= 0.f) return;
  if (!enemy || !InRange(pursueRangeSqrDist)) {
    EnterState(State::Move);
    return;
  }
  // Holds back pursuit and new bites during the pause after a bite. The range test above comes
  // first, so losing the enemy still leads to Move.
  if (currentState == State::Attacking) return;
  if (!InRange(attackRangeSqrDist)) {
    EnterState(State::Pursue);
    return;
  }
  // Without a timer there is no bite; resetting it here starts the next wait with the bite.
  if (Utils::Timer* t = timerAttack.Get(); t && t->Ready()) {
    t->Reset();
    EnterState(State::Attack);
  }
}

void AnimalBot::EnterState(State s) {
  currentState = s;
  switch (s) {
    case State::Idle: DoIdle(); break;
    case State::Move: DoMove(20.f); break;
    case State::Pursue: DoPursue(); break;
    case State::Attack:
      DoBite();
      EnterState(State::Attacking);
      break;
    case State::Attacking: StartRoutine(AttackingRoutine()); break;
    case State::Death: DoDeath(false); break;
  }
}

engine::Routine AnimalBot::AttackingRoutine() {
  co_await engine::WaitSeconds(1.5f);
  // Leaving Attacking lets OnFrame choose again.
  EnterState(State::Idle);
}

}  // namespace Thornquill::Game
