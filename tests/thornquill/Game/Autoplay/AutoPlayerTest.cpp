// The headless player's choices in the real game scene: it turns on an angry animal that has
// caught up with it when it would come through the fight (running only gets it bitten from
// behind), says not now to a hunt for runaways it cannot catch while it takes other hunts,
// walks onto a mission's dig spot when nothing else is left to collect, and finds its way
// out of a garden whose walks lead through a gap too narrow for its body.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/MissionPieces/QuestItems.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Skills/SkillData.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using namespace Thornquill::Game;

float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  // `quiet`: the spawners and walkers are switched off.
  explicit Town(bool quiet) {
    rt.Service<engine::render::Renderer>();
    RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
    if (!quiet) return;
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
  }
  ~Town() { engine::input::Input::Get().SetVirtualButton("Fire1", false); }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  CharacterStats& Stats() { return *GameState::instance->player; }
  lv::QuestController& Quests() { return *GameState::instance->questController.Get(); }
  // The next offer is `id`: every other mission has been offered far more often.
  lv::Level& OfferNext(const std::string& id) {
    lv::Level* found = nullptr;
    for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels) {
      l->startedTimes = 50;
      if (l->assetName == id) found = l.get();
    }
    EXPECT_NE(found, nullptr) << id;
    found->startedTimes = 3;
    return *found;
  }
};

TEST(AutoPlayer, TurnsOnAnAngryAnimalThatCaughtUpWithItWhenItWouldComeThroughTheFight) {
  Town t(true);
  // No giver calls it away.
  if (auto* givers = t.Find("QuestGivers")) givers->SetActive(false);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  // Under half its health (where it runs from what it cannot take on at full health), a
  // goose it has bitten right beside it, itself worn down: a few bites finish it, while the
  // goose, running at twice its walking pace, bites whatever runs.
  t.Stats().SetHealth(9.f);
  const auto& n = t.Animal().Node();
  const glm::vec3 start = n.Position();
  const glm::vec3 fwd = glm::normalize(glm::vec3(n.Forward().x, 0.f, n.Forward().z));
  auto* goose = engine::Pool::Get().Acquire("Goose", start + fwd * 1.3f, n.Rotation());
  ASSERT_NE(goose, nullptr);
  auto* bot = goose->FindComponent<AnimalBotBase>();
  ASSERT_NE(bot, nullptr);
  t.rt.StepFrames(2);
  bot->GetHit(&t.Stats(), 1.f);
  bot->SetCurrHealth(5.f);
  float farthest = 0.f;
  for (int frame = 0; frame < 60 * 30 && !bot->IsDead() && driver.Counts().deaths == 0; ++frame) {
    driver.Step(1);
    farthest = std::max(farthest, Flat(t.Animal().Node().Position(), start));
  }
  EXPECT_TRUE(bot->IsDead()) << driver.Summary();
  EXPECT_EQ(driver.Counts().deaths, 0) << driver.Summary();
  EXPECT_LT(farthest, 6.f) << "it stood its ground instead of running";
}

TEST(AutoPlayer, ClosesTheLevelUpPanelOnceItMayAndPlaysOn) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  auto& record = *Thornquill::Data::GameData::Instance()->skillData->GetPlayerStats();
  record.AddXp(record.NeedXpForLevelUp() - record.CurrentXp());
  engine::SceneObject* panel = t.Find("GameCanvas/LevelUpPanel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->ActiveSelf());
  driver.Step(30);
  EXPECT_TRUE(panel->ActiveSelf()) << "closed before it may be";
  driver.Step(60);
  EXPECT_FALSE(panel->ActiveSelf()) << driver.Summary();
  EXPECT_EQ(engine::Time::TimeScale(), 1.f) << "the game stays paused";
}

TEST(AutoPlayer, SaysNotNowToAHuntForRunawaysItCannotCatchOrAThrowingGameAndTakesOtherHunts) {
  // A runaway once bitten keeps out of reach; a rat comes to be bitten; a throw it cannot aim.
  struct Case {
    const char* mission;
    bool taken;
  };
  for (const Case c : {Case{"killSquirrels", false}, Case{"killRats", true}, Case{"basketball", false}}) {
    SCOPED_TRACE(c.mission);
    Town t(false);
    // One of each about the town, far off.
    for (const char* animal : {"Squirrel", "Rat"})
      ASSERT_NE(engine::Pool::Get().Acquire(animal, t.Animal().Node().Position() + glm::vec3(0.f, 0.f, 80.f)), nullptr);
    AutoPlayDriver driver(t.rt);
    ASSERT_TRUE(driver.Playing());
    lv::Level& offered = t.OfferNext(c.mission);
    auto* gui = t.Quests().questGUI.Get();
    ASSERT_NE(gui, nullptr);
    // The window is answered on the frame it opens: the offer is seen by its count.
    bool shown = false, taken = false;
    for (int frame = 0; frame < 60 * 240 && !taken; ++frame) {
      driver.Step(1);
      shown = offered.startedTimes > 3;  // each offer counts
      taken = taken || (t.Quests().currentQuest == &offered && !gui->questProposalWindow->ActiveInHierarchy());
      if (shown && !c.taken && frame > 60 * 60) break;  // a minute to be sure it went on without it
    }
    EXPECT_TRUE(shown) << "a giver offered it";
    EXPECT_EQ(taken, c.taken) << driver.Summary();
  }
}

