// How each kind of mission counts on a real game state hub: what counts, when a run
// finishes, its countdown and the score multiplier it borrows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Time.h"
#include "tests/thornquill/Game/Flow/HubFixture.h"
#include "thornquill/Data/Levels/LevelData.h"

namespace {

using flow_test::HubScene;
namespace lv = Thornquill::Data::Levels;

// A level of each counting kind with a goal, and how to raise one event it counts and one
// it ignores.
struct KindCase {
  // Shown in failure traces, and also read by the progress test to choose the goal: a name
  // containing "scores", or exactly "destruction", gets 45 instead of 3. Renaming a case can
  // therefore break that test.
  const char* name;
  // Builds a new level on each call, so no counters carry over between tests.
  std::function<std::unique_ptr<lv::Level>(int goal)> make;
  // One call must be one step towards the goal: one kill, item or coin, or 15 points.
  std::function<void(Thornquill::Game::GameState&)> counted;
  std::function<void(Thornquill::Game::GameState&)> ignored;  // empty: every event counts
};

std::vector<KindCase> Kinds() {
  using GS = Thornquill::Game::GameState;
  return {
      {"kill",
       [](int goal) {
         auto l = std::make_unique<lv::LevelKill>();
         l->needKills = goal;
         // With this flag on, the "Rat(3)" kill below counts only because the name is searched for
         // within the killed bot's name, not compared whole.
         l->needToKillSpecialName = true;
         l->specialName = "Rat";
         return l;
       },
       [](GS& h) { h.AddBotKilled("Rat(3)"); }, nullptr},
      {"collect",
       [](int goal) {
         auto l = std::make_unique<lv::LevelCollectItems>();
         // Item names must match in full and in letter case: "Apple" is ignored here, as "eggs" is
         // for "egg" in the next case.
         l->itemName = "apple";
         l->needItems = goal;
         return l;
       },
       [](GS& h) { h.GotItem("apple"); }, [](GS& h) { h.GotItem("Apple"); }},
      {"collect in time",
       [](int goal) {
         auto l = std::make_unique<lv::LevelCollectItemsTime>();
         l->itemName = "egg";
         l->needItems = goal;
         l->time = 60.f;
         return l;
       },
       [](GS& h) { h.GotItem("egg"); }, [](GS& h) { h.GotItem("eggs"); }},
      {"collect several kinds",
       [](int goal) {
         auto l = std::make_unique<lv::LevelCollectItemsMultipleKeys>();
         // The three names share one total, so three socks alone reach a goal of 3.
         l->itemName = {"ball", "sock", "slipper"};
         l->needItems = goal;
         return l;
       },
       [](GS& h) { h.GotItem("sock"); }, [](GS& h) { h.GotItem("shoe"); }},
      {"coins",
       [](int goal) {
         auto l = std::make_unique<lv::LevelCollectCoins>();
         l->needCoins = goal;
         return l;
       },
       [](GS& h) { h.GotCoin(); }, nullptr},
      {"destruction",
       [](int goal) {
         auto l = std::make_unique<lv::LevelDestruction>();
         // Fed through AddScores, which adds points; the two score kinds below use SetScores,
         // which takes the new total, hence their Scores() + 15.
         l->needScores = goal;
         return l;
       },
       [](GS& h) { h.AddScores(15); }, nullptr},
      {"scores",
       [](int goal) {
         auto l = std::make_unique<lv::LevelScores>();
         l->needScores = goal;
         return l;
       },
       [](GS& h) { h.SetScores(h.Scores() + 15); }, nullptr},
      {"scores in time",
       [](int goal) {
         auto l = std::make_unique<lv::LevelScoresTime>();
         l->needScores = goal;
         l->time = 60.f;
         return l;
       },
       [](GS& h) { h.SetScores(h.Scores() + 15); }, nullptr},
  };
}

TEST(Levels, AGoalOfZeroFinishesOnTheFirstCountedEventNotOnListen) {
  for (const KindCase& k : Kinds()) {
    SCOPED_TRACE(k.name);
    HubScene s;
    int wins = 0;
    s.hub->Win.Subscribe([&] { ++wins; });
    // A goal of 0 is already met before anything happens, so this shows that the goal is checked
    // only when a counted event arrives.
    auto level = k.make(0);
    level->Listen(*s.hub);
    EXPECT_EQ(wins, 0) << "listening wins nothing";
    // A std::function built from nullptr tests false, so kinds without an ignored event skip this
    // step.
    if (k.ignored) {
      k.ignored(*s.hub);
      EXPECT_EQ(wins, 0) << "an event the level does not count";
    }
    k.counted(*s.hub);
    EXPECT_EQ(wins, 1);
    level->Unlisten();
  }
}

TEST(Levels, TheProgressTextChangesOnEachCountedEventAndTheRunWinsOnceAtItsGoal) {
  for (const KindCase& k : Kinds()) {
    SCOPED_TRACE(k.name);
    HubScene s;
    int wins = 0;
    s.hub->Win.Subscribe([&] { ++wins; });
    // Scores are 15 a step: a goal of 45 is three counted events, like the others' 3.
    const bool points = std::string(k.name).find("scores") != std::string::npos || std::string(k.name) == "destruction";
    auto level = k.make(points ? 45 : 3);
    int reports = 0;
    // Subscribed before Listen, so the count of exactly 1 after the first event also shows that
    // Listen raises no report of its own.
    level->InfoChanged.Subscribe([&] { ++reports; });
    level->Listen(*s.hub);
    // Read after Listen, which resets the counters, so the first comparison starts from the run's
    // opening text.
    std::string text = level->GetLevelInfo();
    for (int i = 1; i <= 3; ++i) {
      k.counted(*s.hub);
      EXPECT_EQ(reports, i);
      EXPECT_NE(level->GetLevelInfo(), text) << "event " << i;
      text = level->GetLevelInfo();
      EXPECT_EQ(wins, i == 3 ? 1 : 0) << "event " << i;
    }
    // Past the goal, in the same run: still one win.
    k.counted(*s.hub);
    EXPECT_EQ(wins, 1) << "a run finishes once";
    level->Unlisten();
    // Unlistened: nothing counts any more.
    k.counted(*s.hub);
    // Three events up to the goal and one past it make 4: progress is still reported after the
    // win, and the event after Unlisten adds nothing.
    EXPECT_EQ(reports, 4);
  }
}

TEST(Levels, AKillCountsANameContainingTheSpecialNameWithTheSameLetterCaseAndReportsEveryKill) {
  struct Case {
    const char* killed;
    bool counts;
  };
  HubScene s;
  lv::LevelKill level;
  // Far more than the kills sent here, so the goal is never reached during the checks.
  level.needKills = 100;
  level.needToKillSpecialName = true;
  level.specialName = "Rat";
  int reports = 0;
  level.InfoChanged.Subscribe([&] { ++reports; });
  level.Listen(*s.hub);
  int expected = 0, events = 0;
  for (Case c : {Case{"Rat", true}, Case{"Rat(Clone)", true}, Case{"BigRat7", true}, Case{"rat", false},
                 Case{"RAT", false}, Case{"Ra t", false}, Case{"Squirrel", false}}) {
    SCOPED_TRACE(c.killed);
    s.hub->AddBotKilled(c.killed);
    // Only the first three names contain "Rat" exactly, so the expected count stops at 3 while the
    // reports go on to 7.
    expected += c.counts ? 1 : 0;
    EXPECT_EQ(level.kills, expected);
    EXPECT_EQ(reports, ++events) << "every kill is reported, counted or not";
  }
  level.Unlisten();

  // Without the special name every kill counts.
  lv::LevelKill any;
  any.needKills = 100;
  // The name is set but needToKillSpecialName is not, so the name alone must not filter: all three
  // kills count.
  any.specialName = "Rat";
  any.Listen(*s.hub);
  for (const char* n : {"Duck", "rat", "Rat"}) s.hub->AddBotKilled(n);
  EXPECT_EQ(any.kills, 3);
  EXPECT_NE(any.GetLevelInfo().find("3/100"), std::string::npos) << any.GetLevelInfo();
  any.Unlisten();
}

TEST(Levels, TwoKillsInOnePhysicsStepWinTheMissionOnce) {
  HubScene s;
  int wins = 0;
  s.hub->Win.Subscribe([&] { ++wins; });
  lv::LevelKill level;
  level.needKills = 2;
  level.Listen(*s.hub);
  s.hub->AddBotKilled("Rat");
  // The goal and one more kill in the same step, before anyone unlistens.
  s.hub->AddBotKilled("Rat");
  s.hub->AddBotKilled("Rat");
  EXPECT_EQ(wins, 1);
  // Only the win is limited to once a run; the counter goes on past the goal until Unlisten.
  EXPECT_EQ(level.kills, 3);
  level.Unlisten();
  // A new run wins again.
  level.needKills = 1;
  // The same object listens again, so Listen must reset both the kills and the mark that the run
  // has finished.
  level.Listen(*s.hub);
  EXPECT_EQ(level.kills, 0) << "counters start over";
  s.hub->AddBotKilled("Rat");
  EXPECT_EQ(wins, 2);
  level.Unlisten();
}

TEST(Levels, AScoreLevelCountsTheLevelScoreEarnedBeforeTheQuest) {
  HubScene s;
  int wins = 0;
  s.hub->Win.Subscribe([&] { ++wins; });
  s.hub->SetScores(290);
  lv::LevelScores level;
  level.needScores = 300;
  level.Listen(*s.hub);
  EXPECT_EQ(level.currentScores, 0) << "Listen starts the counter over";
  EXPECT_EQ(wins, 0);
  s.hub->SetScores(s.hub->Scores() + 10);  // the first score event after Listen
  // The counter takes the hub's whole score, 290 + 10 = 300, and not just the 10 points gained
  // since Listen, so this one event wins.
  EXPECT_EQ(level.currentScores, 300);
  EXPECT_EQ(wins, 1);
  EXPECT_NE(level.GetLevelInfo().find("300/300"), std::string::npos) << level.GetLevelInfo();
  level.Unlisten();
}

TEST(Levels, ADestructionLevelPutsBackTheScoreMultiplierItFound) {
  // Zero matters most: without the switch to 1 the mission's points would be multiplied away, and
  // a restore that took 0 for "nothing saved" would go unnoticed.
  for (float found : {0.f, 0.5f, 1.f, 2.f}) {
    SCOPED_TRACE(found);
    HubScene s;
    s.hub->scoresMultiplier = found;
    lv::LevelDestruction level;
    level.needScores = 1000;
    level.Listen(*s.hub);
    EXPECT_EQ(s.hub->scoresMultiplier, 1.f) << "points count in full while it listens";
    s.hub->AddScores(10);
    EXPECT_EQ(level.currentScores, 10);
    level.Unlisten();
    EXPECT_EQ(s.hub->scoresMultiplier, found);
    // Later points are raised as before the mission, not lost.
    std::vector<int> raised;
    // Subscribed after Unlisten, so only the points added next are recorded.
    s.hub->ScoresChanged.Subscribe([&](int p) { raised.push_back(p); });
    s.hub->AddScores(10);
    // Exactly one event with the scaled points: 0, 5, 10 or 20 for the four multipliers. At 0 the
    // event is still raised, carrying 0.
    EXPECT_EQ(raised, std::vector<int>{static_cast<int>(found * 10.f)});
  }
}

// The countdown is a routine of the HUD, not of the level, so the HUD is asked about it.
bool CountdownRuns(HubScene& s) { return s.hud->IsRoutineRunning(s.hud->timerRoutine); }

TEST(Levels, ATimedCollectionWonStopsItsCountdownBeforeTheWin) {
  HubScene s;
  s.rt.StepFrames(2);
  lv::LevelCollectItemsTime level;
  level.itemName = "egg";
  level.needItems = 2;
  level.time = 30.f;
  level.loseMessage = "questLoseTime";
  // Starts as true so that the last check fails if the Win handler never runs.
  bool runningAtWin = true;
  int wins = 0;
  // The countdown is sampled inside the handler because a check after GotItem returns could not
  // tell whether it stopped before or after the win was raised.
  s.hub->Win.Subscribe([&] {
    ++wins;
    runningAtWin = CountdownRuns(s);
  });
  level.Listen(*s.hub);
  EXPECT_TRUE(CountdownRuns(s));
  s.hub->GotItem("egg");
  EXPECT_TRUE(CountdownRuns(s));
  s.hub->GotItem("egg");
  EXPECT_EQ(wins, 1);
  EXPECT_FALSE(runningAtWin) << "the countdown was still running when the win was raised";
  level.Unlisten();
}

TEST(Levels, UnlistenStopsTheCountdownOfEveryTimedKind) {
  std::vector<std::pair<const char*, std::unique_ptr<lv::Level>>> levels;
  auto items = std::make_unique<lv::LevelCollectItemsTime>();
  items->time = 30.f;
  auto scores = std::make_unique<lv::LevelScoresTime>();
  scores->time = 30.f;
  scores->needScores = 10;
  auto race = std::make_unique<lv::LevelRaceTime>();
  race->time = 30.f;
  levels.emplace_back("items", std::move(items));
  levels.emplace_back("scores", std::move(scores));
  levels.emplace_back("race", std::move(race));
  // Each level gets its own scene, so a countdown left by one kind cannot raise a lose in the
  // next.
  for (auto& [name, level] : levels) {
    SCOPED_TRACE(name);
    HubScene s;
    s.rt.StepFrames(2);
    int loses = 0;
    s.hub->Lose.Subscribe([&] { ++loses; });
    // Set by hand because the level is started directly, not through the quest controller.
    s.quests->running = true;
    level->Listen(*s.hub);
    EXPECT_TRUE(CountdownRuns(s));
    level->Unlisten();
    EXPECT_FALSE(CountdownRuns(s));
    // 2100 frames are 35 s at 60 frames a second, past the 30 s limit, so a countdown that
    // survived Unlisten would have run out by now.
    s.rt.StepFrames(60 * 35);
    EXPECT_EQ(loses, 0) << "no countdown outlives its quest";
  }
}

}  // namespace
