/*
 * Carries an animal through one life: ApplyLevel scales its health and bite, FirstFrameSetup
 * gathers its components and first enemy, and the Do methods turn a subclass's chosen state into
 * agent and animator calls. Damage enters through GetHit, which updates health, lets the subclass
 * react through OnHurt and, at zero or below, EnterDeathState, and then pays the rewards. The body
 * stays until Death or Eaten hands it back to the spawner.
 */
#include "thornquill/Game/Animals/AnimalBotBase.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>
#include <optional>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Random.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/HitFlash.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {

namespace {
constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
}  // namespace

void AnimalBotBase::SetCurrHealth(float value) {
  currHealth = value;
  ChangedHealth();
}

// Without a game state or skills the player counts as level 1, so the result is 1 as well.
int AnimalBotBase::GetLevel() {
  int playerLevel = 1;
  if (GameState* hub = GameState::instance.Get())
    if (auto* skills = hub->PlayerSkills()) playerLevel = skills->Level();
  if (playerLevel < 1) playerLevel = 1;
  return engine::Random::RangeInclusive(1, playerLevel);
}

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). The float grow
// rates are not exact (0.2f is a hair above 0.2), so the product is first snapped to a
// hundred-thousandth: otherwise 12.5 x 0.2f would read 2.50000004 and round up.
static float RoundHalfEven(double value) {
  const double snapped = std::round(value * 1e5) / 1e5;
  // std::nearbyint follows the current floating-point rounding mode; halves go to the even
  // neighbour only under the default one.
  return static_cast<float>(std::nearbyint(snapped));
}

// Even level 1 adds to the base: with the rate at 0.2, a health of 100 becomes 120 at level 1 and
// 160 at level 3.
float AnimalBotBase::LevelledHealth(float baseHealth, int lvl) {
  return baseHealth + RoundHalfEven(static_cast<double>(baseHealth) * lvl * static_cast<double>(levelHealthGrowRate));
}

// Here only baseDamage times level is rounded, to hundredths, before the rate applies: 10 at level
// 2 gives 2000 x 0.25 / 100 = 5, so 15 in all.
float AnimalBotBase::LevelledDamage(float baseDamage, int lvl) {
  return baseDamage + RoundHalfEven(static_cast<double>(baseDamage) * lvl * 100.0) * levelAttackGrowRate / 100.f;
}

// `bodyLink` names which of the body's three owner links this kind of animal fills. Run this after
// OnEnabled, whose enemy reset would otherwise drop the player stored here.
void AnimalBotBase::FirstFrameSetup(bool agentInChildren, engine::Ref<Bot> EatableBot::*bodyLink) {
  engine::NavAgent* a =
      agentInChildren ? Owner().FindComponentInChildren<engine::NavAgent>() : Owner().FindComponent<engine::NavAgent>();
  agent = a;
  if (a) a->SetSpeed(speed);
  animator = Owner().FindComponent<engine::AnimatorHandle>();
  auto* timer = Owner().FindComponent<Utils::Timer>();
  // Every bot needs its bite clock; one left out of the template is added here.
  if (!timer) timer = &Owner().AddComponent<Utils::Timer>();
  timerAttack = timer;
  eatableBot = Owner().FindComponentInChildren<EatableBot>(true);
  // The body must know whom to hand back when eaten; link it unless the template did.
  if (EatableBot* body = eatableBot.Get())
    if (!body->anBot && !body->cowBot && !body->peBot) body->*bodyLink = engine::Ref<Bot>(this);
  animSpeed = engine::AnimatorHandle::Id("Speed");
  animDeath = engine::AnimatorHandle::Id("Death");
  animAttack = engine::AnimatorHandle::Id("Attack");
  animRandAttack = engine::AnimatorHandle::Id("RandAttack");
  // InRange compares squared lengths and so needs no root: a range of 10 is kept as 100. Later
  // changes to the plain distances do not reach it.
  attackRangeSqrDist = attackRangeDist * attackRangeDist;
  pursueRangeSqrDist = pursueRangeDist * pursueRangeDist;
  timer->SetCooldown(2.f);
  if (GameState* hub = GameState::instance.Get())
    if (CharacterStats* p = hub->player.Get()) enemy = engine::Ref<IDamageable>(p, p->LifetimeHandle());
  groundAndWaterMask = waterMask | groundMask;
}

// Scaling starts from the untouched `health` and `damage`, so calling this again for a new life
// rolls a new level without compounding the old one.
void AnimalBotBase::ApplyLevel() {
  level = GetLevel();
  maxHealthWithLevel = LevelledHealth(health, level);
  maxDamageWithLevel = LevelledDamage(damage, level);
  if (HealthBar* bar = healthBar.Get())
    if (auto* text = bar->Owner().FindComponentInChildren<engine::ui::Text3D>(true))
      text->SetText(std::to_string(level));
}

