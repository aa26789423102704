#include "thornquill/Game/Flow/GameTime.h"

#include <cmath>

namespace Thornquill::Game {

GameTime::GameTime(float sec) {
  int s = 0;
  if (sec >= 2147483520.f)
    s = 2147483520;  // the largest float below the int range: no overflow on conversion
  else if (sec > 0.f)
    s = static_cast<int>(std::trunc(sec));
  if (s >= 60) {
    minutes = s / 60;
    seconds = s % 60;
  } else {
    minutes = 0;
    seconds = s;
  }
}

std::string GameTime::ToString() const {
  return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

}  // namespace Thornquill::Game
