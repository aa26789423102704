/*
 * Turns the contacts of tagged probe colliders into swim commands on the input found among their
 * parents, and keeps one water height shared by the volumes.
 */
#include "thornquill/Game/Player/WaterTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/Player/IInput.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

float WaterTrigger::Level() const {
  if (auto* box = FindComponent<engine::WaterVolume>()) return box->SurfaceHeight();
  return Node().Position().y;
}

// Sampled once: if the volume moves later, Level() follows it but the shared height does not.
void WaterTrigger::OnCreate() { waterLevel = Level(); }

void WaterTrigger::SetSwim(engine::Collider& other, bool swim) {
  if (!other.Owner().TagContains(Tags::kWaterCheck)) return;
  if (auto* input = other.Owner().FindComponentInParents<IInput>()) input->SetSwim(swim);
}

void WaterTrigger::OnTriggerEnter(engine::Collider& other) { SetSwim(other, true); }
void WaterTrigger::OnTriggerLeave(engine::Collider& other) { SetSwim(other, false); }

}  // namespace Thornquill::Game
