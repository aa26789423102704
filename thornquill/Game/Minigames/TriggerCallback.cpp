/*
 * Filters a trigger volume's enter and leave events by the listener's tag: entering hands over the
 * collider's owner, leaving is a bare signal, and without a listener neither does anything.
 */
#include "thornquill/Game/Minigames/TriggerCallback.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Thornquill::Data::Levels {

void TriggerCallback::OnTriggerEnter(engine::Collider& other) {
  if (listener && other.Owner().TagContains(listener->Tag())) listener->OnEnter(other.Owner());
}

void TriggerCallback::OnTriggerLeave(engine::Collider& other) {
  if (listener && other.Owner().TagContains(listener->Tag())) listener->OnExit();
}

}  // namespace Thornquill::Data::Levels
