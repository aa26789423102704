/*
 * Drives a walker as a small state machine. Move picks a state from the remembered enemy, the
 * coward flag and the distance, and EnterState stores it and runs its action at once. GetHit only
 * records the attacker, so the reaction comes with a later Move. A brave person goes from Attack
 * straight to Attacking, and a routine brings it back to Idle after 1.5 seconds; a second routine
 * ends a chase by clearing enemy, which lets Move send the walker back to its path.
 */
#include "thornquill/Game/Paths/Human.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Random.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/nav/NavAgent.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Interface/HitFlash.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {

void Human::OnFirstFrame() {
  agent = Owner().FindComponent<engine::NavAgent>();
  if (engine::NavAgent* a = agent.Get()) a->SetSpeed(speed);
  animator = Owner().FindComponent<engine::AnimatorHandle>();
  auto* timer = Owner().FindComponent<Utils::Timer>();
  // Every person needs its hit clock; one left out of the template is added here.
  if (!timer) timer = &Owner().AddComponent<Utils::Timer>();
  timerAttack = timer;
  animSpeed = engine::AnimatorHandle::Id("Speed");
  animAttack = engine::AnimatorHandle::Id("Attack");
  animRandAttack = engine::AnimatorHandle::Id("RandAttack");
  currentState = State::Idle;
  // Squared once here so that InRange needs no square root: ranges of 2 and 10 become 4 and 100.
  // Changing the distances afterwards has no effect on these.
  attackRangeSqrDist = attackRangeDist * attackRangeDist;
  pursueRangeSqrDist = pursueRangeDist * pursueRangeDist;
  timer->SetCooldown(kHitCooldown);
  initialSpeed = speed;
}

void Human::OnEnabled() {
  direction = engine::Random::Value() > 0.5f ? MoveDirection::Forward : MoveDirection::Opposite;
  enemy.Reset();
  runAwayMessageShown = false;
  // OnDisabled stops the give-up routine before it can clear this flag; left true, the next chase
  // would get no clock.
  pursueRoutineStarted = false;
  currHealth = health;
}

// Checked before the agent is stopped, resumed, given a destination or asked its remaining
// distance; setting its speed goes without it.
bool Human::AgentReady() const {
  engine::NavAgent* a = agent.Get();
  return a && a->IsActiveAndEnabled() && a->IsOnNavMesh();
}

// Also false without an enemy or its node, which makes FleeStep forget such an enemy. The limit
// itself is outside: at exactly 2 units, 4 < 4 fails.
bool Human::InRange(float sqrRange) const {
  IDamageable* e = enemy.Get();
  if (!e) return false;
  engine::SceneNode* n = e->Position();
  if (!n) return false;
  const glm::vec3 d = n->Position() - Node().Position();
  return glm::dot(d, d) < sqrRange;
}

void Human::Move() {
  if (currHealth <= 0.f) return;
  if (!enemy) {
    // Undoes the doubled speed a chase may have left in the agent.
    if (engine::NavAgent* a = agent.Get()) a->SetSpeed(speed);
    EnterState(State::Move);
    return;
  }
  if (coward) {
    FleeStep();
    return;
  }
  if (currentState == State::Attacking) return;
  if (InRange(attackRangeSqrDist)) {
    if (Utils::Timer* t = timerAttack.Get(); t && t->Ready()) {
      t->Reset();
      EnterState(State::Attack);
    }
    return;
  }
  // Out of reach of both ranges: the person keeps its state (the chase's give-up clock
  // decides when it lets go).
  if (InRange(pursueRangeSqrDist)) EnterState(State::Pursue);
}

// The coward does not steer away: only its speed changes, and it keeps to its own path. The factor
// applies to initialSpeed, so repeated calls do not build up: a speed of 2 stays at 6.
void Human::FleeStep() {
  engine::NavAgent* a = agent.Get();
  if (InRange(pursueRangeSqrDist)) {
    if (a) a->SetSpeed(3.f * initialSpeed);
  } else {
    if (a) a->SetSpeed(initialSpeed);
    enemy.Reset();
  }
  EnterState(State::Move);
}

