/*
 * Turns the player's entry into an item's trigger into one use, then hands the object to its
 * controller, or straight to the pool when it has none.
 */
#include "thornquill/Game/Items/InteractibleItem.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Items/ItemController.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

void InteractibleItem::OnEnabled() { used = false; }

PopupController* InteractibleItem::Popups() const { return itemController ? itemController->popup.Get() : nullptr; }

void InteractibleItem::OnTriggerEnter(engine::Collider& other) {
  if (used || !other.Owner().TagContains(Tags::kPlayer)) return;
  // Set before Interract, so another trigger event cannot use the item twice; OnEnabled clears it.
  used = true;
  Interract();
  if (ItemController* ctrl = itemController.Get())
    ctrl->ReturnToPool(Owner());
  else
    engine::Pool::Get().Release(Owner());
}

}  // namespace Thornquill::Game
