/*
 * Decides once per frame whether to press something in the running minigame. Step works down a
 * fixed order (pause, start button, catch-and-tap games, kick, icons) and returns at the first
 * that applies, so a later game is not reached while an earlier branch claims the frame. Press and
 * TapScreen do the pressing, and both feed the shared press count and the pause.
 */
#include "thornquill/Game/Minigames/MiniGamePlayer.h"

#include <algorithm>
#include <cmath>
#include <glm/vec2.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameTapIcon.h"
#include "thornquill/Game/Minigames/MinigameFootballDistance.h"

namespace Thornquill::Data::Levels {

void MiniGamePlayer::TapScreen(float x, float y) {
  auto& in = engine::input::Input::Get();
  if (byTouch) {
    in.TouchDown(0, {x, y});
    in.TouchUp(0, {x, y});
  } else {
    in.MouseMoved({x, y});
    in.MouseButtonDown(0, {x, y});
    in.MouseButtonUp(0, {x, y});
  }
  // Counted whether or not the tap hit something; a direct click in Press counts only when the
  // button accepts it.
  ++presses_;
  wait_ = kFramesBetweenPresses;
}

void MiniGamePlayer::Press(engine::ui::Button& button) {
  if (!throughInput) {
    if (button.Click()) ++presses_;
    wait_ = kFramesBetweenPresses;
    return;
  }
  glm::vec2 c[4];
  // Without screen corners no pause is set, so the next frame tries again.
  if (!engine::ui::UISystem::ScreenCorners(button, c)) return;
  const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  TapScreen(at.x, at.y);
}

bool MiniGamePlayer::Step(engine::Scene& scene) {
  MiniGameController* controller = scene.FindFirst<MiniGameController>();
  // (Read before the game is over: the winning kick ends it.)
  if (const auto* kicks = scene.FindFirst<MinigameFootballDistance>())
    longestKick_ = std::max(longestKick_, kicks->bestScore);
  if (!controller || !controller->IsActiveAndEnabled()) {
    catchTap_.Release();
    return false;
  }
  // A press sets 3, so the next three frames only count down and the fourth may press again.
  if (wait_ > 0) {
    --wait_;
    return true;
  }
  if (engine::ui::Button* start = controller->tutorialObjectButton.Get(); start && start->IsUsable()) {
    Press(*start);
    return true;
  }
  engine::SceneObject& setup = controller->Owner();
  catchTap_.throughInput = throughInput;
  catchTap_.byTouch = byTouch;
  // The helper keeps its own running total, so only the taps added by this call are counted.
  if (const int before = catchTap_.Taps(); catchTap_.Step(setup)) {
    presses_ += catchTap_.Taps() - before;
    return true;
  }
  if (auto* gauge = setup.FindComponent<MinigameFootballDistanceGauge>()) {
    engine::ui::Button* kick = gauge->gaugeButton.Get();
    if (!kick || !kick->IsUsable()) return true;
    if (gauge->activeChangeForce && gauge->CurrentFillAmount() >= kPower)
      Press(*kick);
    else if (!gauge->activeChangeForce && gauge->activeChangeDirection &&
             std::abs(gauge->CurrentDirection()) < kAimDegrees)
      Press(*kick);
    return true;
  }
  if (auto* tap = setup.FindComponent<MiniGameTapIcon>()) {
    for (auto& ref : tap->iconObjects) {
      IconObject* icon = ref.Get();
      // Drifting icons grow to a scale of just 0.44, so a threshold above that would leave them
      // untapped.
      if (!icon || !icon->settings.isTarget || icon->Node().LocalScale().x < 0.4f) continue;
      engine::ui::RectNode* rect = icon->rectNode.Get();
      if (!rect) continue;
      const auto c = rect->ScreenCorners();
      const glm::vec2 at = (c[0] + c[2]) * 0.5f;
      if (throughInput) {
        TapScreen(at.x, at.y);
      } else {
        tap->TapAt(at);
        ++presses_;
        wait_ = kFramesBetweenPresses;
      }
      // Must leave the loop: a tap can erase the icon from the list being walked.
      break;
    }
  }
  return true;
}

}  // namespace Thornquill::Data::Levels
