// Catch the fruit and pop the balloons in the game scene as the game builds it: a giver
// offers them, Accept, the instructions and their start button, the town asleep while they
// run, played through the input layer (the animal run under the fruit with the keys, the
// balloons clicked) to the win screen, and the lose window with its restart.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Components.h"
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
#include "thornquill/Game/Minigames/CatchItems.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGamePlayer.h"
#include "thornquill/Game/Minigames/TapItems.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Spawning/BotController.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using engine::input::Key;
using Thornquill::Game::GameState;

struct Town : testing_support::GameTown {
  Town() : GameTown({.quiet = false}) {}
  // Moves the pointer first, then presses and releases before any frame is stepped, so the input
  // layer receives a whole click at once. The frames afterwards let the game react to it.
  void ClickAt(glm::vec2 at, int frames = 2) {
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(frames);
  }
  // True for a win or a loss. The play loops stop on either, so a lost game ends at once and fails
  // the check for the win screen instead of running on to the frame limit.
  bool Outcome() { return Shown("GameCanvas/Win") || Shown("GameCanvas/QuestLose"); }

  // What the minigame puts to sleep, as it stands now.
  struct World {
    // Object limits of the bot controllers, then of the path controllers, in hub order. A missing
    // controller is entered as -1, so it neither passes for asleep, which needs 0, nor equals its
    // earlier limit.
    std::vector<int> counts;
    bool camera = false, hud = false, input = false;
    // Compares every member, so one check covers the whole state before and after a mission.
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
  // Asleep means that every limit is 0 and the main camera, the HUD and the player's input are all
  // off. One of them still on is enough to make it false.
  bool Asleep() {
    const World w = Now();
    for (int c : w.counts)
      if (c != 0) return false;
    return !w.camera && !w.hud && !w.input;
  }
  // Accepts the offered mission from `giver`, then presses the instructions' start button a
  // moment later and waits out the countdown.
  void AcceptAndStart(const std::string& giver, const std::string& setup) {
    Meet(giver);
    ASSERT_TRUE(Shown("GameCanvas/QuestProposal"));
    Click("GameCanvas/QuestProposal/Accept", 1);
    ASSERT_TRUE(Shown(setup + "/Canvas/Instructions"));
    EXPECT_TRUE(Asleep());
    Seconds(0.3f);
    Click(setup + "/Canvas/Instructions/Start", 1);
    EXPECT_FALSE(Shown(setup + "/Canvas/Instructions"));
    EXPECT_TRUE(Shown(setup + "/Canvas/Countdown"));
    // Lets the countdown finish, so that the rules are already playing when the caller goes on.
    Seconds(3.9f);
  }
};

// The screen point (pixels) of a world point seen through `cam`.
glm::vec2 ScreenOf(const engine::render::Camera& cam, const glm::vec3& world) {
  // The viewport gives fractions of the screen, which are scaled to pixels: on a screen 1280 wide,
  // 0.25 becomes 320. The aspect ratio has to come from the same size, or the point would be off
  // sideways.
  const glm::vec2 size = engine::ui::UISystem::Get().ScreenSize();
  const glm::vec3 v = cam.WorldToViewport(world, size.x / size.y);
  return {v.x * size.x, v.y * size.y};
}

TEST(CatchTapScene, AGiverOffersTheBalloonsWhichAreClickedToTheWinScreen) {
  Town t;
  t.Seconds(3.f);
  // Taken while the town is awake, which the next line makes sure of. Otherwise the comparison at
  // the end could pass with everything still switched off.
  const Town::World before = t.Now();
  ASSERT_TRUE(before.camera && before.hud && before.input);
  lv::Level& mission = t.OfferNext("tapBalloons");
  const int gold = t.Gold();
  const std::string setup = "Mission tapBalloons/BalloonBank";
  t.AcceptAndStart("Schoolgirl", setup);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  auto* rules = t.Find(setup)->FindComponent<lv::MiniGameTapToItems>();
  ASSERT_NE(rules, nullptr);
  ASSERT_TRUE(rules->Playing());
  ASSERT_TRUE(rules->raycastCamera && rules->raycastCamera->IsActiveAndEnabled());
  auto* count = t.Find(setup + "/Canvas/Popped/Value")->FindComponent<engine::ui::Text>();
  EXPECT_EQ(count->GetText(), "0/" + std::to_string(rules->needCorrectTargets));

  // Clicks on the balloons that are well in view, one at a time, through the input layer.
  int clicks = 0;
  // The frame limit keeps a game that never ends from hanging the test.
  for (int frame = 0; frame < 3000 && !t.Outcome(); ++frame) {
    // Clicks at most once in four passes, leaving the game frames to handle one click before the
    // next.
    if (frame % 4 == 0) {
      for (auto& ref : rules->spawner->spawnedObj) {
        lv::MinigameTapToItem_Item* b = ref.Get();
        // Passes over balloons that are gone and those already marked for removal, which would
        // waste the click.
        if (!b || b->destroy) continue;
        const glm::vec2 at = ScreenOf(*rules->raycastCamera, b->Node().Position());
        const glm::vec2 screen = engine::ui::UISystem::Get().ScreenSize();
        // Keeps 40 pixels away from three edges and 200 from the one where y is 0.
        if (at.x < 40.f || at.x > screen.x - 40.f || at.y < 200.f || at.y > screen.y - 40.f) continue;
        t.ClickAt(at, 1);
        ++clicks;
        // Leaving the loop here is necessary: the click has stepped a frame, in which the
        // spawner's list may have changed under the iteration.
        break;
      }
    }
    t.rt.StepFrames(1);
  }
  ASSERT_TRUE(t.Shown("GameCanvas/Win")) << rules->currentCorrectTargets << " popped with " << clicks << " clicks";
  EXPECT_EQ(rules->currentCorrectTargets, rules->needCorrectTargets);
  EXPECT_EQ(t.Now(), before) << "the town, camera, HUD and input are back";
  EXPECT_FALSE(t.Shown(setup)) << "the setup is switched off";
  EXPECT_TRUE(t.rt.FindAll<lv::MinigameTapToItem_Item>().empty()) << "no balloon is left";
  EXPECT_EQ(t.Gold(), gold + mission.reward);
}

// Steers by feedback: each frame it picks a fruit, turns the way to it into key presses and steps
// the game once. Only the keys move the animal, and the basket follows it.
TEST(CatchTapScene, AGiverOffersTheOrchardWhereTheAnimalRunsUnderTheFruitToTheWinScreen) {
  Town t;
  t.Seconds(3.f);
  const Town::World before = t.Now();
  lv::Level& mission = t.OfferNext("catchFruit");
  const int gold = t.Gold();
  const std::string setup = "Mission catchFruit/Orchard";
  t.AcceptAndStart("Gardener", setup);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  auto* rules = t.Find(setup)->FindComponent<lv::MiniGameCatchItems>();
  auto* basket = t.Find(setup + "/Basket")->FindComponent<lv::MiniGameCatchBasket>();
  ASSERT_NE(rules, nullptr);
  ASSERT_NE(basket, nullptr);
  ASSERT_TRUE(rules->Playing());
  // The animal was brought to the orchard, and the basket rides on it.
  glm::vec3 animal = t.Animal().Node().Position();
  // Only x and z are compared, since the height of the ground does not matter here.
  EXPECT_LT(glm::distance(glm::vec2(animal.x, animal.z), glm::vec2(20.f, 53.f)), 1.5f);
  glm::vec3 b = basket->Node().Position();
  EXPECT_LT(glm::distance(glm::vec2(animal.x, animal.z), glm::vec2(b.x, b.z)), 1.f);
  EXPECT_GT(b.y, animal.y + 0.3f) << "on its back";

  // Runs under the fruit with the arrow keys, as seen from the minigame camera.
  auto& in = engine::input::Input::Get();
  const float yaw = glm::radians(basket->steerYaw);
  // Ground directions as (x, z) for the basket's steering angle. At 0 degrees forward is (0, 1)
  // and right is (1, 0); at 90 degrees forward is (1, 0) and right is (0, -1).
  const glm::vec2 fwd(std::sin(yaw), std::cos(yaw)), right(std::cos(yaw), -std::sin(yaw));
  const Key keys[] = {Key::Right, Key::Left, Key::Up, Key::Down, Key::LeftShift};
  // Remembers which keys are down, so that a press or release is sent only when it changes.
  bool held[5] = {};
  float travelled = 0.f;
  glm::vec3 last = animal;
  for (int frame = 0; frame < 4000 && !t.Outcome(); ++frame) {
    const glm::vec3 at = basket->Node().Position();
    // The fruit that will come down soonest (hanging or falling).
    const lv::SpawnedObject* aim = nullptr;
    float best = 1e9f;
    for (auto& ref : rules->spawner->spawnedObj) {
      const lv::SpawnedObject* f = ref.Get();
      // A fruit already below the basket can no longer be caught, so it is left out along with
      // those gone or marked for removal.
      if (!f || f->destroy || f->Node().Position().y < at.y) continue;
      const auto* fruit = dynamic_cast<const lv::MiniGameFallingFruit*>(f);
      // Falling fruit ranks 0 and hanging fruit 1, so a falling one is always preferred. Among
      // equals the strict comparison below keeps the first in the list.
      const float soon = fruit && fruit->Hanging() ? 1.f : 0.f;
      if (soon < best) best = soon, aim = f;
    }
    // Stays zero when there is no fruit to go for, which releases every key.
    glm::vec2 d(0.f);
    if (aim) d = glm::vec2(aim->Node().Position().x - at.x, aim->Node().Position().z - at.z);
    const float h = glm::dot(d, right), v = glm::dot(d, fwd);
    // Within 0.2 of the line no key is wanted, which stops the animal from jittering about its
    // goal, and beyond 2.5 it sprints. A fruit 3 to the right and 0.1 ahead gives Right and
    // LeftShift only.
    const bool want[5] = {h > 0.2f, h<-0.2f, v> 0.2f, v<-0.2f, glm::length(d)> 2.5f};
    for (int k = 0; k < 5; ++k) {
      if (want[k] && !held[k]) in.KeyDown(keys[k]);
      if (!want[k] && held[k]) in.KeyUp(keys[k]);
      held[k] = want[k];
    }
    t.rt.StepFrames(1);
    const glm::vec3 now = t.Animal().Node().Position();
    // Adds up the path frame by frame, so running to and fro counts even if the animal ends where
    // it began.
    travelled += glm::distance(now, last);
    last = now;
  }
  // The input object is shared, so a key left down here would still be held for whatever runs
  // next.
  for (int k = 0; k < 5; ++k)
    if (held[k]) in.KeyUp(keys[k]);
  ASSERT_TRUE(t.Shown("GameCanvas/Win")) << rules->currentCorrectTargets << " caught";
  EXPECT_EQ(rules->currentCorrectTargets, rules->needCorrectTargets);
  EXPECT_GT(travelled, 10.f) << "the animal ran about";
  EXPECT_EQ(t.Now(), before) << "the town, camera, HUD and input are back";
  EXPECT_FALSE(t.Shown(setup)) << "the setup is switched off";
  EXPECT_TRUE(t.rt.FindAll<lv::SpawnedObject>().empty()) << "no fruit is left";
  EXPECT_EQ(t.Gold(), gold + mission.reward);
}

// Each mission gets its own town and is left unplayed. Restart must then bring the same quest back
// to its instructions with the town asleep again, not straight into play.
TEST(CatchTapScene, LostToTheClockEachShowsItsLoseTextAndRestartsFresh) {
  struct Case {
    const char* mission;
    const char* setup;
    const char* loseKey;
  };
  for (const Case c : {Case{"catchFruit", "Mission catchFruit/Orchard", "questLoseCatchFruit"},
                       Case{"tapBalloons", "Mission tapBalloons/BalloonBank", "questLoseTapBalloons"}}) {
    SCOPED_TRACE(c.mission);
    Town t;
    lv::Level& mission = t.OfferNext(c.mission);
    t.AcceptAndStart("Angler", c.setup);
    ASSERT_EQ(t.Quests().currentQuest, &mission);
    float timeToFinish = 0.f;
    // The setup carries one of the two rule components, so one of these lookups finds nothing. The
    // check below catches the case where neither does.
    if (auto* r = t.Find(c.setup)->FindComponent<lv::MiniGameCatchItems>()) timeToFinish = r->timeToFinish;
    if (auto* r = t.Find(c.setup)->FindComponent<lv::MiniGameTapToItems>()) timeToFinish = r->timeToFinish;
    ASSERT_GT(timeToFinish, 0.f);
    // Nobody plays: the clock runs out.
    t.Seconds(timeToFinish - 1.f);
    EXPECT_FALSE(t.Outcome());
    // From one second before the limit to half a second past it, so the loss is pinned to the
    // clock running out.
    t.Seconds(1.5f);
    ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
    EXPECT_EQ(t.Find("GameCanvas/QuestLose/Text")->FindComponent<engine::ui::Text>()->GetText(),
              engine::Localization::Get().Text(c.loseKey));
    // The town wakes as soon as the game is lost, while the lose window is still open.
    EXPECT_FALSE(t.Asleep());
    t.rt.Frame(2.f);  // the buttons grow in, in real time
    t.Click("GameCanvas/QuestLose/Restart");
    ASSERT_EQ(t.Quests().currentQuest, &mission);
    EXPECT_TRUE(t.Shown(std::string(c.setup) + "/Canvas/Instructions")) << "a fresh setup";
    EXPECT_TRUE(t.Asleep());
  }
}

TEST(CatchTapScene, TheAutoplaysPlayerWinsBothThroughTheInputLayerAndLetsGoOfTheKeys) {
  struct Case {
    const char* mission;
    const char* giver;
    bool byTouch;
  };
  for (const Case c : {Case{"catchFruit", "Postwoman", false}, Case{"tapBalloons", "Jogger", true}}) {
    SCOPED_TRACE(c.mission);
    Town t;
    lv::Level& mission = t.OfferNext(c.mission);
    t.Meet(c.giver);
    // Only the offer is accepted here. The start button is left to the player object, whose
    // presses are counted below.
    t.Click("GameCanvas/QuestProposal/Accept", 1);
    ASSERT_EQ(t.Quests().currentQuest, &mission);
    lv::MiniGamePlayer player;
    player.throughInput = true;
    player.byTouch = c.byTouch;
    for (int i = 0; i < 5000 && !t.Outcome(); ++i) {
      // The step comes before the frame, so that its input is there for that frame to use.
      player.Step(*t.rt.Scenes().Active());
      t.rt.StepFrames(1);
    }
    ASSERT_TRUE(t.Shown("GameCanvas/Win"));
    EXPECT_FALSE(player.Step(*t.rt.Scenes().Active())) << "nothing runs any more";
    auto& in = engine::input::Input::Get();
    // The catching game is steered with these keys, and none may stay down once the player has
    // stopped.
    for (Key k : {Key::Right, Key::Left, Key::Up, Key::Down, Key::LeftShift}) EXPECT_FALSE(in.KeyHeld(k));
    // The start button, and for the balloons a tap each.
    EXPECT_GE(player.Presses(), c.byTouch ? 16 : 1);
  }
}

}  // namespace
