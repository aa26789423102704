/*
 * Turns the stored input into rigid-body motion, bites and swimming, one physics step at a time.
 * OnPhysicsStep checks the ground first, then takes either the land path, where a single action is
 * chosen per step, or the swim path, which moves the body and then sets its height. The flags
 * justAttacked and justJumped lock actions out until a ClearAfter routine resets them. Body,
 * animator and stats are looked up again whenever the model changes, so the step tests for them
 * each time.
 */
#include "thornquill/Game/Character/Character.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Character/CharacterAnimator.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Character/CharacterDamager.h"
#include "thornquill/Game/Character/Mark.h"
#include "thornquill/Game/Character/MarkHips.h"
#include "thornquill/Game/Character/MarkWaterGround.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

namespace {
void PlaySound(const char* name) {
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play(name, engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}
}  // namespace

void Character::FindParts() {
  animator = FindComponentInChildren<CharacterAnimator>();
  rb = FindComponentInChildren<engine::RigidBody>();
  stats = FindComponentInChildren<CharacterStats>();
}

void Character::OnCreate() { FindParts(); }

// charInfo has to be set by the first frame, or model changes go unnoticed.
void Character::OnFirstFrame() {
  // A new model may bring its own body and animator.
  if (charInfo) infoToken_ = charInfo->InfoChanged.Subscribe([this] { FindParts(); });
}

void Character::OnDestroyed() {
  if (charInfo) charInfo->InfoChanged.Unsubscribe(infoToken_);
}

// Without stats a hit only makes its sound, and IsDead stays false.
void Character::GetHit(IDamageable* /*damager*/, float damage) {
  if (stats) stats->SetHealth(stats->Health() - damage);
  PlaySound(kGetHitSound);
}

engine::SceneNode* Character::Position() { return &Node(); }

bool Character::IsDead() const { return stats && stats->Health() <= 0.f; }

bool Character::IsGrounded() const {
  // No model info counts as standing, so a bare character can still move; a mark list that is
  // present but empty counts as airborne.
  if (!charInfo || !charInfo->GroundMarks()) return true;
  auto& world = engine::PhysicsWorld::Get();
  for (const auto& mark : *charInfo->GroundMarks())
    if (mark && world.CheckSphere(mark->Position(), 0.15f, groundMask, engine::QueryTriggers::Ignore)) return true;
  return false;
}

bool Character::IsSwimGrounded() const {
  if (!charInfo || !charInfo->GroundMarks()) return true;
  if (charInfo->GroundMarks()->empty()) return false;
  MarkWaterGround* mark = charInfo->MarkWaterGroundPoint();
  if (!mark) return false;
  return engine::PhysicsWorld::Get().CheckSphere(mark->Position(), 0.1f, swimGroundMask, engine::QueryTriggers::Ignore);
}

void Character::FreezeYPosition(bool freezeY) {
  if (!rb) return;
  // SetConstraints takes the whole set, so the rotation freeze is passed every time to keep the
  // body from tipping over.
  std::uint32_t bits = engine::BodyConstraints::FreezeRotation;
  if (freezeY) bits |= engine::BodyConstraints::FreezePositionY;
  rb->SetConstraints(bits);
}

// The flag must outlive the wait; both callers pass a member of this component.
engine::Routine Character::ClearAfter(bool* flag, float seconds) {
  co_await engine::WaitSeconds(seconds);
  *flag = false;
}

void Character::OnPhysicsStep() {
  grounded = IsGrounded();
  // For the whole attack cooldown nothing below runs: no steering, no energy regained, no swim
  // upkeep.
  if (justAttacked) return;
  if (!stats || !rb) return;
  const float dt = engine::Time::FixedDeltaTime();

  // Energy returns at 3 a second and sprinting costs 1, so a 6-second sprint is made good in 2.
  // Holding sprint while standing still blocks the recovery.
  if (!sprint_ && stats->Energy() <= stats->MaxEnergy()) stats->SetEnergy(stats->Energy() + 3.f * dt);

  const bool still = std::fabs(vertical_) <= 0.2f && std::fabs(horizontal_) <= 0.2f;
  if (!swim_) {
    // Undoes what swimming leaves behind, the frozen height and the gravity switched off.
    FreezeYPosition(false);
    rb->SetUseGravity(true);
    // The order of the branches is their priority: a bite beats walking and jumping. Pressed in
    // mid-air, it stays stored until landing unless the input clears it.
    if (attack_ && grounded) {
      justAttacked = true;
      attack_ = false;
      StartRoutine(ClearAfter(&justAttacked, kAttackCooldown));
      if (animator) animator->SetState(CharacterAnimator::State::Attack);
      IDamageable* first = nullptr;
      if (CharacterDamager* damager = charInfo ? charInfo->Damager() : nullptr) {
        damager->Attack(this, stats->Damage());
        first = damager->GetFirstDamageable();
      }
      Attacked.Invoke(first);
      PlaySound(kAttackSounds[static_cast<std::size_t>(engine::Random::Range(0, int(kAttackSounds.size())))]);
    } else if (!still && grounded && !jump_ && !justJumped) {
      Move(vertical_, horizontal_);
      if (animator) animator->SetState(CharacterAnimator::State::Move);
    } else if (still && grounded && !jump_ && !justJumped) {
      glm::vec3 vel = rb->Velocity();
      // Takes a fifth off the flat speed each step until the total is about 1.4: 3 becomes 2.4,
      // 1.92, 1.54, then 1.23, and friction does the rest.
      if (glm::dot(vel, vel) > 2.f) rb->SetVelocity({vel.x * 0.8f, vel.y, vel.z * 0.8f});
      if (animator) animator->SetState(CharacterAnimator::State::Idle);
    } else if (jump_ && grounded && !justJumped) {
      // The ground marks may still touch just after take-off; this flag prevents a second impulse
      // and keeps walking from overwriting the leap.
      justJumped = true;
      jump_ = false;
      StartRoutine(ClearAfter(&justJumped, kJumpCooldown));
      // Two parts up to one forward gives a leap of about 63 degrees; normalized, so JumpForce is
      // the full impulse.
      const glm::vec3 dir = glm::normalize(Node().Forward() + 2.f * Node().Up());
      rb->AddForce(dir * stats->JumpForce(), engine::ForceMode::Impulse);
      if (animator) animator->SetState(CharacterAnimator::State::InAir);
      PlaySound(kJumpSound);
    }
    return;
  }

  swimGround = IsSwimGrounded();
  MoveSwim();
  if (animator) animator->SetState(CharacterAnimator::State::Swim);
  // In the shallows the height stays free and the hips are only ever raised to the surface, so the
  // ground can carry the body higher. In deep water the height is frozen and the hips are held at
  // the surface from both sides.
  if (swimGround) {
    FreezeYPosition(false);
    FloatHips(true);
    rb->SetUseGravity(false);
  } else {
    FreezeYPosition(true);
    FloatHips(false);
  }
}

void Character::FloatHips(bool onlyWhenBelow) {
  MarkHips* hips = charInfo ? charInfo->MarkHipsPoint() : nullptr;
  if (!hips) return;
  // With water at 2.0 and hips at 1.7 the body rises 0.3; with hips at 2.2 it sinks 0.2, unless
  // onlyWhenBelow is set.
  const float lift = charInfo->waterLevel - hips->Position().y;
  if (onlyWhenBelow && lift <= 0.f) return;
  const glm::vec3 p = Node().Position() + glm::vec3(0.f, lift, 0.f);
  // A simulated body on this same object is moved through physics; otherwise the node is moved
  // directly.
  if (rb && rb->InWorld() && &rb->Owner() == &Owner())
    rb->MovePosition(p);
  else
    Node().SetPosition(p);
}

// Needs stats and rb, which OnPhysicsStep has checked.
void Character::Move(float vertical, float horizontal) {
  const float dt = engine::Time::FixedDeltaTime();
  const float speedRate = animator ? animator->SpeedAnimRate() : 1.f;
  const float turnRate = animator ? animator->TurnAnimRate() : 1.f;
  if (vertical != 0.f && sprint_) stats->SetEnergy(stats->Energy() - dt);
  float forward;
  // At 1 energy or less the sprint command itself is cleared, so the input must ask again.
  if (sprint_ && stats->Energy() > 1.f) {
    forward = stats->SpeedBoost() * vertical * speedRate;
  } else {
    sprint_ = false;
    vertical_ = std::clamp(vertical_, -1.f, 1.f);
    vertical = vertical_;
    forward = vertical * stats->Speed() * speedRate;
  }
  // The vertical speed is carried over so that falling goes on; the zero stops sideways sliding.
  const glm::vec3 local(0.f, rb->Velocity().y, forward);
  rb->SetVelocity(Node().Rotation() * local);
  if (std::fabs(horizontal) > 0.25f) {
    // Full stick turns 90 degrees a second: at 0.5 and a 0.02 s step, 0.9 degrees before the
    // animation rate.
    const float degrees = dt * 90.f * horizontal * turnRate;
    rb->MoveRotation(rb->Rotation() * engine::SceneNode::FromEuler({0.f, degrees, 0.f}));
  }
}

// Same energy rules as Move, but with the swim speeds and no animation rates.
void Character::MoveSwim() {
  const float dt = engine::Time::FixedDeltaTime();
  if (sprint_ && vertical_ != 0.f) stats->SetEnergy(stats->Energy() - dt);
  float forward;
  if (sprint_ && stats->Energy() > 1.f) {
    forward = vertical_ * stats->SpeedSwimBoost();
  } else {
    sprint_ = false;
    vertical_ = std::clamp(vertical_, -1.f, 1.f);
    forward = vertical_ * stats->SpeedSwim();
  }
  const glm::vec3 local(0.f, rb->Velocity().y, forward);
  rb->SetVelocity(Node().Rotation() * local);
  if (std::fabs(horizontal_) > 0.25f) Node().Rotate({0.f, dt * 90.f * horizontal_, 0.f});
}

}  // namespace Thornquill::Game
