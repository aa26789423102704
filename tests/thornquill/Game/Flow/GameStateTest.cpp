/*
 * Drives the gameplay hub through its public calls and checks which events it raises, how often
 * and in what order. Most tests build a fresh HubScene, subscribe counters or recorders to the
 * hub's events, act, then step the runtime by hand, so frame counts stand in for time. Time scale
 * and the development-build flag are set through static calls outside the scene, so a test that
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "HubFixture.h"
#include "engine/core/Time.h"

using flow_test::HubScene;
using Thornquill::Game::GameState;

namespace {

// Truncation differs from flooring only below zero: 1.5 x -5 is -7.5 and must come out as -7,
// where flooring would give -8.
TEST(GameState, AddScoresMultipliesAndTruncatesTowardZeroWithoutTouchingTheLevelScore) {
  struct Case {
    float multiplier;
    int points;
    int raised;
  };
  for (Case c : {Case{0.f, 5, 0}, Case{1.5f, 5, 7}, Case{1.f, -3, -3}, Case{1.5f, -5, -7}, Case{0.5f, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.multiplier << " x " << c.points);
    HubScene s;
    std::vector<int> raised;
    s.hub->ScoresChanged.Subscribe([&](int v) { raised.push_back(v); });
    s.hub->scoresMultiplier = c.multiplier;
    s.hub->AddScores(c.points);
    // Comparing the whole vector also proves a single raise per call, even when the multiplier
    // makes the amount 0.
    EXPECT_EQ(raised, std::vector<int>{c.raised});
    EXPECT_EQ(s.hub->Scores(), 0);
  }
}

// Events run synchronously. The handler receives 10 and writes 0 + 10 * 2, so "level 20" is logged
// before the marker that follows the call.
TEST(GameState, AScoreSubscriberThatWritesScoresRaisesLevelScoresBeforeAddScoresReturns) {
  HubScene s;
  std::vector<std::string> order;
  s.hub->LevelScoresChanged.Subscribe([&](int v) { order.push_back("level " + std::to_string(v)); });
  s.hub->ScoresChanged.Subscribe([&](int v) { s.hub->SetScores(s.hub->Scores() + v * 2); });
  s.hub->AddScores(10);
  order.push_back("returned");
  EXPECT_EQ(order, (std::vector<std::string>{"level 20", "returned"}));
  EXPECT_EQ(s.hub->Scores(), 20);
}

TEST(GameState, CreationMakesItTheInstanceAndZeroesTheScoreForEarlySubscribers) {
  engine::Runtime rt;
  auto& obj = rt.CreateObject("hub");
  int seen = -1;
  {
    // The scope holds back the component's start-up until the block closes, so both the 42 and the
    // subscription are in place when the score is zeroed.
    engine::Runtime::DeferScope scope(rt);
    auto& gs = obj.AddComponent<GameState>();
    gs.scores = 42;
    gs.LevelScoresChanged.Subscribe([&](int v) { seen = v; });
  }
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(GameState::instance.Get(), obj.FindComponent<GameState>());
}

TEST(GameState, TimeIsUpFollowsTheFlagAndDoesNothingOutsideAMission) {
  struct Case {
    bool mission;
    bool winFlag;
    bool flipOnLose;
    int wins, loses;
  };
  // In the last case the Lose handler turns the flag on, and one call then raises both events: the
  // flag is read again after Lose has run.
  for (Case c : {Case{true, true, false, 1, 0}, Case{true, false, false, 0, 1}, Case{false, true, false, 0, 0},
                 Case{false, false, false, 0, 0}, Case{true, false, true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "mission " << c.mission << " win " << c.winFlag << " flip " << c.flipOnLose);
    HubScene s;
    s.quests->running = c.mission;
    int wins = 0, loses = 0;
    s.hub->Win.Subscribe([&] { ++wins; });
    s.hub->Lose.Subscribe([&] {
      ++loses;
      if (c.flipOnLose) s.hub->whenTimeIsUpWin = true;
    });
    s.hub->whenTimeIsUpWin = c.winFlag;
    s.hub->TimeIsUp();
    EXPECT_EQ(wins, c.wins);
    EXPECT_EQ(loses, c.loses);
  }
}

TEST(GameState, TimeIsUpWithNoLoseListenerDoesNotWin) {
  HubScene s;
  s.quests->running = true;
  int wins = 0;
  s.hub->Win.Subscribe([&] { ++wins; });
  s.hub->whenTimeIsUpWin = false;
  s.hub->TimeIsUp();
  EXPECT_EQ(wins, 0);
  s.hub->links.missions = Thornquill::Game::GameLink<Thornquill::Game::IMissionLink>::None();  // no missions: none runs
  s.hub->whenTimeIsUpWin = true;
  s.hub->TimeIsUp();
  EXPECT_EQ(wins, 0);
}

TEST(GameState, StartTimerCountsDownOnTheHudAndEndsTheMissionByTheFlag) {
  HubScene s;
  s.quests->running = true;
  int wins = 0;
  std::string textAtWin;
  s.hub->Win.Subscribe([&] {
    ++wins;
    // The text is captured inside the handler because the HUD hides it one frame after the win.
    textAtWin = s.timerText->GetText();
  });
  s.rt.StepFrames(1);
  EXPECT_FALSE(s.timerText->Owner().ActiveSelf());

  s.hub->StartTimer(3.f, true);
  s.rt.StepFrames(1);
  EXPECT_TRUE(s.timerText->Owner().ActiveSelf());
  EXPECT_EQ(s.timerText->GetText(), "0:03");
  s.rt.StepFrames(60);
  EXPECT_EQ(s.timerText->GetText(), "0:02");
  // Paused: the count waits.
  engine::Time::SetTimeScale(0.f);
  s.rt.StepFrames(300);
  EXPECT_EQ(s.timerText->GetText(), "0:02");
  engine::Time::SetTimeScale(1.f);
  // About two of the three seconds remain. At 60 steps a second that is 120 frames, and 125 leaves
  // a little slack.
  EXPECT_TRUE(s.rt.StepUntil([&] { return wins > 0; }, 125));
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(textAtWin, "0:00");
  EXPECT_TRUE(s.timerText->Owner().ActiveSelf());
  s.rt.StepFrames(1);
  EXPECT_FALSE(s.timerText->Owner().ActiveSelf());
}

TEST(GameState, StopTimerHidesTheTextAndTimeIsNeverUp) {
  HubScene s;
  s.quests->running = true;
  // One counter serves both outcomes, so either event after the stop would fail the test.
  int ends = 0;
  s.hub->Win.Subscribe([&] { ++ends; });
  s.hub->Lose.Subscribe([&] { ++ends; });
  s.rt.StepFrames(1);
  s.hub->StartTimer(2.f, false);
  s.rt.StepFrames(30);
  s.hub->StopTimer();
  // No frame is stepped in between, so StopTimer itself must hide the text rather than leave it to
  // the next update.
  EXPECT_FALSE(s.timerText->Owner().ActiveSelf());
  s.rt.StepFrames(300);
  EXPECT_EQ(ends, 0);

  // A zero countdown ends one frame after the start.
  s.hub->StartTimer(0.f, false);
  s.rt.StepFrames(1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(s.timerText->GetText(), "0:00");
}

TEST(GameState, AnInterstitialIsTriedOneFrameAfterTheFirstFrameAndShownOnlyWhenLoaded) {
  struct Case {
    bool loaded;
    bool development;
    bool countdown;
  };
  for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << " dev " << c.development);
    HubScene s;
    s.network->interstitialLoaded = c.loaded;
    // Must follow the scene's construction, because the HubScene constructor sets this flag to
    // false.
    engine::Application::SetDevelopmentBuild(c.development);
    s.rt.StepFrames(1);  // the hub's first frame
    EXPECT_FALSE(s.adBreak->IsCounting());
    s.rt.StepFrames(1);
    EXPECT_EQ(s.adBreak->IsCounting(), c.countdown);
    s.rt.StepFrames(60 * 3);
    // In the third case nothing is loaded, yet a development build still counts down and makes the
    // show call.
    EXPECT_EQ(s.network->interstitialsShown, c.countdown ? 1 : 0);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    engine::Application::SetDevelopmentBuild(false);
  }
}

TEST(GameState, OnAFirstLaunchWithTheTutorialPendingNoInterstitialIsTried) {
  HubScene s(/*firstLaunchWithTutorial=*/true);
  s.network->interstitialLoaded = true;
  // Five frames go past the second frame, where the previous test sees the countdown begin.
  s.rt.StepFrames(5);
  EXPECT_FALSE(s.adBreak->IsCounting());
  s.rt.StepFrames(60 * 3);
  EXPECT_EQ(s.network->interstitialsShown, 0);
}

