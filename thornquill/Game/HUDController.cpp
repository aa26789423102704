/*
 * Runs the mission countdown as a routine that rewrites the timer text once a second and reports
 * to the hub at the end.
 */
#include "thornquill/Game/HUDController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/GameState.h"
#include "thornquill/Game/GameTime.h"

namespace Thornquill::Game {

void HUDController::OnFirstFrame() { ShowTimerText(false); }

void HUDController::StartTimer(float time) { timerRoutine = StartRoutine(CountDown(time)); }

void HUDController::StopTimer() {
  StopRoutine(timerRoutine);
  ShowTimerText(false);
}

// A time of 3 shows 3, 2, 1 and 0, then calls TimeIsUp; zero or less calls it without a one-second
// wait. The last value stays up one more frame.
engine::Routine HUDController::CountDown(float time) {
  co_await engine::NextFrame();
  ShowTimerText(true);
  Display(time);
  while (time > 0.f) {
    co_await engine::WaitSeconds(1.f);
    time -= 1.f;
    Display(time);
  }
  if (GameState* hub = GameState::instance.Get()) hub->TimeIsUp();
  co_await engine::NextFrame();
  ShowTimerText(false);
}

void HUDController::ShowTimerText(bool shown) {
  if (levelTimerText) levelTimerText->Owner().SetActive(shown);
}

void HUDController::Display(float time) {
  if (levelTimerText) levelTimerText->SetText(GameTime(time).ToString());
}

}  // namespace Thornquill::Game
