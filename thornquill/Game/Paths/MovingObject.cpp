/*
 * Finds the popup controller for a walker; one with a spawning controller uses that controller's
 * popups, with no fallback to the scene.
 */
#include "thornquill/Game/Paths/MovingObject.h"

#include "engine/core/Runtime.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Paths/PathController.h"

namespace Thornquill::Game {

PopupController* MovingObject::Popups() const {
  if (PathController* c = controller.Get()) return c->popup.Get();
  return engine::Runtime::Current().FindFirst<PopupController>();
}

}  // namespace Thornquill::Game
