// The minigames in the game scene as the game builds it: a giver offers them, Accept, the
// instructions and their start button, the town asleep while they run, played through the
// input layer (mouse clicks, finger taps) to the win screen, the lose window and its restart,
// and a faint mid-game.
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
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGamePlayer.h"
#include "thornquill/Game/Minigames/MiniGameTapIcon.h"
#include "thornquill/Game/Minigames/MinigameFootballDistance.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Spawning/BotController.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using Thornquill::Game::GameState;

// One booted game per test. Find and Shown read the active scene by path, Click goes through the
// mouse input, and Now takes a snapshot to compare before and after a minigame. The temporary
// directory is the first member, so it is made before the runtime and removed after it.
struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;
  Town() {
    // No ad break before the offers (a development build shows one before every ad).
    engine::Application::SetDevelopmentBuild(false);
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  // A missing object counts as not shown, so an EXPECT_FALSE on this cannot tell a hidden object
  // from a mistyped path.
  bool Shown(const std::string& path) {
    auto* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  GameState& Hub() { return *GameState::instance.Get(); }
  lv::QuestController& Quests() { return *Hub().questController.Get(); }
  // Raises startedTimes of each level to 50 and puts the wanted one back to 3, which makes it the
  // least started. The tests count on the giver then offering it, and check that through
  // currentQuest. The id has to be an existing assetName.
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
  // Moves the animal in two jumps, first six units from the giver's trigger and then half a unit,
  // with three frames after each. The game thus sees it arrive from outside, even if it already
  // stood near the giver.
  void Meet(const std::string& giverId) {
    auto* giver = Find("QuestGivers/" + giverId + "/Trigger")->FindComponent<lv::QuestGiver>();
    const glm::vec3 at = giver->Node().Position();
    Thornquill::Game::OnLevelLoadTeleport::PlaceAt(Animal(), at + glm::vec3(6.f, 0.3f, 0.f),
                                                   Animal().Node().Rotation());
    rt.StepFrames(3);
    Thornquill::Game::OnLevelLoadTeleport::PlaceAt(Animal(), at + glm::vec3(0.5f, 0.3f, 0.f),
                                                   Animal().Node().Rotation());
    rt.StepFrames(3);
  }
  // A mouse click on the middle of the button, through the input layer.
  void Click(const std::string& path, int frames = 2) {
    auto* o = Find(path);
    // A failed ASSERT leaves only Click, not the test that called it; the test goes on with the
    // failure recorded.
    ASSERT_NE(o, nullptr) << path;
    auto* b = o->FindComponent<engine::ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    glm::vec2 c[4];
    ASSERT_TRUE(engine::ui::UISystem::ScreenCorners(*b, c)) << path;
    // The mean of the four corners is the middle even for a turned button: (0,0), (100,0),
    // (100,40), (0,40) give (50,20).
    const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(frames);
  }
  int Gold() { return Thornquill::Data::GameData::Instance()->moneyData->Money(); }
  // Adding a half rounds to the nearest frame, where a plain cast could lose one to float error.
  // With a frame time of 0.02, 0.3 seconds is 15 frames.
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s / rt.FixedFrameTime() + 0.5f)); }

  // What the minigame puts to sleep, as it stands now.
  struct World {
    // Object limits of the spawners first, then of the path controllers, in the hub's order. An
    // empty entry is written as -1, so it can never pass for a sleeping 0.
    std::vector<int> counts;
    bool camera = false, hud = false, input = false;
    // Compares member by member and the counts position by position, so limits handed back to the
    // wrong controllers make two snapshots differ.
    bool operator==(const World&) const = default;
  };
  World Now() {
    World w;
    for (auto& s : Hub().botControllers) w.counts.push_back(s ? s->maxObjectCount : -1);
    for (auto& p : Hub().pathControllers) w.counts.push_back(p ? p->maxObjectCount : -1);
    w.camera = Shown("MainCamera");
    w.hud = Shown("GameCanvas/Hud");
    auto* input = Animal().FindComponent<Thornquill::Game::PlayerInput>();
    w.input = input && input->Enabled();
    return w;
  }
  // True only when all limits are 0 and camera, HUD and input are all off. A false result
  // therefore proves only that something is awake; for a full wake compare Now() with an earlier
  // snapshot.
  bool Asleep() {
    const World w = Now();
    for (int c : w.counts)
      if (c != 0) return false;
    return !w.camera && !w.hud && !w.input;
  }
  // Plays the running minigame through the input layer until the win screen or the lose
  // window shows (or `seconds` pass).
  bool PlayUntilOutcome(float seconds, lv::MiniGamePlayer& player) {
    player.throughInput = true;
    // The limit is in game time: one player step and one frame per turn of the loop.
    const int frames = static_cast<int>(seconds / rt.FixedFrameTime());
    for (int i = 0; i < frames; ++i) {
      // A loss also returns true, so the caller has to check which of the two windows is up.
      if (Shown("GameCanvas/Win") || Shown("GameCanvas/QuestLose")) return true;
      player.Step(*rt.Scenes().Active());
      rt.StepFrames(1);
    }
    // The last frame of the loop may have brought the window up, so it is looked at once more.
    return Shown("GameCanvas/Win") || Shown("GameCanvas/QuestLose");
  }
};

