/*
 * Runs an animal that flees instead of fighting. OnFrame keeps it wandering until it has been hit
 * and its enemy is within attack range, then RunAway sets a far goal at triple speed and passes
 * straight on to RunningAway, whose routine ends the flight after five seconds.
 */
#include "thornquill/Game/Animals/AnimalBotCoward.h"

#include <glm/geometric.hpp>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "thornquill/Game/Animals/EatableBot.h"

namespace Thornquill::Game {

void AnimalBotCoward::OnEnabled() {
  ApplyLevel();
  SetCurrHealth(health);
  enemy.Reset();
  currentCowardice = false;
  StartRoutine(PlaceAgent());
}

void AnimalBotCoward::OnFirstFrame() {
  FirstFrameSetup(false, &EatableBot::cowBot);
  currentState = State::Idle;
}

void AnimalBotCoward::OnFrame() {
  if (currHealth <= 0.f) return;
  if (!enemy || !InRange(attackRangeSqrDist) || !currentCowardice) {
    EnterState(State::Move);
    return;
  }
  // Without this test a new goal and another five-second routine would start on each frame of the
  // flight.
  if (currentState != State::RunningAway) EnterState(State::RunAway);
}

void AnimalBotCoward::EnterState(State s) {
  currentState = s;
  switch (s) {
    case State::Idle:
      DoIdle();
      break;
    case State::Move:
      DoMove(30.f);
      break;
    case State::RunAway:
      if (engine::NavAgent* a = agent.Get()) {
        if (AgentReady()) a->SetStopped(false);
        a->SetSpeed(speed * 3.f);
        if (auto* an = animator.Get()) an->SetFloat(animSpeed, glm::length(a->Velocity()));
        if (AgentReady()) a->SetDestination(FindNewDestination(100.f));
      }
      // RunAway is left within the same call, so its goal is chosen once per flight.
      EnterState(State::RunningAway);
      break;
    case State::RunningAway:
      StartRoutine(RunningAwayRoutine());
      break;
    case State::Death:
      DoDeath(true);
      break;
  }
}

engine::Routine AnimalBotCoward::RunningAwayRoutine() {
  co_await engine::WaitSeconds(5.f);
  EnterState(State::Idle);
}

// A pooled animal may be placed off the surface; put its agent back on the nearest point.
engine::Routine AnimalBotCoward::PlaceAgent() {
  co_await engine::NextFrame();
  // FirstFrameSetup fills `agent`, so the direct lookup covers a first life in which it is still
  // empty.
  engine::NavAgent* a = agent ? agent.Get() : Owner().FindComponent<engine::NavAgent>();
  if (!a) co_return;
  a->SetUpdatePosition(true);
  if (!a->IsOnNavMesh())
    if (auto p = engine::NavMesh::Get().SamplePosition(Node().Position(), 30.f)) a->Warp(*p);
}

}  // namespace Thornquill::Game
