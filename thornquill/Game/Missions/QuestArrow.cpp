/*
 * Keeps an arrow model pointed at the nearest active target of the running mission. Enable gathers
 * the targets and starts two routines: one turns the arrow each frame, the other picks the nearest
 * target again every 1.2 seconds. They meet in currentTarget, which the second writes and the
 * first reads, and hasTargets keeps the second one going.
 */
#include "thornquill/Game/Missions/QuestArrow.h"

#include <glm/geometric.hpp>
#include <limits>

namespace Thornquill::Data::Levels {

namespace {
// A node read as none once its object is gone.
engine::Ref<engine::SceneNode> Track(engine::SceneNode* node) {
  if (!node) return {};
  return engine::Ref<engine::SceneNode>(node, node->Owner().LifetimeHandle());
}
}  // namespace

void QuestArrow::SetArrow(engine::SceneNode& arrow) { arrowTransform = Track(&arrow); }

void QuestArrow::Enable(const std::vector<engine::SceneObject*>& objects) {
  targets.clear();
  for (engine::SceneObject* o : objects) {
    if (!o || !o->ActiveInHierarchy()) continue;
    for (IArrowTarget* t : o->FindComponentsInChildren<IArrowTarget>(false)) targets.emplace_back(t);
  }
  if (targets.empty()) return;
  currentTarget = Track(CalculateTarget());
  hasTargets = false;
  if (!currentTarget) return;
  hasTargets = true;
  // Ends the routines of an earlier Enable, so that two pairs never run at once.
  StopRoutine(pointOnTargetCr);
  StopRoutine(recalculateTargetCr);
  if (!IsActiveAndEnabled()) return;
  pointOnTargetCr = StartRoutine(PointOnTarget());
  recalculateTargetCr = StartRoutine(RecalculateTarget());
}

void QuestArrow::Disable() {
  StopRoutine(pointOnTargetCr);
  StopRoutine(recalculateTargetCr);
  hasTargets = false;
  ShowArrow(false);
}

void QuestArrow::OnDisabled() { hasTargets = false; }

engine::SceneNode* QuestArrow::CalculateTarget() {
  const glm::vec3 from = Node().Position();
  IArrowTarget* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const auto& ref : targets) {
    IArrowTarget* t = ref.Get();
    if (!t || !t->IsActive()) continue;
    const float d = glm::distance(from, t->GetTransform().Position());
    // The strict comparison keeps the earlier target when two are equally far.
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  // With a draw distance of 7, a target 7 away hides the arrow and one 7.1 away shows it. No
  // target hides it too.
  ShowArrow(best && bestDistance > best->DistDrawArrow());
  return best ? &best->GetTransform() : nullptr;
}

bool QuestArrow::Shown() const {
  engine::SceneNode* arrow = arrowTransform.Get();
  return arrow && arrow->Owner().ActiveSelf();
}

void QuestArrow::ShowArrow(bool shown) {
  if (engine::SceneNode* arrow = arrowTransform.Get()) arrow->Owner().SetActive(shown);
}

engine::Routine QuestArrow::PointOnTarget() {
  for (;;) {
    engine::SceneNode* arrow = arrowTransform.Get();
    engine::SceneNode* target = currentTarget.Get();
    if (arrow && target) {
      const glm::vec3 to = target->Position();
      // Looking at a point on top of the arrow gives no direction, so it keeps its last one.
      if (glm::distance(to, arrow->Position()) > 1e-3f) arrow->LookAt(to);
    }
    co_await engine::NextFrame();
  }
}

engine::Routine QuestArrow::RecalculateTarget() {
  while (hasTargets) {
    // The wait comes first because Enable has just chosen a target.
    co_await engine::WaitSeconds(kRecalculateSeconds);
    currentTarget = Track(CalculateTarget());
    if (!currentTarget) {
      // Clearing the flag also ends this loop; tracking starts again only with another Enable.
      hasTargets = false;
      StopRoutine(pointOnTargetCr);
    }
  }
}

}  // namespace Thornquill::Data::Levels
