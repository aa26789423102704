#pragma once
// Anything that can be hurt: the player's stats, the simple controller, animal bots, people,
// cars, props. Attackers call GetHit with themselves as the damager.
namespace engine {
class SceneNode;
}

namespace Thornquill::Game {

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  // Receive `damage` from `damager` (the attacker; may be empty, may be used for its position).
  virtual void GetHit(IDamageable* damager, float damage) = 0;
  // Where the thing is (empty when it has no place any more).
  virtual engine::SceneNode* Position() = 0;
  // True when it can no longer be hit meaningfully.
  virtual bool IsDead() const = 0;
};

// Turns `self` about the vertical axis to face `target` (it stays upright); nothing when the
// target has no place or stands right on it.
void TurnToFace(engine::SceneNode& self, IDamageable* target);

}  // namespace Thornquill::Game
