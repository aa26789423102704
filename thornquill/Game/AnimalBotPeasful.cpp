/*
 * Drives an animal that wanders until hurt and then fights: while it lives, OnFrame chooses a
 * state from enemy, range and currentAgressiveness, and EnterState acts on it at once. Move and
 * Pursue are entered again on each frame that calls for them, whereas Attacking holds back new
 * bites until its routine returns to Idle.
 */
#include "thornquill/Game/AnimalBotPeasful.h"

#include "engine/core/Time.h"
#include "thornquill/Game/EatableBot.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {

void AnimalBotPeasful::OnEnabled() {
  ApplyLevel();
  // The peaceful animal starts at its full levelled health.
  SetMaxHealth(maxHealthWithLevel);
  SetCurrHealth(MaxHealth());
  enemy.Reset();
  currentAgressiveness = false;
}

void AnimalBotPeasful::OnFirstFrame() {
  FirstFrameSetup(false, &EatableBot::peBot);
  currentState = State::Idle;
}

void AnimalBotPeasful::OnFrame() {
  if (currHealth <= 0.f) return;
  if (!enemy || !InRange(pursueRangeSqrDist) || !currentAgressiveness) {
    EnterState(State::Move);
    return;
  }
  if (currentState == State::Attacking) return;
  if (!InRange(attackRangeSqrDist)) {
    EnterState(State::Pursue);
    return;
  }
  if (Utils::Timer* t = timerAttack.Get(); t && t->Ready()) {
    t->Reset();
    EnterState(State::Attack);
  }
}

void AnimalBotPeasful::EnterState(State s) {
  currentState = s;
  switch (s) {
    case State::Idle: DoIdle(); break;
    case State::Move: DoMove(20.f); break;
    case State::Pursue: DoPursue(); break;
    case State::Attack:
      DoBite();
      // Moving on inside the same call means the next frame finds Attacking, not Attack, so the
      // animal stands instead of pursuing.
      EnterState(State::Attacking);
      break;
    case State::Attacking: StartRoutine(AttackingRoutine()); break;
    case State::Death: DoDeath(false); break;
  }
}

engine::Routine AnimalBotPeasful::AttackingRoutine() {
  co_await engine::WaitSeconds(1.5f);
  EnterState(State::Idle);
}

}  // namespace Thornquill::Game
