#pragma once
// Car: drives along its road by moving its own node (no navigation, no physics while it is
// whole), turning smoothly towards the next node. It hurts the player's animal on contact
// (3 damage, at most once every 2 seconds), waits 3 seconds when it touches another car, and
// is wrecked by a hit: thrown by an impulse, scored, and handed back 5 seconds later.
//
// The car's trigger collider reports the contacts; its body and colliders carry the tag
// "Car" so that other cars see it.
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Paths/MovingObject.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace Thornquill::Game {

class Car : public MovingObject, public IDamageable {
 public:
  static constexpr float kDamage = 3.f;
  static inline const std::string DAMAGE_STR = "3";
  static constexpr const char* kHitSound = "carHit";
  static constexpr const char* kPlayerLayer = "Animal";
  static constexpr int kWreckScore = 10;
  static constexpr float kRechargeTime = 2.f;
  static constexpr float kStopTime = 3.f;
  static constexpr float kWreckTime = 5.f;
  // Closer than this to its target node, the car heads for the next one.
  static constexpr float kNodeReachedDistance = 1.5f;
  // Mass of the body a car without one gets when it is thrown.
  static constexpr float kAddedBodyMass = 50.f;

  // --- per template
  float destructionForce = 0.f;
  // Pool template of the wreck effect; empty for none.
  std::string onDestroyFx;
  // Turning rate factor.
  float damping = 2.f;

  // --- run time
  engine::Ref<engine::RigidBody> rb;
  float health = 1.f;
  bool destroyed = false;
  // False for 2 seconds after each contact hit.
  bool canAttack = true;
  // `speed` when the car was created.
  float fullSpeed = 0.f;
  // The running wait behind another car, or none.
  engine::RoutineId stopTimer;
  int layerPlayerInteraction = -1;

  void Move() override;
  void GetHit(IDamageable* damager, float damage) override;
  engine::SceneNode* Position() override { return &Node(); }
  // Deliberately the other way round from everything else: true while the car is whole.
  // The attack code that skips dead targets (the simple controller's damager, the family
  // follower) therefore never picks an intact car, while the player's attack volume, which
  // does not ask, hits cars normally.
  bool IsDead() const override { return health > 0.f; }

  // Wrecks the car (once) and throws it away from `destroyerPosition` with `force`.
  void Interract(const glm::vec3& destroyerPosition, float force);

 protected:
  void OnCreate() override { fullSpeed = speed; }
  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void HandBack();
  engine::Routine BecomeDynamic();
  engine::Routine Recharge();
  engine::Routine WaitForCar();
  engine::Routine HandBackLater();
  engine::Routine ReleaseFxLater();
  engine::Ref<engine::SceneObject> wreckFx_;
};

}  // namespace Thornquill::Game
