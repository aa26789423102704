#pragma once
// What a running mission counts on and asks of the game state hub: the events of play it
// counts, the score multiplier a destruction mission sets, the countdown and the win. The
// game's hub (Game::GameState) is this and much more; a level knows only this part, so the
// missions' data and their counting live in Data without the game's scene code.
#include <string>

#include "engine/core/EventList.h"

namespace Thornquill::Data::Levels {

class LevelHub {
 public:
  virtual ~LevelHub() = default;

  engine::EventList<int> ScoresChanged;       // points earned, already multiplied
  engine::EventList<int> LevelScoresChanged;  // the level score, new value
  engine::EventList<std::string> BotKill;
  engine::EventList<> CoinPicked;
  engine::EventList<std::string> ItemCollected;
  engine::EventList<> PointReached;

  // Factor applied to earned points. Destruction missions set it to 1 while they listen
  // and put back what they found when they stop; until one runs, points count in full.
  float scoresMultiplier = 1.f;

  // Wins the running mission.
  virtual void LevelFinished() = 0;
  // Starts the countdown of `time` seconds; `whenTimeIsUpWin` decides the outcome.
  virtual void StartTimer(float time, bool whenTimeIsUpWin) = 0;
  virtual void StopTimer() = 0;
};

}  // namespace Thornquill::Data::Levels
