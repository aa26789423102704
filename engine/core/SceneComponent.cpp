/*
 * Passes a component's enable changes and routine calls on to the current runtime, and does
 * without one where it can, except when starting a routine.
 */
#include "engine/core/SceneComponent.h"

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

SceneComponent::~SceneComponent() = default;

SceneNode& SceneComponent::Node() const { return owner_->Node(); }

void SceneComponent::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (auto* rt = Runtime::TryCurrent()) rt->Refresh(*this);
}

// These base versions clear their own bit in wants_, so an override that calls its base clears it
// too.
void SceneComponent::OnPhysicsStep() { wants_ &= static_cast<std::uint8_t>(~kWantsPhysics); }
void SceneComponent::OnFrame() { wants_ &= static_cast<std::uint8_t>(~kWantsFrame); }
void SceneComponent::OnAfterFrame() { wants_ &= static_cast<std::uint8_t>(~kWantsAfterFrame); }

// Refused while the component is not running: the routine is discarded and an empty id returned.
RoutineId SceneComponent::StartRoutine(Routine routine) {
  if (!running_) {
    Log::Warning("Routine not started: component on '{}' is not active and enabled", owner_ ? owner_->Name() : "?");
    return {};
  }
  return Runtime::Current().Routines().Start(this, std::move(routine));
}

// The caller's id is reset even when no runtime exists.
void SceneComponent::StopRoutine(RoutineId& id) {
  if (auto* rt = Runtime::TryCurrent()) rt->Routines().Stop(id);
  id = {};
}

void SceneComponent::StopAllRoutines() {
  if (routines_.empty()) return;
  if (auto* rt = Runtime::TryCurrent()) rt->Routines().StopAll(*this);
}

bool SceneComponent::IsRoutineRunning(RoutineId id) const {
  auto* rt = Runtime::TryCurrent();
  return rt && rt->Routines().IsRunning(id);
}

}  // namespace engine
