#include "thornquill/Game/Player/WaterTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/Player/IInput.h"

namespace Thornquill::Game {

float EnterWaterIInput::Level() const {
  if (auto* box = FindComponent<engine::WaterVolume>()) return box->SurfaceHeight();
  return Node().Position().y;
}

void EnterWaterIInput::OnCreate() { waterLevel = Level(); }

void EnterWaterIInput::SetSwim(engine::Collider& other, bool swim) {
  if (!other.Owner().HasTag(TAG_WATER_CHECK)) return;
  if (auto* input = other.Owner().FindComponentInParents<IInput>()) input->SetSwim(swim);
}

void EnterWaterIInput::OnTriggerEnter(engine::Collider& other) { SetSwim(other, true); }
void EnterWaterIInput::OnTriggerLeave(engine::Collider& other) { SetSwim(other, false); }

}  // namespace Thornquill::Game
