/*
 * Finds the popup display for a moving object: its path controller's own, even if null, otherwise
 * the runtime's first one.
 */
#include "thornquill/Game/MovingObject.h"

#include "engine/core/Runtime.h"
#include "thornquill/Game/PathController.h"
#include "thornquill/Game/PopupController.h"

namespace Thornquill::Game {

PopupController* MovingObject::Popups() const {
  if (PathController* c = controller.Get()) return c->popup.Get();
  return engine::Runtime::Current().FindFirst<PopupController>();
}

}  // namespace Thornquill::Game
