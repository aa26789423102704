#pragma once
// The countdown shown before an interstitial: the game stops, "...", "..", "." at 0.9 s
// steps of real time, then the panel hides, the game's speed comes back and the ad shows.
#include <functional>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Text;
}
namespace Thornquill::Game {
class GameTimeController;
}

namespace Thornquill::Ad {

class AdBreakScreen : public engine::SceneComponent {
 public:
  engine::Ref<Game::GameTimeController> timeController;  // not used
  engine::Ref<engine::SceneObject> window;
  engine::Ref<engine::ui::Text> showAdWarningText;
  engine::Ref<engine::ui::Text> countdownText;

  static constexpr float kStepSeconds = 0.9f;

  void Show(std::function<void()> showAd);
  bool IsCounting() const { return counting_; }

 protected:
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  engine::Routine Countdown(std::function<void()> showAd);
  void SetCountdown(const char* text);

  engine::RoutineId routine_;
  bool counting_ = false;
  float rememberedTimeScale_ = 1.f;
};

}  // namespace Thornquill::Ad
