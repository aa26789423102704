#pragma once
// InteractibleItem: a pickup the item controller scatters around the player. The player
// walking into it uses it once, and it goes back to the pool.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class ItemController;
class PopupController;

class InteractibleItem : public engine::SceneComponent {
 public:
  engine::Ref<ItemController> itemController;
  bool used = false;

  // What picking the item up does.
  virtual void Interract() = 0;

 protected:
  void OnEnabled() override;
  void OnTriggerEnter(engine::Collider& other) override;
  // The popups of the item's controller, if it has one.
  PopupController* Popups() const;
};

}  // namespace Thornquill::Game