// A missing enemy or node counts as out of range, which sends the state machines back to
// wandering. The distance includes height, and the limit itself is already outside.
bool AnimalBotBase::InRange(float sqrRange) const {
  IDamageable* e = enemy.Get();
  if (!e) return false;
  engine::SceneNode* n = e->Position();
  if (!n) return false;
  const glm::vec3 d = n->Position() - Node().Position();
  return glm::dot(d, d) < sqrRange;
}

// Stopping the agent, reading its remaining distance and setting its goal all wait for this check;
// setting its speed needs only a non-null agent.
bool AnimalBotBase::AgentReady() const {
  engine::NavAgent* a = agent.Get();
  return a && a->IsActiveAndEnabled() && a->IsOnNavMesh();
}

void AnimalBotBase::DoIdle() {
  if (AgentReady()) agent->SetStopped(true);
  if (auto* an = animator.Get()) an->SetFloat(animSpeed, 0.f);
}

// Can be called every frame: a new goal is picked only when less than 4 units remain, so a walk in
// progress goes on. Handing over the speed on each call is what lets a changed `speed` take
// effect.
void AnimalBotBase::DoMove(float wanderRange) {
  engine::NavAgent* a = agent.Get();
  if (!a) return;
  if (AgentReady()) a->SetStopped(false);
  a->SetSpeed(speed);
  if (auto* an = animator.Get()) an->SetFloat(animSpeed, glm::length(a->Velocity()));
  if (AgentReady() && a->RemainingDistance() < 4.f) a->SetDestination(FindNewDestination(wanderRange));
}

// Each call aims at the enemy's present position, so repeated calls follow a moving target, at
// twice the walking speed (3.5 becomes 7).
void AnimalBotBase::DoPursue() {
  engine::NavAgent* a = agent.Get();
  if (!a) return;
  if (AgentReady()) a->SetStopped(false);
  a->SetSpeed(speed * 2.f);
  if (auto* an = animator.Get()) an->SetFloat(animSpeed, glm::length(a->Velocity()));
  if (AgentReady())
    if (IDamageable* e = enemy.Get())
      if (engine::SceneNode* n = e->Position()) a->SetDestination(n->Position());
}

void AnimalBotBase::DoBite() {
  if (AgentReady()) agent->SetStopped(true);
  // The damage lands at once, before the animation is triggered; only the sound is delayed, by
  // AttackSound.
  Attack(maxDamageWithLevel);
  TurnToFace(Node(), enemy.Get());
  if (auto* an = animator.Get()) {
    an->FireTrigger(animAttack);
    an->SetInt(animRandAttack, engine::Random::RangeInclusive(0, 3));
    an->SetFloat(animSpeed, 0.f);
  }
}

void AnimalBotBase::DoDeath(bool zeroSpeed) {
  if (engine::NavAgent* a = agent.Get()) {
    if (AgentReady()) a->SetStopped(true);
    if (zeroSpeed) a->SetSpeed(0.f);
  }
  if (auto* an = animator.Get()) an->FireTrigger(animDeath);
  if (EatableBot* body = eatableBot.Get()) body->Dead();
  // Death is virtual, so the mission animals replace the 20-second wait with their own ending
  // here.
  StartRoutine(Death());
}

engine::Routine AnimalBotBase::Death() {
  co_await engine::WaitSeconds(20.f);
  BackToSpawner();
}

// `player` is taken by value because the coroutine needs its own copy across the waits.
// `walkSpeed` is read again on each round, so what it points to must outlive the routine. Without
// a player node the animal walks.
engine::Routine AnimalBotBase::FreezeWhileFarFromPlayer(std::function<engine::SceneNode*()> player, float distance,
                                                        const float* walkSpeed) {
  while (Owner().ActiveInHierarchy()) {
    co_await engine::WaitSeconds(1.f);
    engine::SceneNode* p = player();
    speed = p && glm::distance(p->Position(), Node().Position()) > distance ? 0.f : *walkSpeed;
  }
}

engine::Routine AnimalBotBase::VanishNextFrame() {
  co_await engine::NextFrame();
  Owner().SetActive(false);
}

void AnimalBotBase::BackToSpawner() {
  if (Spawner* s = spawner.Get()) {
    s->ReturnToPool(*this);
    return;
  }
  // Placed by hand without a spawner: there is no pool to go back to, so just leave.
  Owner().SetActive(false);
}

