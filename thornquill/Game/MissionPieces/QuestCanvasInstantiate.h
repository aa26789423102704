#pragma once
// A button canvas that places an item before the player and reports it (dig up a bone, drop
// a toy): shown while the player stands in a QuestOnTriggerActivateObject's trigger.
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Thornquill::Data::Levels {

class QuestCanvasInstantiate : public engine::SceneComponent {
 public:
  static constexpr float kRayHeight = 1.8f;
  static constexpr float kRayLength = 20.f;
  std::string soundOnInstantiate;
  std::uint32_t mask = 0xffffffffu;  // what the item may stand on
  std::string itemName;
  std::string localizationText;                   // the button's label; empty: "dig here"
  std::string instantiateObj;                     // template placed, may be empty
  std::vector<std::string> instantiateRandomObj;  // one of these placed at random, may be empty
  engine::Ref<engine::ui::Button> button;
  engine::Ref<engine::ui::Text> buttonText;
  engine::Ref<engine::SceneObject> player;  // the player's model, taken on each press

  // Shows or hides the canvas.
  void ActivateCanvas(bool active);
  // The press handler: places what there is to place and reports the item.
  void Press();
  // Where a press puts the item for a player at `feet` facing `forward` with the sideways
  // offset `side`: on the first solid thing below a point before the player that no wall
  // stands between, or before the player's feet when nothing is found below.
  glm::vec3 PlaceFor(const glm::vec3& feet, const glm::vec3& forward, const glm::vec3& right, float side) const;

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void Report();
  engine::EventToken clickToken_;
  engine::Ref<engine::ui::Button> wired_;
};

}  // namespace Thornquill::Data::Levels
