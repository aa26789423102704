#include "thornquill/Game/Interface/PopupController.h"

#include <algorithm>
#include <cstdio>

#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void PopupController::Show(const glm::vec3& position, const std::string& text, const glm::vec4& color, float time,
                           float freezeTime, engine::SceneObject* cam) {
  engine::SceneObject* obj = engine::Pool::Get().Acquire(kPopupTemplate, position);
  Popup* popup = obj ? obj->FindComponent<Popup>() : nullptr;
  if (!popup) {  // the pool has logged a missing template; a template without its component is released
    if (obj) engine::Pool::Get().Release(*obj);
    return;
  }
  // Listed before it starts: a popup with no time left goes back at once, through Release.
  popups.emplace_back(obj);
  popup->Show(*this, position, text, color, time, freezeTime, cam);
}

glm::vec4 PopupController::DamageColor(IDamageable* hurt) {
  GameState* hub = GameState::instance.Get();
  CharacterStats* player = hub ? hub->player.Get() : nullptr;
  if (!hurt || !player) return kDamageDealtColor;
  // The player's body may stand in for its stats: the same place is the same animal.
  const bool isPlayer = hurt == player || (hurt->Position() && hurt->Position() == player->Position());
  return isPlayer ? kDamageTakenColor : kDamageDealtColor;
}

void PopupController::ShowDamage(const glm::vec3& position, float damage, IDamageable* hurt) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(damage));
  Show(position + glm::vec3(0.f, 1.f, 0.f), text, DamageColor(hurt), 2.f, 0.f);
}

void PopupController::ShowXp(const glm::vec3& position, const std::string& text, float time, float freezeTime) {
  engine::SceneObject* obj = engine::Pool::Get().Acquire(kPopupXpTemplate, position);
  PopupXp* popup = obj ? obj->FindComponent<PopupXp>() : nullptr;
  if (!popup) {
    if (obj) engine::Pool::Get().Release(*obj);
    return;
  }
  popups.emplace_back(obj);
  popup->ShowXp(*this, position, text, time, freezeTime);
}

void PopupController::Release(engine::SceneObject& popup) {
  auto it = std::find_if(popups.begin(), popups.end(), [&](const auto& r) { return r.Get() == &popup; });
  if (it != popups.end()) popups.erase(it);
  engine::Pool::Get().Release(popup);
}

}  // namespace Thornquill::Game
