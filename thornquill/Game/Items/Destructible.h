#pragma once
// Destructible: a prop (a bin, a chair, a sign) that flies off when bitten or rammed and
// scores points each time. The first hit plays its effect; five seconds after a hit the
// prop loses its physics body again and stays where it came to rest.
#include <array>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/IDamageable.h"

namespace engine {
class RigidBody;
}

namespace Thornquill::Game {

class Destructible : public engine::SceneComponent, public IDamageable {
 public:
  static constexpr std::array<const char*, 3> kSounds = {"boom1", "boom2", "boom3"};
  static constexpr float kHitForce = 300.f;
  static constexpr float kAddedBodyMass = 50.f;
  static constexpr float kResetDelay = 5.f;
  static constexpr int kScore = 3;

  // Object-pool template of the effect played on the first hit; empty for none.
  std::string fxName;
  engine::Ref<engine::RigidBody> rb;
  bool destroyed = false;

  // The damage does not matter: every hit pushes the prop away from the attacker.
  void GetHit(IDamageable* damager, float damage) override;
  engine::SceneNode* Position() override { return &Node(); }
  bool IsDead() const override { return true; }

  void Interract(const glm::vec3& destroyerPosition, float force);

 private:
  engine::Routine ResetObject(float time, engine::Ref<engine::SceneObject> fx);
};

}  // namespace Thornquill::Game
