#pragma once
// A trail of step markers (footprints) that hands the quest arrow from one marker to the
// next, and the trigger that switches the arrow off for the rest of the mission.
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/render/Components.h"

namespace Thornquill::Data::Levels {

class IArrowTarget;
class QuestStepsController;
class QuestFadeOut;

class QuestSteps : public engine::SceneComponent {
 public:
  std::vector<engine::Ref<engine::render::MeshRenderer>> steps;  // the marker's footprints
  glm::vec4 startColor{0.35f, 0.25f, 0.15f, 1.f};
  glm::vec4 enteredColor{0.95f, 0.85f, 0.3f, 1.f};
  IArrowTarget* arrowTarget = nullptr;  // on the same object; taken by Init
  engine::Ref<QuestStepsController> controller;

  void Init(QuestStepsController& owner);
  void EnableTarget(bool enable);
  void Paint(const glm::vec4& color);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};

class QuestStepsController : public engine::SceneComponent {
 public:
  std::vector<engine::Ref<QuestSteps>> steps;  // in order along the trail

  void Entered(QuestSteps& marker);

 protected:
  void OnFirstFrame() override;
};

class QuestDisableArrow : public engine::SceneComponent {
 public:
  engine::Ref<QuestFadeOut> fadeOut;

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Thornquill::Data::Levels