void AnimalBotBase::Eaten() {
  // This cancels a Death wait still running, which would otherwise hand the animal back a second
  // time, perhaps in the middle of its next life.
  StopAllRoutines();
  BackToSpawner();
}

engine::SceneNode* AnimalBotBase::Position() { return &Node(); }

std::string AnimalBotBase::DisplayName() const {
  if (species.empty()) return {};
  auto& loc = engine::Localization::Get();
  if (!loc.HasText(NameKey(species))) return {};
  return loc.Text(NameKey(species));
}

PopupController* AnimalBotBase::Popups() const {
  if (Spawner* s = spawner.Get())
    if (PopupController* p = s->popup.Get()) return p;
  return ScenePopupController();
}

void AnimalBotBase::ShowDamage(const glm::vec3& at, float dmg, IDamageable* hurt) {
  if (PopupController* p = Popups()) p->ShowDamage(at, dmg, hurt);
}

void AnimalBotBase::Attack(float dmg) {
  IDamageable* e = enemy.Get();
  if (!e) return;
  if (engine::SceneNode* n = e->Position()) ShowDamage(n->Position(), dmg, e);
  e->GetHit(this, dmg);
  StartRoutine(AttackSound());
}

engine::Routine AnimalBotBase::AttackSound() {
  co_await engine::WaitSeconds(0.8f);
  PlaySound(kAttackSnd);
}

void AnimalBotBase::PlaySound(const std::string& name) {
  if (Sound::SoundController* sc = Sound::SoundController::Instance())
    sc->Play(name, engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}

void AnimalBotBase::PlayRandom(const std::vector<std::string>& sounds) {
  // A template without sounds stays silent.
  if (sounds.empty()) return;
  PlaySound(sounds[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(sounds.size())))]);
}

void AnimalBotBase::GetHit(IDamageable* damager, float dmg) {
  // Hits on a dead animal end here, so xp, score and the kill count are granted once per life.
  if (currHealth <= 0.f) return;
  // The first attacker is taken as enemy only when there is none; a later attacker does not
  // replace it.
  if (!enemy && damager) enemy = engine::Ref<IDamageable>(damager);
  // Must come before the health is written, since it works out survival itself: at 30 health a hit
  // of 20 leaves 10, but after the write it would see -10 and report a death.
  HitFlash::HitBy(Owner(), damager, currHealth - dmg > 0.f);
  // Health is not clamped and may fall below zero, so tests for death use <= 0 rather than
  // equality.
  SetCurrHealth(currHealth - dmg);
  ShowDamage(Node().Position(), dmg, this);
  OnHurt();
  if (currHealth > 0.f) {
    PlayRandom(soundOnGetHit);
    return;
  }
  PlayRandom(soundOnDie);
  EnterDeathState();
  GameState* hub = GameState::instance.Get();
  if (hub) hub->AddXpToPlayer(xp);
  if (PopupController* p = Popups()) p->ShowXp(Node().Position() + kUp * 0.5f, std::to_string(xp), 2.f, 0.f);
  if (hub) {
    hub->AddScores(kKillScore);
    hub->AddBotKilled(Owner().Name());
  }
}

// Makes up to six tries, each starting from a random point exactly `range` away and moved to the
// nav mesh. The first one over ground wins; `last` is optional so that "none found" stays distinct
// from a real point at the origin.
glm::vec3 AnimalBotBase::FindNewDestination(float range) {
  const glm::vec3 here = Node().Position();
  std::optional<glm::vec3> last;
  engine::NavMesh& mesh = engine::NavMesh::Get();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Get();
  for (int attempt = 0; attempt < 6; ++attempt) {
    const glm::vec3 probe = engine::Random::OnUnitSphere() * range + here;
    auto sampled = mesh.SamplePosition(probe, range, groundMask);
    // A try that found no surface point leaves nothing to walk to.
    if (!sampled) continue;
    // Kept even if the ray refuses it, as the fallback once the tries run out.
    last = *sampled;
    // Water lies over the ground: a ray from above meets it first, so such a point is refused.
    auto hit = physics.Raycast({last->x, 60.f, last->z}, {0.f, -1.f, 0.f}, 200.f, groundAndWaterMask,
                               engine::QueryTriggers::Collide);
    // The ray runs from height 60 down to -140. A miss refuses the point just as water does,
    // because only a first hit on a ground layer proves it dry.
    if (hit && (engine::Layers::Bit(hit->layer) & groundMask)) return *last;
  }
  if (last) return *last;
  // No surface point at all: keep walking to the current goal, or stay where it stands.
  return AgentReady() ? agent->Destination() : here;
}

void AnimalBotBase::OnDisabled() { StopAllRoutines(); }

}  // namespace Thornquill::Game
