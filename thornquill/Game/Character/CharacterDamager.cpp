/*
 * Tracks damageable objects that enter a trigger volume and passes an attack on to one of them.
 * Enter and leave events maintain the list in order of arrival; Attack takes the first living
 * entry, hurts it and then tells the subscribers of Attacked.
 */
#include "thornquill/Game/Character/CharacterDamager.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

namespace {
// A destroyed entry counts as dead.
bool Dead(const engine::Ref<IDamageable>& d) { return !d || d->IsDead(); }
}  // namespace

void CharacterDamager::OnFirstFrame() {
  GameState* hub = GameState::instance.Get();
  if (hub && hub->player) character = &hub->player->Owner();
  damageables.clear();
}

void CharacterDamager::OnTriggerEnter(engine::Collider& other) {
  auto* d = other.Owner().FindComponent<IDamageable>();
  if (!d) return;
  const engine::SceneNode* self = character ? &character->Node() : nullptr;
  // Compares scene nodes, so the player's own colliders are not listed.
  if (self && d->Position() == self) return;
  enterDamageableCache = d;
  // Duplicates are not filtered: a target that enters twice is listed twice, and a leave erases
  // just one entry, so it stays until the second leave.
  damageables.emplace_back(d);
}

void CharacterDamager::OnTriggerLeave(engine::Collider& other) {
  auto* d = other.Owner().FindComponent<IDamageable>();
  if (!d) return;
  auto it = std::find_if(damageables.begin(), damageables.end(),
                         [&](const engine::Ref<IDamageable>& e) { return e.Raw() == d; });
  if (it == damageables.end()) return;
  exitDamageableCache = d;
  damageables.erase(it);
}

IDamageable* CharacterDamager::GetFirstDamageable() {
  for (auto& d : damageables)
    if (!Dead(d)) return d.Get();
  return nullptr;
}

void CharacterDamager::Attack(IDamageable* damager, float damage) {
  if (damageables.empty()) return;
  if (IDamageable* target = GetFirstDamageable()) {
    // The hit may destroy the target; the reference then turns empty and Attacked is not raised.
    engine::Ref<IDamageable> keep(target);
    target->GetHit(damager, damage);
    if (keep) Attacked.Invoke(keep.Get());
    return;
  }
  // Reached when no entry is alive, so this empties the list.
  std::erase_if(damageables, Dead);
}

}  // namespace Thornquill::Game
