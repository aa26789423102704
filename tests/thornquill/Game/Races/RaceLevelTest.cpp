// A race's level on a real game state hub: a timed race won stops its clock before the win,
// so the clock cannot run out under the win screen and lose the race as well.
#include <gtest/gtest.h>

#include "tests/thornquill/Game/Flow/HubFixture.h"
#include "thornquill/Data/Levels/LevelData.h"

namespace {

using flow_test::HubScene;
namespace lv = Thornquill::Data::Levels;

TEST(RaceLevel, ATimedRaceWonStopsItsCountdownBeforeTheWinAndWinsOnce) {
  HubScene s;
  s.rt.StepFrames(2);
  lv::LevelRaceTime level;
  level.time = 5.f;
  level.loseMessage = "questLoseRace";
  bool runningAtWin = true;
  int wins = 0, loses = 0;
  s.hub->Win.Subscribe([&] {
    ++wins;
    runningAtWin = s.hud->IsRoutineRunning(s.hud->timerRoutine);
  });
  s.hub->Lose.Subscribe([&] { ++loses; });
  s.quests->running = true;
  level.Listen(*s.hub);
  EXPECT_TRUE(s.hud->IsRoutineRunning(s.hud->timerRoutine));
  // The race's last checkpoint, reported twice in one step.
  s.hub->PlayerReachedPoint();
  s.hub->PlayerReachedPoint();
  EXPECT_EQ(wins, 1);
  EXPECT_FALSE(runningAtWin) << "the countdown was still running when the win was raised";
  s.rt.StepFrames(60 * 7);
  EXPECT_EQ(loses, 0) << "the clock ran out after the win";
  level.Unlisten();
}

}  // namespace
