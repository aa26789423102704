#pragma once
// The head-up display of a gameplay scene. For now it runs the mission countdown only:
// the bars and counters join it later.
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine::ui {
class Text;
}

namespace Thornquill::Game {

class HUDController : public engine::SceneComponent {
 public:
  // The level countdown; its object is shown only while a countdown runs.
  engine::Ref<engine::ui::Text> levelTimerText;
  // The countdown that runs now, or none.
  engine::RoutineId timerRoutine;

  // Counts `time` seconds of game time down and then tells the hub that time is up.
  // Starting a countdown does not stop one that already runs; only the newest is kept.
  void StartTimer(float time);
  // Stops the countdown, if any, and hides the timer text.
  void StopTimer();

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine CountDown(float time);
  void ShowTimerText(bool shown);
  void Display(float time);
};

}  // namespace Thornquill::Game
