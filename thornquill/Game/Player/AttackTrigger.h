#pragma once
// AttackTrigger: a bite volume on a model moved by the animal locomotion controller, which
// switches it on for the attack's window. Whatever damageable thing comes into it takes the
// owner's damage.
#include <glm/vec4.hpp>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/locomotion/AnimalLocomotion.h"

namespace engine {
class Collider;
}

namespace Thornquill::Game {

class CharacterStats;
class IDamageable;

// `index` (the attack it belongs to) comes from the locomotion's attack volume.
class AttackTrigger : public engine::AttackVolume {
 public:
  float damageMultiplier = 1.f;
  float PushForce = 0.f;
  engine::Ref<IDamageable> enemy;
  engine::Ref<engine::Collider> _collider;
  engine::Ref<CharacterStats> info;
  engine::EventList<IDamageable*> EnemyAttacked;
  bool debug = false;
  glm::vec4 DebugColor{1.f, 0.f, 0.f, 0.5f};

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Thornquill::Game
