#include "thornquill/Game/Home/OnLevelTeleportBack.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"

namespace Thornquill::Game {

void OnLevelTeleportBack::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(PLAYER_TAG)) return;
  if (OnLevelLoadTeleport* t = teleport.Get()) t->TeleportBack();
}

}  // namespace Thornquill::Game