// An action may enter another state itself, as DoMove does at a path's end, so currentState is set
// before the switch; setting it afterwards would overwrite the nested choice.
void Human::EnterState(State s) {
  currentState = s;
  switch (s) {
    case State::Idle:
      DoIdle();
      break;
    case State::Move:
      DoMove();
      break;
    case State::Attack:
      DoAttack();
      break;
    case State::Pursue:
      DoPursue();
      break;
    case State::Attacking:
      StartRoutine(AttackingRoutine());
      break;
  }
}

void Human::DoIdle() {
  if (AgentReady()) agent->SetStopped(true);
  if (auto* an = animator.Get()) an->SetFloat(animSpeed, 0.f);
}

void Human::DoMove() {
  Point* t = target.Get();
  // No node to head for: stand (see MovingObject).
  if (!t) {
    EnterState(State::Idle);
    return;
  }
  engine::NavAgent* a = agent.Get();
  if (AgentReady() && a->RemainingDistance() < kNodeReachedDistance) {
    Point* next = direction == MoveDirection::Forward ? t->nextPoint.Get() : t->previousPoint.Get();
    // The end of the path in this direction: stand at the node.
    if (!next) {
      EnterState(State::Idle);
      return;
    }
    target = next;
    a->SetDestination(next->Node().Position());
  }
  if (AgentReady()) a->SetStopped(false);
  if (auto* an = animator.Get()) an->SetFloat(animSpeed, a ? glm::length(a->Velocity()) : 0.f);
}

void Human::DoAttack() {
  if (AgentReady()) agent->SetStopped(true);
  Attack(damage);
  TurnToFace(Node(), enemy.Get());
  if (auto* an = animator.Get()) {
    an->FireTrigger(animAttack);
    an->SetInt(animRandAttack, engine::Random::RangeInclusive(0, 3));
    an->SetFloat(animSpeed, 0.f);
  }
  EnterState(State::Attacking);
}

void Human::DoPursue() {
  engine::NavAgent* a = agent.Get();
  if (a) {
    if (AgentReady()) a->SetStopped(false);
    a->SetSpeed(2.f * speed);
    if (auto* an = animator.Get()) an->SetFloat(animSpeed, glm::length(a->Velocity()));
    if (AgentReady())
      if (IDamageable* e = enemy.Get())
        if (engine::SceneNode* n = e->Position()) a->SetDestination(n->Position());
  }
  // One clock per chase: entering Pursue again after a blow does not extend the ten seconds.
  if (!pursueRoutineStarted) {
    pursueRoutineStarted = true;
    StartRoutine(GiveUpRoutine());
  }
}

engine::Routine Human::AttackingRoutine() {
  co_await engine::WaitSeconds(kAttackingTime);
  EnterState(State::Idle);
}

engine::Routine Human::GiveUpRoutine() {
  co_await engine::WaitSeconds(kGiveUpTime);
  enemy.Reset();
  pursueRoutineStarted = false;
  // The agent is still bound for the enemy's last place; without this, DoMove would measure the
  // distance to that place and could skip a node.
  if (AgentReady())
    if (Point* t = target.Get()) agent->SetDestination(t->Node().Position());
}

void Human::Attack(float dmg) {
  IDamageable* e = enemy.Get();
  if (!e) return;
  if (engine::SceneNode* n = e->Position())
    if (PopupController* p = Popups()) p->ShowDamage(n->Position(), dmg, e);
  e->GetHit(this, dmg);
  if (!coward && !runAwayMessageShown) {
    runAwayMessageShown = true;
    if (GameState* hub = GameState::instance.Get())
      if (GUITextFadeOut* line = hub->fastMessage.Get()) line->Write(engine::Localization::Get().Text(kRunAwayKey));
  }
}

void Human::GetHit(IDamageable* damager, float /*damage*/) {
  if (currHealth <= 0.f) return;
  // While one attacker is remembered, hits by others do not change whom the person flees or
  // chases.
  if (!enemy && damager) enemy = engine::Ref<IDamageable>(damager);
  HitFlash::HitBy(Owner(), damager);
  // A template without sounds stays silent.
  if (soundOnGetHit.empty()) return;
  if (Sound::SoundController* sc = Sound::SoundController::Instance()) {
    const auto i = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(soundOnGetHit.size())));
    sc->Play(soundOnGetHit[i], engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
  }
}

}  // namespace Thornquill::Game
