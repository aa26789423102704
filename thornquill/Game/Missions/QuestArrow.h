#pragma once
// The quest arrow: a 3-D arrow near the player that points at the nearest active target of
// the running mission, and the two ready-made targets mission objects carry.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Missions/ArrowTarget.h"

namespace Thornquill::Data::Levels {

// A target switched on and off by hand (a step of a trail, a point to reach).
class DefaultArrowTarget : public engine::SceneComponent, public IArrowTarget {
 public:
  float distanceDrawArrow = 7.f;
  bool isActive = true;

  engine::SceneNode& GetTransform() override { return Node(); }
  bool IsActive() const override { return isActive; }
  void SetActive(bool active) override { isActive = active; }
  float DistDrawArrow() const override { return distanceDrawArrow; }
};

// A target that counts while its object is shown in the scene (an item not picked up yet).
class ActiveArrowTarget : public engine::SceneComponent, public IArrowTarget {
 public:
  float distanceDrawArrow = 7.f;

  engine::SceneNode& GetTransform() override { return Node(); }
  bool IsActive() const override { return Owner().ActiveInHierarchy() && !Owner().IsBeingDestroyed(); }
  void SetActive(bool) override {}
  float DistDrawArrow() const override { return distanceDrawArrow; }
};

class QuestArrow : public engine::SceneComponent {
 public:
  static constexpr float kRecalculateSeconds = 1.2f;

  // The arrow model; its object is shown and hidden.
  engine::Ref<engine::SceneNode> arrowTransform;
  std::vector<engine::Ref<IArrowTarget>> targets;
  engine::Ref<engine::SceneNode> currentTarget;
  engine::RoutineId pointOnTargetCr;
  engine::RoutineId recalculateTargetCr;
  bool hasTargets = false;

  void SetArrow(engine::SceneNode& arrow);
  // Collects the targets on `objects` and their active children and starts tracking the
  // nearest active one.
  void Enable(const std::vector<engine::SceneObject*>& objects);
  // Stops tracking and hides the arrow.
  void Disable();
  // The nearest active target's node (or none); shows the arrow exactly when that target
  // lies beyond its draw distance.
  engine::SceneNode* CalculateTarget();
  // Whether the arrow model is shown.
  bool Shown() const;

 protected:
  void OnDisabled() override;

 private:
  engine::Routine PointOnTarget();
  engine::Routine RecalculateTarget();
  void ShowArrow(bool shown);
};

}  // namespace Thornquill::Data::Levels
