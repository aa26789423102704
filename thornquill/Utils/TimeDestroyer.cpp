/*
 * Enabling the component starts a routine that waits, then destroys the owner.
 */
#include "thornquill/Utils/TimeDestroyer.h"

#include "engine/core/SceneObject.h"

namespace Thornquill::Utils {

// The delay is copied here; changing destroyTime later leaves this wait unchanged.
void TimeDestroyer::OnEnabled() { StartRoutine(DestroyAfter(destroyTime)); }

void TimeDestroyer::OnDestroyed() { StopAllRoutines(); }

engine::Routine TimeDestroyer::DestroyAfter(float seconds) {
  co_await engine::WaitSeconds(seconds);
  engine::Destroy(Owner());
}

}  // namespace Thornquill::Utils
