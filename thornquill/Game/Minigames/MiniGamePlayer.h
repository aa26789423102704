#pragma once
// Plays a running minigame as a steady player would, one frame at a time: for the headless
// autoplay and the tests. It presses the instructions' start button, kicks when the power
// gauge is nearly full and again when the aim points ahead, and taps the grown targets of
// tap-the-icons, never the others. It presses only what a player can press: the buttons
// (clicked, or through the input layer as a mouse click on the screen) and taps.
#include "engine/core/Ref.h"
#include "thornquill/Game/Minigames/CatchTapPieces.h"

namespace engine {
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGamePlayer {
 public:
  // The kick's power and aim it waits for.
  static constexpr float kPower = 0.9f;
  static constexpr float kAimDegrees = 4.f;
  // Frames it leaves between two presses, so each press is seen before the next.
  static constexpr int kFramesBetweenPresses = 3;

  // Presses as a mouse click through the input layer instead of clicking the button itself.
  bool throughInput = false;
  // Through the input layer, a finger's touch instead of the mouse.
  bool byTouch = false;

  // One frame: true while a minigame runs (whatever else plays should leave the animal be).
  bool Step(engine::Scene& scene);
  int Presses() const { return presses_; }
  // The longest kick of the long-kick games it has played, in metres (0 before any).
  int LongestKick() const { return longestKick_; }

 private:
  void Press(engine::ui::Button& button);
  void TapScreen(float x, float y);
  CatchTapPlayer catchTap_;  // the orchard and the balloons
  int wait_ = 0;
  int presses_ = 0;
  int longestKick_ = 0;
};

}  // namespace Thornquill::Data::Levels