TEST(AutoPlayer, WalksOntoAMissionsDigSpotWhenNothingElseIsLeftToCollect) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  lv::Level& bones = t.OfferNext("collectBones");
  auto taken = [&] {
    return t.Quests().currentQuest == &bones && !t.Quests().questGUI->questProposalWindow->ActiveInHierarchy();
  };
  for (int frame = 0; frame < 60 * 300 && !taken(); ++frame) driver.Step(1);
  ASSERT_TRUE(taken()) << driver.Summary();
  // The bones lying about are found at once: only the one to dig up is left.
  int lying = 0;
  for (auto* item : t.rt.FindAll<lv::QuestCollectItem>()) {
    GameState::instance->GotItem(item->itemName);
    item->Owner().SetActive(false);
    ++lying;
  }
  ASSERT_EQ(lying, 4);
  ASSERT_FALSE(t.rt.FindAll<lv::QuestOnTriggerActivateObject>().empty());
  for (int frame = 0; frame < 60 * 120 && driver.Counts().missionsWon.count("LevelCollectItems") == 0; ++frame)
    driver.Step(1);
  EXPECT_GE(driver.Counts().digs, 1);
  EXPECT_EQ(driver.Counts().missionsWon.count("LevelCollectItems"), 1u) << driver.Summary();
}

TEST(AutoPlayer, FindsAnotherWayToAGiverWhenTheWalkThereLeadsThroughAGapItDoesNotFit) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  // In the garden east of the town's middle, by its west fence: the walks to the givers
  // west of it lead through the gap where its fence meets the next garden's, too narrow for
  // the animal; the gate in its south side is the way out.
  OnLevelLoadTeleport::PlaceAt(t.Animal(), {106.f, 0.3f, -50.f}, t.Animal().Node().Rotation());
  t.rt.StepFrames(2);
  for (int frame = 0; frame < 60 * 150 && !t.Quests().currentQuest; ++frame) driver.Step(1);
  EXPECT_NE(t.Quests().currentQuest, nullptr) << "it reached a giver: " << driver.Summary();
}

// Shut in a garden whose fences the walks do not know of (they lead straight through them):
// out by the gate, as a player would, and on to a giver. Each start is a corner of a
// garden far from its gate.
TEST(AutoPlayer, LeavesAGardenByItsGateWhenItsWalksLeadThroughTheFence) {
  for (const glm::vec3 at : {glm::vec3{65.5f, 0.3f, -60.f}, glm::vec3{66.f, 0.3f, -68.5f}}) {
    SCOPED_TRACE(at.z);
    Town t(true);
    AutoPlayDriver driver(t.rt);
    ASSERT_TRUE(driver.Playing());
    ASSERT_NE(engine::Pool::Get().Acquire("CoinItem", {63.6f, 0.3f, -60.5f}), nullptr);
    OnLevelLoadTeleport::PlaceAt(t.Animal(), at, t.Animal().Node().Rotation());
    t.rt.StepFrames(2);
    for (int frame = 0; frame < 60 * 120 && !t.Quests().currentQuest; ++frame) driver.Step(1);
    const glm::vec3 end = t.Animal().Node().Position();
    EXPECT_NE(t.Quests().currentQuest, nullptr)
        << "it reached a giver; ended at " << end.x << ", " << end.z << ": " << driver.Summary();
  }
}

// In the home yard beside the house, whose back holds the way out: round by the yard, where
// it arrived, and out, back in the town.
TEST(AutoPlayer, WalksOutOfTheHomeYardFromBesideTheHouse) {
  Town t(true);
  auto* door = t.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  OnLevelLoadTeleport::PlaceAt(t.Animal(), door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f),
                               t.Animal().Node().Rotation());
  ASSERT_TRUE(t.rt.StepUntil([&] { return t.rt.Scenes().Get("home") != nullptr; }, 120)) << "the door loads the home";
  t.rt.StepFrames(5);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  // Against the house's side, by the yard's south wall: the way out lies straight ahead,
  // past the house's corner.
  OnLevelLoadTeleport::PlaceAt(t.Animal(), {992.7f, 0.3f, 980.5f},
                               glm::angleAxis(glm::radians(85.f), glm::vec3(0.f, 1.f, 0.f)));
  t.rt.StepFrames(2);
  for (int frame = 0; frame < 60 * 60 && t.rt.Scenes().Get("home"); ++frame) driver.Step(1);
  const glm::vec3 end = t.Animal().Node().Position();
  EXPECT_EQ(t.rt.Scenes().Get("home"), nullptr) << "still at home, at " << end.x << ", " << end.z;
  EXPECT_LT(std::abs(end.x), 500.f) << "back in the town";
}

