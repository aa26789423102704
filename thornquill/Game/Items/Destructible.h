#pragma once
// Destructible: a prop (a bin, a chair, a sign) that flies off when bitten or rammed and
// scores points each time. The first hit plays its effect; five seconds after the last hit
// the prop loses its physics body again and stays where it came to rest (a prop still
// flying or rolling keeps its body until it has settled).
#include <array>
#include <glm/vec3.hpp>
#include <string>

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
  // Below these speeds (m/s, rad/s) for kSettleTime seconds a prop has come to rest.
  static constexpr float kRestSpeed = 0.15f;
  static constexpr float kRestSpin = 0.3f;
  static constexpr float kSettleTime = 0.25f;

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
  engine::Routine ResetObject(float time, engine::Ref<engine::SceneObject> fx, int hit);
  // Hits so far: a reset belongs to one hit and only the latest one's reset takes the body.
  int hits_ = 0;
};

}  // namespace Thornquill::Game
