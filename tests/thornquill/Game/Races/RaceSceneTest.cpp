// Races in the game scene as the game builds it: taken from a quest giver and run to the win
// screen, and one outcome per race however the finishes fall in one frame.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Races/Follow.h"
#include "thornquill/Game/Races/Race.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using Thornquill::Game::GameState;

// Plays shipped races in the game scene, once by moving the player's animal from checkpoint to
// checkpoint and once by calling the race's own arrival methods. The fixture adds two counters fed
// by the hub's Win and Lose events, and the tests check them together with the window that shows.
// A run starts a mission, steps frames until its race can be found, reports arrivals and closes
// the window with its button. That last step also clears the current quest, which the next run in
// the same town relies on.
struct RaceScene : testing_support::GameTown {
  int wins = 0, loses = 0;
  engine::EventToken winToken, loseToken;
  RaceScene() {
    winToken = Hub().Win.Subscribe([this] { ++wins; });
    loseToken = Hub().Lose.Subscribe([this] { ++loses; });
  }
  // The handlers hold this, so they must go before the counters do. The base town is destroyed
  // after this body, so the hub can still be reached here.
  ~RaceScene() {
    Hub().Win.Unsubscribe(winToken);
    Hub().Lose.Unsubscribe(loseToken);
  }
  // Looked up afresh on each call, and null when the scene has no race, which is how a test sees
  // that it has gone.
  lv::RaceQuest* Race() { return rt.FindFirst<lv::RaceQuest>(); }
  engine::AnimalInput* Input() { return Animal().FindComponent<engine::AnimalInput>(); }
};

TEST(RaceScene, ARaceFromAGiverToTheWinScreen) {
  RaceScene t;
  auto& giver = *t.Find("QuestGivers/Postwoman/Trigger")->FindComponent<lv::QuestGiver>();
  lv::Level& mission = t.OfferNext("raceDog");
  // Read before the race is accepted, so the reward can be checked as a difference.
  const int goldBefore = t.Gold();
  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal")) << "a giver offers the race";
  t.Click("GameCanvas/QuestProposal/Accept");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  t.rt.StepFrames(2);
  lv::RaceQuest* race = t.Race();
  ASSERT_NE(race, nullptr);
  // With three or more points the arrow has to move on at least twice in the loop below.
  ASSERT_GE(race->points.size(), 3u);
  // The countdown on the HUD, the player held on the line.
  ASSERT_NE(race->countdownText.Get(), nullptr);
  EXPECT_TRUE(race->countdownText->Owner().ActiveInHierarchy());
  EXPECT_EQ(race->countdownText->GetText(), "3");
  EXPECT_FALSE(t.Input()->Enabled());
  // At 60 frames a second this is 1.1 s, just past the change from 3 to 2. The next 130 frames
  // bring it to about 3.3 s, past the end of the count.
  t.rt.StepFrames(66);
  EXPECT_EQ(race->countdownText->GetText(), "2");
  t.rt.StepFrames(60 * 2 + 10);
  EXPECT_EQ(race->countdownText->GetText(), engine::Localization::Get().Text("startRace"));
  EXPECT_TRUE(t.Input()->Enabled());
  t.rt.StepFrames(60);
  EXPECT_FALSE(race->countdownText->Owner().ActiveInHierarchy()) << "gone after the start word";
  // The arrow points at the checkpoint the player needs, one after another.
  lv::QuestArrow& arrow = *t.Quests().questArrow.Get();
  for (std::size_t i = 0; i < race->points.size(); ++i) {
    SCOPED_TRACE(i);
    lv::RacePoint& point = *race->points[i].Get();
    // The arrow may take some frames to turn to a new point, so this waits up to 120. It compares
    // node addresses, so another object at the same place would not pass.
    ASSERT_TRUE(t.rt.StepUntil([&] { return arrow.currentTarget.Get() == &point.Node(); }, 60 * 2))
        << "the arrow points at the next checkpoint";
    // Checked before each point is entered, the last included, so a win raised one checkpoint
    // early is caught.
    EXPECT_FALSE(t.Shown("GameCanvas/Win"));
    t.Put(point.Node().Position() + glm::vec3(0.f, 0.1f, 0.f));
    t.rt.StepFrames(3);
    // The index counts points passed: 1 after the first, and points.size() after the last.
    EXPECT_EQ(race->currentPlayerPointIndex, static_cast<int>(i) + 1);
  }
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_EQ(t.wins, 1);
  EXPECT_EQ(t.loses, 0);
  EXPECT_EQ(t.Gold(), goldBefore + mission.reward);
  t.rt.Frame(4.f);
  t.Click("GameCanvas/Win/Resume");
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  t.rt.StepFrames(2);
  EXPECT_EQ(t.Race(), nullptr) << "the race went with its mission";
  EXPECT_EQ(t.loses, 0) << "and no contestant finished after the win";
}

// Finishes that fall in one frame: one outcome, and a lose window always with its restart.
TEST(RaceScene, ARaceReportsItsOutcomeOnce) {
  struct Case {
    const char* what;
    // The calls are made in this order and the first to finish decides: {0, -1} lets contestant 0
    // in before the player, which gives no win and one loss.
    std::vector<int> order;  // -1 the player passes the last checkpoint, k contestant k finishes
    int wins, loses;
  } cases[] = {
      {"two contestants", {0, 1}, 0, 1},
      {"a contestant, then the player", {0, -1}, 0, 1},
      {"the player, then a contestant", {-1, 1}, 1, 0},
  };
  // One town serves all the cases, so each must leave no quest behind, and the counters are set
  // back at the start of each.
  RaceScene t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.wins = t.loses = 0;
    lv::Level& mission = t.Level("raceSwim");
    t.Quests().StartQuest(mission);
    t.rt.StepFrames(2);
    lv::RaceQuest* race = t.Race();
    ASSERT_NE(race, nullptr);
    // The cases name contestants 0 and 1, so both must exist before they are indexed.
    ASSERT_GE(race->contestants.size(), 2u);
    // Passes every checkpoint but the last; with four points it enters 0, 1 and 2. Writing i + 1
    // keeps the unsigned size from wrapping when the list is empty.
    for (std::size_t i = 0; i + 1 < race->points.size(); ++i) race->PlayerEnter(*race->points[i].Get());
    // No frame is stepped between these calls, so both finishes land in the same frame.
    for (int who : c.order) {
      if (who < 0)
        race->PlayerEnter(*race->points.back().Get());
      else
        race->ContestantArrived(*race->contestants[static_cast<std::size_t>(who)].Get());
    }
    t.rt.StepFrames(3);
    EXPECT_EQ(t.wins, c.wins);
    EXPECT_EQ(t.loses, c.loses);
    if (c.loses > 0) {
      ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
      EXPECT_FALSE(t.Shown("GameCanvas/Win"));
      EXPECT_TRUE(t.Find("GameCanvas/QuestLose/Restart")->ActiveSelf()) << "the lose window has its restart";
      t.rt.Frame(2.f);
      t.Click("GameCanvas/QuestLose/Continue");
      EXPECT_FALSE(t.Shown("GameCanvas/QuestLose"));
    } else {
      ASSERT_TRUE(t.Shown("GameCanvas/Win"));
      EXPECT_FALSE(t.Shown("GameCanvas/QuestLose"));
      t.rt.Frame(4.f);
      t.Click("GameCanvas/Win/Resume");
    }
    EXPECT_EQ(t.Quests().currentQuest, nullptr);
    t.rt.StepFrames(2);
    // Closing either window must leave time at its normal speed, or the next case would step its
    // frames at another rate.
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  }
}

}  // namespace
