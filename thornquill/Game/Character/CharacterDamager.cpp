#include "thornquill/Game/Character/CharacterDamager.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/IDamageable.h"

namespace Thornquill::Game {

namespace {
// A destroyed entry counts as dead.
bool Dead(const engine::Ref<IDamagable>& d) { return !d || d->IsDead(); }
}  // namespace

void CharacterDamager::OnFirstFrame() {
  GameState* hub = GameState::instance.Get();
  if (hub && hub->player) character = &hub->player->Owner();
  damagables.clear();
}

void CharacterDamager::OnTriggerEnter(engine::Collider& other) {
  auto* d = other.Owner().FindComponent<IDamagable>();
  if (!d) return;
  const engine::SceneNode* self = character ? &character->Node() : nullptr;
  if (self && d->Position() == self) return;
  enterDamagableCache = d;
  damagables.emplace_back(d);
}

void CharacterDamager::OnTriggerLeave(engine::Collider& other) {
  auto* d = other.Owner().FindComponent<IDamagable>();
  if (!d) return;
  auto it = std::find_if(damagables.begin(), damagables.end(),
                         [&](const engine::Ref<IDamagable>& e) { return e.Raw() == d; });
  if (it == damagables.end()) return;
  exitDamagableCache = d;
  damagables.erase(it);
}

IDamagable* CharacterDamager::GetFirstDamagable() {
  for (auto& d : damagables)
    if (!Dead(d)) return d.Get();
  return nullptr;
}

void CharacterDamager::Attack(IDamagable* damager, float damage) {
  if (damagables.empty()) return;
  if (IDamagable* target = GetFirstDamagable()) {
    engine::Ref<IDamagable> keep(target);
    target->GetHit(damager, damage);
    if (keep) Attacked.Invoke(keep.Get());
    return;
  }
  std::erase_if(damagables, Dead);
}

}  // namespace Thornquill::Game
