#pragma once
// The scene's mission runner: offers a mission when the player meets a quest giver, runs
// it, and ends it on a win, a faint or a loss.
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Missions/MissionTemplateBuilder.h"

namespace Thornquill::Data::Levels {

class QuestController : public engine::SceneComponent {
 public:
  // Places the running mission's objects; set by the scene.
  MissionTemplateBuilder buildTemplates;

  // Switches the quest arrow off for the rest of the running mission.
  void DisableArrow();
};

}  // namespace Thornquill::Data::Levels