TEST(MiniGameScene, AGiverOffersTheKickWhichSleepsTheTownAndIsKickedToTheWinScreen) {
  Town t;
  t.Seconds(3.f);  // the town fills with animals and people
  const Town::World before = t.Now();
  // With too few controllers the comparison after the win would prove little.
  ASSERT_GE(before.counts.size(), 5u);
  ASSERT_TRUE(before.camera && before.hud && before.input);
  lv::Level& mission = t.OfferNext("kickBall");
  const int gold = t.Gold();
  t.Meet("ParkKeeper");
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  // Just one frame, so that the next click on Start still falls in the short time in which it is
  // ignored.
  t.Click("GameCanvas/QuestProposal/Accept", 1);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  const std::string setup = "Mission kickBall/KickField";
  ASSERT_TRUE(t.Shown(setup + "/Canvas/Instructions"));
  EXPECT_TRUE(t.Shown(setup + "/Canvas/Instructions/Start"));
  EXPECT_TRUE(t.Asleep());
  EXPECT_TRUE(t.Shown(setup + "/CameraRest/MiniGameCamera"));
  // No animal, person or car is left about.
  for (auto& s : t.Hub().botControllers) EXPECT_TRUE(s->GetSpawnedObjects().empty());
  for (auto& p : t.Hub().pathControllers) EXPECT_TRUE(p->spawnedObjects.empty());

  // A tap straight away (meant for the offer) does nothing; a moment later it starts.
  t.Click(setup + "/Canvas/Instructions/Start", 1);
  EXPECT_TRUE(t.Shown(setup + "/Canvas/Instructions"));
  EXPECT_FALSE(t.Shown(setup + "/Canvas/Countdown"));
  t.Seconds(0.3f);
  t.Click(setup + "/Canvas/Instructions/Start", 1);
  EXPECT_FALSE(t.Shown(setup + "/Canvas/Instructions"));
  EXPECT_TRUE(t.Shown(setup + "/Canvas/Countdown"));
  EXPECT_EQ(t.Find(setup + "/Canvas/Countdown")->FindComponent<engine::ui::Text>()->GetText(), "3");
  t.Seconds(3.9f);
  EXPECT_FALSE(t.Shown(setup + "/Canvas/Countdown"));
  t.Seconds(1.f);
  EXPECT_TRUE(t.Asleep()) << "still asleep during play";
  for (auto& s : t.Hub().botControllers) EXPECT_TRUE(s->GetSpawnedObjects().empty()) << "nothing spawned meanwhile";

  lv::MiniGamePlayer player;
  ASSERT_TRUE(t.PlayUntilOutcome(55.f, player));
  ASSERT_TRUE(t.Shown("GameCanvas/Win")) << "kicked far enough";
  // A kick takes two presses, one to freeze the power and one to freeze the aim.
  EXPECT_GE(player.Presses(), 2);
  EXPECT_EQ(t.Now(), before) << "the town, camera, HUD and input are back";
  EXPECT_FALSE(t.Shown(setup)) << "the setup is switched off";
  EXPECT_EQ(t.Gold(), gold + mission.reward);
}

