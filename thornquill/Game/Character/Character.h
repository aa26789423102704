#pragma once
// Character: the game's own rigid-body character controller, for characters that the animal
// locomotion controller does not drive. An input source writes its movement commands (it is
// an IInput); each physics step it walks, turns, jumps, bites through the model's damager,
// swims with its hips at the water level, spends and regains energy, and tells the
// character animator what it is doing.
//
// Who uses it: nothing in the shipped game yet. The player's animal is driven by the animal
// locomotion controller (Game/Player); this controller, with its animator, damager,
// exchanger and marks in this folder, is kept for the family's followers — the mate and the
// babies — that are to come. Its tests (tests/thornquill/Game/Player) and bench/character
// exercise it meanwhile. Only the component adapter's base, CharacterComponentInfo, is
// shared with the player (LocomotionComponentInfo derives from it).
#include <array>
#include <cstdint>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Player/IInput.h"

namespace engine {
class RigidBody;
}

namespace Thornquill::Game {

class CharacterAnimator;
class CharacterComponentInfo;
class CharacterStats;

class Character : public engine::SceneComponent, public IInput, public IDamageable {
 public:
  static constexpr const char* kGetHitSound = "get_hit";
  static constexpr const char* kJumpSound = "jump";
  static constexpr std::array<const char*, 4> kAttackSounds = {"bark", "bark1", "bark2", "bark3"};
  static constexpr float kJumpCooldown = 0.8f;
  static constexpr float kAttackCooldown = 1.f;

  engine::Ref<CharacterComponentInfo> charInfo;
  std::uint32_t groundMask = engine::Layers::kAll;
  std::uint32_t swimGroundMask = engine::Layers::kAll;
  // After each attack, with the first thing the damager touches (may be empty).
  engine::EventList<IDamageable*> Attacked;
  engine::Ref<CharacterAnimator> animator;
  engine::Ref<engine::RigidBody> rb;
  engine::Ref<CharacterStats> stats;
  bool justJumped = false;
  bool justAttacked = false;
  bool grounded = false;
  bool swimGround = false;

  // --- IInput: plain stored commands
  bool Jump() const override { return jump_; }
  void SetJump(bool value) override { jump_ = value; }
  bool Sprint() const override { return sprint_; }
  void SetSprint(bool value) override { sprint_ = value; }
  bool Attack() const override { return attack_; }
  void SetAttack(bool value) override { attack_ = value; }
  float Horizontal() const override { return horizontal_; }
  void SetHorizontal(float value) override { horizontal_ = value; }
  float Vertical() const override { return vertical_; }
  void SetVertical(float value) override { vertical_ = value; }
  bool Swim() const override { return swim_; }
  void SetSwim(bool value) override { swim_ = value; }

  // --- IDamageable
  void GetHit(IDamageable* damager, float damage) override;
  engine::SceneNode* Position() override;
  bool IsDead() const override;

  bool IsGrounded() const;
  bool IsSwimGrounded() const;
  void Move(float vertical, float horizontal);
  void MoveSwim();
  void FreezeYPosition(bool freezeY);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnDestroyed() override;

 private:
  void FindParts();
  void FloatHips(bool onlyWhenBelow);
  engine::Routine ClearAfter(bool* flag, float seconds);

  bool jump_ = false, sprint_ = false, attack_ = false, swim_ = false;
  float horizontal_ = 0.f, vertical_ = 0.f;
  engine::EventToken infoToken_;
};

}  // namespace Thornquill::Game
