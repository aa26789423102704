/*
 * Turns the player's contact with the exit trigger into a TeleportBack call, which does the actual
 * move and the unloading.
 */
#include "thornquill/Game/Home/OnLevelTeleportBack.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

void OnLevelTeleportBack::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  if (OnLevelLoadTeleport* t = teleport.Get()) t->TeleportBack();
}

}  // namespace Thornquill::Game
