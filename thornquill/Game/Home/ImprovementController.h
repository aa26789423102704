#pragma once
// The home's plots: walking into a plot offers its improvement (title, bonus, price and a
// buy button, usable whatever the money: short of gold, a press says so); a bought plot
// just names what it gives. Buying takes the gold, builds the
// plot, recomputes the player's stats, tells the hub and saves at once. A one-time hint
// explains the home on its first visit.
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/Home/HomeData.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
namespace Thornquill::Game {
class GUITextFadeOut;
}

namespace Thornquill::Game {

class ImprovementObject;

class ImprovementController : public engine::SceneComponent {
 public:
  static constexpr float kHintDelay = 1.f;
  static constexpr float kHintCloseDelay = 1.5f;

  engine::Ref<engine::ui::Button> buyButton;
  engine::Ref<engine::ui::Text> improvementNameText;
  engine::Ref<engine::ui::Text> improvementStatsText;
  engine::Ref<engine::ui::Text> improvementPriceText;
  engine::Ref<Game::GUITextFadeOut> message;
  engine::Ref<engine::SceneObject> homeTutorMessage;
  engine::Ref<engine::ui::Text> homeTutorText;
  engine::Ref<engine::ui::Button> closeTutorButton;
  // True while the hint may not be closed yet.
  bool blockTutor = false;

  // The player walked into a plot.
  void ShowImprovement(Thornquill::Data::Home::HomeData::Improvement& improvement, ImprovementObject& improvementObj);
  // Offers an improvement not built yet.
  void BuyLogic(Thornquill::Data::Home::HomeData::Improvement& improvement, ImprovementObject& improvementObj);
  // The player left a plot.
  void HideImprovement(Thornquill::Data::Home::HomeData::Improvement* improvement);
  // What the buy button does for that plot.
  void Purchase(Thornquill::Data::Home::HomeData::Improvement& improvement, ImprovementObject& improvementObj);
  void CloseTutor();

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine ShowTutor();
  engine::Routine UnblockTutor();
  Thornquill::Data::Home::HomeData* Data() const;
};

}  // namespace Thornquill::Game
