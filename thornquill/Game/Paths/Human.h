#pragma once
// Human: a pedestrian. It walks its path on the navigation mesh, node to node, in one of two
// directions. Hit by something, a coward runs on along its path at triple speed while the
// attacker stays near; a brave one chases the attacker, hits back (at most once every two
// seconds), shows the run-away message once per life and gives up after ten seconds. Hits
// never lower a person's health: people cannot be killed.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Paths/MovingObject.h"

namespace engine {
class AnimatorHandle;
class NavAgent;
}  // namespace engine
namespace Thornquill::Utils {
class Timer;
}

namespace Thornquill::Game {

class Human : public MovingObject, public IDamageable {
 public:
  enum class MoveDirection : int { Forward = 0, Opposite = 1 };
  enum class State : int { Idle, Move, Attack, Pursue, Attacking };

  static constexpr const char* kRunAwayKey = "runAwayPolice";
  static constexpr float kHitCooldown = 2.f;
  static constexpr float kAttackingTime = 1.5f;
  static constexpr float kGiveUpTime = 10.f;
  // Closer than this to its target node, a walker heads for the next one.
  static constexpr float kNodeReachedDistance = 2.f;

  // --- per template
  bool coward = true;
  std::vector<std::string> soundOnGetHit;
  float damage = 0.f;
  float health = 100.f;
  float attackRangeDist = 2.f;
  float pursueRangeDist = 10.f;

  // --- run time
  float currHealth = 0.f;
  engine::Ref<Utils::Timer> timerAttack;
  engine::Ref<engine::NavAgent> agent;
  MoveDirection direction = MoveDirection::Forward;
  float attackRangeSqrDist = 0.f;
  float pursueRangeSqrDist = 0.f;
  engine::Ref<engine::AnimatorHandle> animator;
  int animSpeed = 0, animAttack = 0, animRandAttack = 0;
  // True while the give-up clock of a chase runs.
  bool pursueRoutineStarted = false;
  bool runAwayMessageShown = false;
  float initialSpeed = 0.f;
  State currentState = State::Idle;
  // The last attacker while it is remembered.
  engine::Ref<IDamageable> enemy;

  void Move() override;
  // Remembers the first attacker and cries out; health stays as it is.
  void GetHit(IDamageable* damager, float damage) override;
  engine::SceneNode* Position() override { return &Node(); }
  bool IsDead() const override { return currHealth <= 0.f; }

  void EnterState(State s);
  // Hits the enemy: its number above it, the hit, and (brave people) the run-away message.
  void Attack(float damage);

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override { StopAllRoutines(); }

 private:
  bool AgentReady() const;
  bool InRange(float sqrRange) const;
  void FleeStep();
  void DoIdle();
  void DoMove();
  void DoAttack();
  void DoPursue();
  engine::Routine AttackingRoutine();
  engine::Routine GiveUpRoutine();
};

}  // namespace Thornquill::Game
