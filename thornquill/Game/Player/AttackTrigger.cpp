#include "thornquill/Game/Player/AttackTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void AttackTrigger::OnFirstFrame() {
  info = FindComponentInParents<CharacterStats>();
  _collider = FindComponent<engine::Collider>();
  if (_collider) {
    // The collider stays enabled: the locomotion controller switches the whole object on and
    // off around each attack, and a disabled collider would never touch anything.
    _collider->SetTrigger(true);
  } else {
    engine::Log::Warning("{} needs a Collider so 'AttackTrigger' can function correctly", Owner().Name());
  }
  Owner().SetActive(false);
}

void AttackTrigger::OnTriggerEnter(engine::Collider& other) {
  enemy = other.Owner().FindComponent<IDamageable>();
  if (!enemy || !info) return;
  engine::Ref<IDamageable> hit = enemy;
  hit->GetHit(info.Get(), info->Damage());
  if (hit) EnemyAttacked.Invoke(hit.Get());
}

}  // namespace Thornquill::Game