TEST(GameState, EveryDeathRaisesDeadAndWritesTheSaveFileAgain) {
  HubScene s;
  const std::filesystem::path file = Thornquill::Data::SaveData::FilePath();
  // Asserted up front, since a file already there would make the existence check after the first
  // death meaningless.
  ASSERT_FALSE(std::filesystem::exists(file));
  int dead = 0;
  s.hub->Dead.Subscribe([&] { ++dead; });
  s.assets->moneyData.money = 77;
  s.hub->CharDied();
  EXPECT_EQ(dead, 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  // Removing the file means its return can come only from the second death.
  std::filesystem::remove(file);
  s.hub->CharDied();
  EXPECT_EQ(dead, 2);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the second death saves again";

  // What was written is the game's state: a new save component reads the gold back.
  s.assets->moneyData.money = 0;
  s.save->Load();
  EXPECT_EQ(s.assets->moneyData.money, 77);
}

TEST(GameState, PlayerSkillsIsTheFirstPlayerRecordCachedForTheHubsLife) {
  using Thornquill::Skills::SkillData;
  HubScene s;
  auto& chars = s.assets->skillData.characters;
  // A Consort goes in front so that taking the first entry without checking its type would fail.
  chars.insert(chars.begin(), std::make_shared<SkillData::CharacterSkills>("Mate", SkillData::CharType::Consort,
                                                                           SkillData::Gender::Female));
  auto* player = s.hub->PlayerSkills();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->charType, SkillData::CharType::Player);
  // Loading replaces the list; this hub keeps the record it found.
  chars.clear();
  chars.push_back(
      std::make_shared<SkillData::CharacterSkills>("Other", SkillData::CharType::Player, SkillData::Gender::Male));
  EXPECT_EQ(s.hub->PlayerSkills(), player);

  // Experience from the hub goes to that record.
  s.hub->AddXpToPlayer(120);
  EXPECT_EQ(player->Level(), 2);
  EXPECT_EQ(player->CurrentXp(), 20);
  s.hub->AddXpToPlayer(-5);
  EXPECT_EQ(player->CurrentXp(), 20);
}

}  // namespace
