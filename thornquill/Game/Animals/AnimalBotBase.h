#pragma once
// AnimalBotBase: what every wild animal shares: its editor values, health (which the floating
// bar reads), levelling, getting hurt and dying, the rewards of a kill, wandering on the nav
// mesh and being eaten. The temperaments (AnimalBot, AnimalBotPeaceful, AnimalBotCoward) add
// their own small state machines on top.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Interface/HealthBar.h"

namespace engine {
class NavAgent;
class AnimatorHandle;
}  // namespace engine
namespace Thornquill::Utils {
class Timer;
}

namespace Thornquill::Game {

class EatableBot;

class AnimalBotBase : public Bot, public IDamageable, public HealthBar::Source {
 public:
  static inline float levelHealthGrowRate = 0.2f;
  static inline float levelAttackGrowRate = 0.25f;
  static constexpr const char* kAttackSnd = "Attack_snd";
  static constexpr int kKillScore = 15;

  std::uint32_t waterMask = 0;
  engine::EventList<> HealthChanged;

  // --- per template
  // The species (the template's name, "Wolf"): the locale key "animal<species>" is how the
  // game names one ("a wolf").
  std::string species;
  engine::Ref<HealthBar> healthBar;
  std::uint32_t groundMask = engine::Layers::kAll;
  std::vector<std::string> soundOnGetHit;
  std::vector<std::string> soundOnDie;
  int xp = 0;
  float damage = 0.f;
  float health = 100.f;
  float attackRangeDist = 2.f;
  float pursueRangeDist = 10.f;

  // --- run time
  float currHealth = 0.f;
  engine::Ref<Utils::Timer> timerAttack;
  engine::Ref<engine::NavAgent> agent;
  float attackRangeSqrDist = 0.f;
  float pursueRangeSqrDist = 0.f;
  engine::Ref<engine::AnimatorHandle> animator;
  int animSpeed = 0, animDeath = 0, animAttack = 0, animRandAttack = 0;
  engine::Ref<EatableBot> eatableBot;
  engine::Ref<IDamageable> enemy;
  std::uint32_t groundAndWaterMask = 0;
  float maxHealthWithLevel = 0.f;
  float maxDamageWithLevel = 0.f;
  int level = 1;

  // Health as the bar reads it; writing the current health tells the bar.
  float CurrHealth() const override { return currHealth; }
  virtual void SetCurrHealth(float value);
  float MaxHealth() const override { return maxHealthWithLevel; }
  virtual void SetMaxHealth(float value) { maxHealthWithLevel = value; }
  engine::EventList<>& HealthChangedEvent() override { return HealthChanged; }
  void ChangedHealth() { HealthChanged.Invoke(); }

  // A random level from 1 to the player's character level.
  int GetLevel();
  // Levelled maximum health and bite (rounding halves to the even neighbour).
  static float LevelledHealth(float baseHealth, int level);
  static float LevelledDamage(float baseDamage, int level);

  void GetHit(IDamageable* damager, float damage) override;
  engine::SceneNode* Position() override;
  bool IsDead() const override { return currHealth <= 0.f; }
  bool Dead() const { return currHealth <= 0.f; }
  // The player ate the body: leave the world at once.
  void Eaten() override;

  // "a wolf": the locale's name for one of this species, empty when the locale has none.
  std::string DisplayName() const;
  // The locale key of a species' name: "animalWolf".
  static std::string NameKey(const std::string& species) { return "animal" + species; }

  float Speed() const { return speed; }
  void SetSpeed(float value) { speed = value; }

  // A reachable point on walkable ground (not over water) around the bot. When every try
  // falls over water, the last nav-mesh point found; when the surface is nowhere near, the
  // agent's current goal (or the bot's own position without one).
  glm::vec3 FindNewDestination(float range);

 protected:
  float speed = 3.5f;

  // Looks up the agent (on the object or also in its children), the animator, the timer and
  // the body, takes the parameter handles and the ranges, and the player as first enemy.
  void FirstFrameSetup(bool agentInChildren, engine::Ref<Bot> EatableBot::*bodyLink);
  // Level, levelled health and bite, and the level written on the bar.
  void ApplyLevel();

  // A temperament remembers the hit (peaceful: turns aggressive; coward: turns fearful).
  virtual void OnHurt() {}
  virtual void EnterDeathState() = 0;

  bool InRange(float sqrRange) const;
  bool AgentReady() const;
  void DoIdle();
  void DoMove(float wanderRange);
  void DoPursue();
  // Stops, bites the enemy, turns to it and starts the bite animation.
  void DoBite();
  void DoDeath(bool zeroSpeed);
  virtual engine::Routine Death();
  // The mission animals' habits. Once a second: stands still (speed 0) while the node
  // `player` gives is more than `distance` away, walks at `*walkSpeed` otherwise; the next
  // Move or Pursue hands the speed to the agent.
  engine::Routine FreezeWhileFarFromPlayer(std::function<engine::SceneNode*()> player, float distance,
                                           const float* walkSpeed);
  // Leaves no body: gone the frame after it dies.
  engine::Routine VanishNextFrame();
  void BackToSpawner();

  void Attack(float damage);
  // The popups: the spawner's, or the scene's own for a bot placed by hand.
  PopupController* Popups() const;
  void PlayRandom(const std::vector<std::string>& sounds);
  static void PlaySound(const std::string& name);
  void ShowDamage(const glm::vec3& at, float damage, IDamageable* hurt);

  void OnDisabled() override;

 private:
  engine::Routine AttackSound();
};

}  // namespace Thornquill::Game
