/*
 * Turns a character state into parameters of the model's state machine and moves two floats, speed
 * and turn, towards their targets. SetState writes flags and triggers and sets the targets; one
 * routine per float then advances the value and passes it to the animator. The animator comes from
 * the adapter in charInfo and is fetched again when the adapter reports a new model.
 */
#include "thornquill/Game/Character/CharacterAnimator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Player/IInput.h"

namespace Thornquill::Game {

namespace {
// Full rate within 0.05 of the target, otherwise one minus the distance: 0.4 on the way to 1 gives
// 0.4, and a distance of 1 or more gives 0. Smooth stops within 0.02, so the small rest it leaves
// still counts as caught up.
float AnimRate(float current, float target) {
  const float d = std::fabs(current - target);
  if (d < 0.05f) return 1.f;
  return std::clamp(1.f - d, 0.f, 1.f);
}
}  // namespace

CharacterAnimator::CharacterAnimator()
    : rndId(engine::AnimatorHandle::Id("Rnd")),
      speedId(engine::AnimatorHandle::Id("Speed")),
      turnId(engine::AnimatorHandle::Id("Turn")),
      attackingId(engine::AnimatorHandle::Id("Attacking")),
      runningId(engine::AnimatorHandle::Id("Running")),
      jumpingId(engine::AnimatorHandle::Id("Jumping")),
      deathId(engine::AnimatorHandle::Id("Death")),
      attackId(engine::AnimatorHandle::Id("Attack")),
      getHitId(engine::AnimatorHandle::Id("GetHit")),
      runId(engine::AnimatorHandle::Id("Run")),
      jumpId(engine::AnimatorHandle::Id("Jump")),
      swimId(engine::AnimatorHandle::Id("Swim")),
      swimStartId(engine::AnimatorHandle::Id("SwimStart")),
      deadId(engine::AnimatorHandle::Id("Dead")) {}

IInput* CharacterAnimator::Controllable() {
  // A failed search is repeated on the next call, so an input that appears later is still found.
  if (!controllable) controllable = FindComponentInParents<IInput>();
  return controllable.Get();
}

void CharacterAnimator::OnFirstFrame() {
  Controllable();
  if (charInfo) {
    animator = charInfo->animator;
    // An exchange destroys the old model together with its animator, so the reference is taken
    // anew from the adapter. The callback captures this and must be unsubscribed in OnDestroyed.
    infoToken_ = charInfo->InfoChanged.Subscribe([this] {
      if (charInfo) animator = charInfo->animator;
    });
  }
  if (animator) animator->SetBool(deathId, false);
}

void CharacterAnimator::OnDestroyed() {
  if (charInfo) charInfo->InfoChanged.Unsubscribe(infoToken_);
  StopRoutine(speedRoutine_);
  StopRoutine(turnRoutine_);
}

float CharacterAnimator::SpeedAnimRate() const { return AnimRate(currentSpeedVal, targetSpeedVal); }
float CharacterAnimator::TurnAnimRate() const { return AnimRate(currentTurnVal, targetTurnVal); }

// Covers a fixed share of the remaining distance per physics step: with inertia 0.05 and a target
// of 1, the value goes 0, 0.05, 0.0975. It ends within 0.02 of the target without snapping to it.
engine::Routine CharacterAnimator::Smooth(bool speed) {
  for (;;) {
    float& current = speed ? currentSpeedVal : currentTurnVal;
    const float target = speed ? targetSpeedVal : targetTurnVal;
    if (std::fabs(current - target) <= 0.02f) co_return;
    const float inertia = speed ? speedInertia : turnInertia;
    current += (target - current) * std::clamp(inertia, 0.f, 1.f);
    // The value advances even without an animator, so the rates keep working.
    if (engine::AnimatorHandle* a = animator.Get()) a->SetFloat(speed ? speedId : turnId, current);
    co_await engine::NextPhysicsStep();
  }
}

void CharacterAnimator::SetSpeedTarget(float target) {
  targetSpeedVal = target;
  // The old routine has to end first, or two of them would step the same value. While the
  // component is inactive the target is stored but nothing moves towards it.
  StopRoutine(speedRoutine_);
  if (IsActiveAndEnabled()) speedRoutine_ = StartRoutine(Smooth(true));
}

void CharacterAnimator::SetTurnTarget(float target) {
  targetTurnVal = target;
  StopRoutine(turnRoutine_);
  if (IsActiveAndEnabled()) turnRoutine_ = StartRoutine(Smooth(false));
}

// Needs a valid animator; SetState checks that before calling.
void CharacterAnimator::ResetToDefaults() {
  engine::AnimatorHandle& a = *animator;
  a.SetBool(swimId, false);
  SetSpeedTarget(0.f);
  SetTurnTarget(0.f);
  a.SetBool(attackingId, false);
  a.SetBool(runningId, false);
  a.SetBool(jumpingId, false);
}

void CharacterAnimator::AttackTrigger() {
  if (engine::AnimatorHandle* a = animator.Get()) a->FireTrigger(attackId);
}

// Input is read once per call, so in Move the targets follow the player only as often as this is
// called. A repeated state is not skipped.
void CharacterAnimator::SetState(State state) {
  // The adapter may have found its model after our first frame.
  if (!animator && charInfo) animator = charInfo->animator;
  // Leaves currentState as it was, since the model never received the new state.
  if (!animator) return;
  engine::AnimatorHandle& a = *animator;
  IInput* input = Controllable();
  switch (state) {
    case State::Idle:
      a.SetInt(rndId, engine::Random::RangeInclusive(0, 4));
      ResetToDefaults();
      break;
    case State::Move:
      a.SetBool(swimId, false);
      SetSpeedTarget(input ? input->Vertical() : 0.f);
      SetTurnTarget(input ? input->Horizontal() : 0.f);
      a.SetBool(attackingId, false);
      // The flag still holds the previous state here, so the trigger fires on entering the run and
      // not on repeated calls. Setting the flag first would suppress it.
      if (!a.GetBool(runningId)) a.FireTrigger(runId);
      a.SetBool(runningId, true);
      a.SetBool(jumpingId, false);
      break;
    case State::Attack:
      a.SetBool(swimId, false);
      // Picks 0, 1 or 2 before the trigger fires, so the state machine finds the new number when
      // it reacts.
      a.SetInt(rndId, engine::Random::RangeInclusive(0, 2));
      SetSpeedTarget(0.f);
      SetTurnTarget(0.f);
      a.SetBool(runningId, false);
      a.SetBool(jumpingId, false);
      a.FireTrigger(attackId);
      a.SetBool(attackingId, true);
      break;
    case State::Death:
      ResetToDefaults();
      // Set after the reset, which does not touch this flag; no other state clears it.
      a.SetBool(deathId, true);
      a.SetBool(runningId, false);
      a.SetBool(jumpingId, false);
      a.SetBool(attackingId, false);
      break;
    case State::Hit:
      ResetToDefaults();
      a.FireTrigger(getHitId);
      break;
    case State::InAir:
      a.SetInt(rndId, engine::Random::RangeInclusive(0, 4));
      // The speed target is left alone, so the forward value carries on through the jump.
      SetTurnTarget(0.f);
      a.SetBool(attackingId, false);
      a.SetBool(runningId, false);
      a.FireTrigger(jumpId);
      if (!a.GetBool(jumpingId)) a.FireTrigger(jumpId);
      a.SetBool(jumpingId, true);
      break;
    case State::Swim:
      SetSpeedTarget(0.f);
      SetTurnTarget(0.f);
      a.SetBool(attackingId, false);
      a.SetBool(runningId, false);
      a.SetBool(jumpingId, false);
      if (!a.GetBool(swimId)) a.FireTrigger(swimStartId);
      a.SetBool(swimId, true);
      break;
  }
  currentState = state;
}

}  // namespace Thornquill::Game
