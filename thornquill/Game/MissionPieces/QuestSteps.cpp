/*
 * Leads the player along a row of markers by keeping the arrow target active on the next one. The
 * controller initialises its markers on the first frame and activates the first; each marker then
 * reports the player's entry through Entered and recolours its footprints. A separate trigger
 * disables the arrow through the quest controller and starts the fade.
 */
#include "thornquill/Game/MissionPieces/QuestSteps.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/MissionPieces/QuestWorldPieces.h"
#include "thornquill/Game/Missions/ArrowTarget.h"
#include "thornquill/Game/Missions/QuestController.h"

namespace Thornquill::Data::Levels {

void QuestSteps::Init(QuestStepsController& owner) {
  controller = engine::Ref<QuestStepsController>(&owner);
  arrowTarget = FindComponent<IArrowTarget>();
  Paint(startColor);
}

void QuestSteps::EnableTarget(bool enable) {
  if (arrowTarget) arrowTarget->SetActive(enable);
}

void QuestSteps::Paint(const glm::vec4& color) {
  for (auto& s : steps) {
    if (!s) continue;
    // Each footprint keeps a material of its own, so one marker's colour leaves the others'.
    if (!s->material || s->material.use_count() > 1) {
      // A count above one means the material has another owner, so it is copied. Once the
      // footprint is the sole owner, later paints reuse it.
      auto m = s->material ? std::make_shared<engine::render::Material>(*s->material)
                           : engine::render::Material::Make(color);
      s->material = m;
    }
    s->material->color = color;
    s->material->MarkChanged();
  }
}

void QuestSteps::OnTriggerEnter(engine::Collider& other) {
  if (!IsPlayer(other)) return;
  if (controller) controller->Entered(*this);
  Paint(enteredColor);
}

void QuestStepsController::OnFirstFrame() {
  for (auto& s : steps)
    if (s) {
      s->Init(*this);
      s->EnableTarget(false);
    }
  if (!steps.empty() && steps.front()) steps.front()->EnableTarget(true);
}

void QuestStepsController::Entered(QuestSteps& marker) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i]) steps[i]->EnableTarget(false);
    if (steps[i].Get() == &marker) at = i;
  }
  // With five markers, entering index 2 activates 3, and entering index 4 leaves none active.
  // Going back to index 0 activates 1 again.
  if (at + 1 < steps.size() && steps[at + 1]) steps[at + 1]->EnableTarget(true);
}

void QuestDisableArrow::OnTriggerEnter(engine::Collider& other) {
  if (!IsPlayer(other)) return;
  if (auto* hub = Hub(); hub && hub->questController) hub->questController->DisableArrow();
  if (fadeOut) fadeOut->Init();
}

}  // namespace Thornquill::Data::Levels
