#pragma once
// Minutes and seconds of a duration, as the HUD prints it ("2:05", "10:00", "0:09").
#include <string>

namespace Thornquill::Game {

struct GameTime {
  int minutes = 0;
  int seconds = 0;

  GameTime() = default;
  // Whole seconds by truncation (59.9 is 0:59). Negative or not-a-number durations count as
  // 0 and absurdly long ones are capped, so the clock never prints nonsense.
  explicit GameTime(float sec);

  int Minutes() const { return minutes; }
  int Seconds() const { return seconds; }
  std::string ToString() const;
};

}  // namespace Thornquill::Game
