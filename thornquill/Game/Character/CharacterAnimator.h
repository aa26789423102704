#pragma once
// CharacterAnimator: maps the few states of a character (idle, moving, attacking, dead, hit,
// in the air, swimming) onto the parameters of its model's animation state machine. The
// forward ("Speed") and turn ("Turn") values glide towards their targets over physics steps,
// and the movement code slows the character while the animation catches up.
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class AnimatorHandle;
}

namespace Thornquill::Game {

class CharacterComponentInfo;
class IInput;

class CharacterAnimator : public engine::SceneComponent {
 public:
  enum class State : int { Idle = 0, Move = 1, Attack = 2, Death = 3, Hit = 4, InAir = 5, Swim = 6 };

  static constexpr float kRunForwardValue = 2.f;
  static constexpr float kWalkForwardValue = 1.f;

  engine::Ref<CharacterComponentInfo> charInfo;
  State currentState = State::Idle;
  engine::Ref<engine::AnimatorHandle> animator;
  engine::Ref<IInput> controllable;

  CharacterAnimator();

  // Parameter ids.
  int rndId, speedId, turnId, attackingId, runningId, jumpingId, deathId, attackId, getHitId, runId, jumpId, swimId,
      swimStartId, deadId;

  // Smoothing factors per physics step (0…1).
  float turnInertia = 0.05f;
  float targetTurnVal = 0.f;
  float currentTurnVal = 0.f;
  float speedInertia = 0.05f;
  float targetSpeedVal = 0.f;
  float currentSpeedVal = 0.f;

  // Does nothing without a state machine.
  void SetState(State state);
  // Fires "Attack" alone.
  void AttackTrigger();
  // How much of the wanted speed (turn) the animation allows yet: 1 when it has caught up.
  float SpeedAnimRate() const;
  float TurnAnimRate() const;
  State CurrentState() const { return currentState; }
  float CurrentSpeedVal() const { return currentSpeedVal; }
  float CurrentTurnVal() const { return currentTurnVal; }
  IInput* Controllable();

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void SetSpeedTarget(float target);
  void SetTurnTarget(float target);
  void ResetToDefaults();
  engine::Routine Smooth(bool speed);

  engine::RoutineId speedRoutine_;
  engine::RoutineId turnRoutine_;
  engine::EventToken infoToken_;
};

}  // namespace Thornquill::Game
