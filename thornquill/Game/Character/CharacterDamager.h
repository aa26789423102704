#pragma once
// CharacterDamager: the bite volume on a model moved by the simple controller. It keeps the
// damageable things inside it, in the order they came in, and an attack hurts the first one
// still alive.
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Game {

class IDamageable;

class CharacterDamager : public engine::SceneComponent {
 public:
  // The object of the player's stats: the player never bites itself.
  engine::Ref<engine::SceneObject> character;
  std::vector<engine::Ref<IDamageable>> damageables;
  engine::Ref<IDamageable> enterDamageableCache, exitDamageableCache;
  engine::EventList<IDamageable*> Attacked;

  // Hurts the first entry that is not dead; with only dead entries, forgets them and hurts
  // nothing.
  void Attack(IDamageable* damager, float damage);
  // The first entry that is not dead, or nullptr.
  IDamageable* GetFirstDamageable();

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

}  // namespace Thornquill::Game