// The summary names the races, follow runs and minigames by mission id beside the count by
// kind, with the longest kick.
TEST(AutoPlayer, SummaryNamesTheRacesFollowRunsAndMinigames) {
  AutoPlayer::Tally tally;
  tally.missionsWon = {{"LevelMiniGame", 1}, {"LevelRace", 1}, {"LevelReachPoint", 1}};
  tally.missionsLost = {{"LevelRace", 1}};
  tally.races["raceDog"] = {1, 1};
  tally.followRuns["followCat"] = {1, 0};
  tally.miniGames["kickBall"] = {0, 1};
  tally.longestKick = 31;
  const std::string s = AutoPlayer::Summarize(tally);
  EXPECT_NE(s.find("missions won 3 (LevelMiniGame 1, LevelRace 1, LevelReachPoint 1), lost 1 (LevelRace 1); "
                   "races: raceDog won 1, lost 1; follow runs: followCat won 1; minigames: kickBall lost 1 "
                   "(longest kick 31 m)"),
            std::string::npos)
      << s;
  EXPECT_EQ(AutoPlayer::Summarize({}).find("races"), std::string::npos) << "none taken, none named";
}

// A follow run taken from its giver in the town is run after the leader, won, and named.
TEST(AutoPlayer, TakesAFollowRunAndWinsIt) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  t.OfferNext("followCat");
  for (int frame = 0; frame < 60 * 400 && driver.Counts().followRuns.empty(); ++frame) driver.Step(1);
  ASSERT_EQ(driver.Counts().followRuns.count("followCat"), 1u) << driver.Summary();
  EXPECT_EQ(driver.Counts().followRuns.at("followCat").won, 1) << driver.Summary();
  EXPECT_NE(driver.Summary().find("follow runs: followCat won 1"), std::string::npos) << driver.Summary();
}

// The balloon mission, taken from its giver: floating on the balloon, the stick steers the
// animal to the point.
// Having won a kind of mission, it says not now to a few offers of that kind (a timed or
// untimed variant alike) so that a session plays every kind, then takes one again.
TEST(AutoPlayer, WaitsForOtherKindsAfterWinningOneThenTakesItAgain) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  t.OfferNext("reachRoof");
  for (int frame = 0; frame < 60 * 300 && driver.Counts().missionsWon.count("LevelReachPoint") == 0; ++frame)
    driver.Step(1);
  ASSERT_EQ(driver.Counts().missionsWon.count("LevelReachPoint"), 1u) << driver.Summary();
  lv::Level& again = t.OfferNext("reachPond");
  bool taken = false;
  for (int frame = 0; frame < 60 * 600 && !taken; ++frame) {
    driver.Step(1);
    taken = t.Quests().currentQuest == &again;
  }
  ASSERT_TRUE(taken) << driver.Summary();
  // Three offers declined, the fourth taken: each offer counts.
  EXPECT_EQ(again.startedTimes, 3 + 4);
}

TEST(AutoPlayer, TakesTheBalloonMissionAndFloatsToThePoint) {
  Town t(true);
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  lv::Level& balloon = t.OfferNext("balloonFetch");
  bool taken = false;
  for (int frame = 0; frame < 60 * 400 && driver.Counts().missionsWon.count("LevelReachPoint") == 0; ++frame) {
    driver.Step(1);
    taken = taken || t.Quests().currentQuest == &balloon;
  }
  const glm::vec3 end = t.Animal().Node().Position();
  EXPECT_TRUE(taken) << driver.Summary();
  EXPECT_EQ(driver.Counts().missionsWon.count("LevelReachPoint"), 1u)
      << "ended at " << end.x << ", " << end.y << ", " << end.z << ": " << driver.Summary();
}

// A race taken from its giver in the living town is won: sprinting from checkpoint to
// checkpoint, past whatever it meets on the way.
TEST(AutoPlayer, TakesARaceFromItsGiverAndWinsIt) {
  for (const char* id : {"raceDog", "raceCatTime"}) {
    SCOPED_TRACE(id);
    Town t(false);
    AutoPlayDriver driver(t.rt);
    ASSERT_TRUE(driver.Playing());
    t.OfferNext(id);
    for (int frame = 0; frame < 60 * 400 && driver.Counts().races.empty(); ++frame) driver.Step(1);
    ASSERT_EQ(driver.Counts().races.count(id), 1u) << driver.Summary();
    EXPECT_EQ(driver.Counts().races.at(id).won, 1) << driver.Summary();
  }
}

}  // namespace