TEST(MiniGameScene, TheKickLostToTheClockShowsItsLoseTextAndRestartsFresh) {
  Town t;
  lv::Level& mission = t.OfferNext("kickBall");
  t.Meet("Angler");
  t.Click("GameCanvas/QuestProposal/Accept", 1);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  const std::string setup = "Mission kickBall/KickField";
  t.Seconds(0.3f);
  t.Click(setup + "/Canvas/Instructions/Start");
  // Nobody kicks: the clock runs out.
  auto* rules = t.Find(setup)->FindComponent<lv::MinigameFootballDistance>();
  ASSERT_NE(rules, nullptr);
  // The countdown, the whole clock and a second to spare: a 60 second clock would give 64.8
  // seconds.
  t.Seconds(3.8f + rules->timeToFinish + 1.f);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
  EXPECT_EQ(t.Find("GameCanvas/QuestLose/Text")->FindComponent<engine::ui::Text>()->GetText(),
            engine::Localization::Get().Text("questLoseKickBall"));
  EXPECT_FALSE(t.Asleep());
  // Checked by itself, because Asleep() is already false when any one part is awake.
  EXPECT_TRUE(t.Shown("MainCamera"));

  t.rt.Frame(2.f);  // the buttons grow in, in real time
  t.Click("GameCanvas/QuestLose/Restart");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  EXPECT_TRUE(t.Shown(setup + "/Canvas/Instructions")) << "a fresh setup";
  EXPECT_TRUE(t.Asleep());
  lv::MiniGamePlayer player;
  // The instructions are still up here, so the player has to press Start as well, and the limit
  // covers the countdown besides the play.
  ASSERT_TRUE(t.PlayUntilOutcome(70.f, player));
  EXPECT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_FALSE(t.Asleep());
}

TEST(MiniGameScene, FaintingDuringAMinigameEndsItAndWakesTheTown) {
  Town t;
  t.Seconds(3.f);
  const Town::World before = t.Now();
  t.OfferNext("kickBall");
  t.Meet("ParkKeeper");
  t.Click("GameCanvas/QuestProposal/Accept", 1);
  ASSERT_NE(t.Quests().currentQuest, nullptr);
  t.Seconds(0.3f);
  t.Click("Mission kickBall/KickField/Canvas/Instructions/Start");
  // Long enough to be past the countdown, so the faint falls in the running game.
  t.Seconds(5.f);
  ASSERT_TRUE(t.Asleep());
  t.Hub().CharDied();
  t.rt.StepFrames(2);
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  // Not found at all, unlike after a win, where the setup is only checked to be hidden.
  EXPECT_EQ(t.Find("Mission kickBall"), nullptr) << "the setup went with the mission";
  EXPECT_EQ(t.Now(), before) << "the town, camera, HUD and input are back";
}

TEST(MiniGameScene, AGiverOffersTapTheIconsWhichIsTappedToTheWinScreen) {
  Town t;
  lv::Level& mission = t.OfferNext("tapButterflies");
  // Appended after the 31 levels before it (later missions come after it in the save's list).
  EXPECT_EQ(Thornquill::Data::GameData::Instance()->levelData->levels.at(31).get(), &mission)
      << "appended after the levels before it";
  t.Meet("Schoolgirl");
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  t.Click("GameCanvas/QuestProposal/Accept", 1);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  const std::string setup = "Mission tapButterflies/Meadow";
  ASSERT_TRUE(t.Shown(setup + "/Canvas/Instructions"));
  EXPECT_TRUE(t.Asleep());
  // Taken now and read again after the win, which works because a finished setup is switched off
  // and not destroyed.
  auto* rules = t.Find(setup)->FindComponent<lv::MiniGameTapIcon>();
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->icons.size(), 3u);
  // Played with a finger this time: the start button and the icons take touches as taps.
  lv::MiniGamePlayer player;
  player.byTouch = true;
  ASSERT_TRUE(t.PlayUntilOutcome(60.f, player));
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_EQ(rules->CurrentCorrectTargets(), rules->NeedCorrectTargets());
  // A wrong tap costs a life, so full lives at the end mean that only targets were hit.
  EXPECT_EQ(rules->CurrentLifes(), rules->Lifes()) << "it tapped no wasp";
  EXPECT_FALSE(t.Asleep());
}

}  // namespace
