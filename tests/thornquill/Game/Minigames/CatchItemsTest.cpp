// Catch the fruit in a small real world: the spawner's count and the objects' lives, what
// falling into the catching volume counts, the target that wins and the clock that loses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Text.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Minigames/CatchItems.h"
#include "thornquill/Game/Minigames/CatchTapPieces.h"
#include "thornquill/Game/Minigames/TriggerCallback.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;

// A world with a catching volume (a box round (0, 1, 0)), the catch rules, a spawner and
// spawn points; the test templates are plain falling balls with a tag.
struct Orchard : character_test::CharacterWorld {
  engine::SceneObject& setup = rt.CreateObject("Orchard");
  MiniGameCatchItems& rules = setup.AddComponent<MiniGameCatchItems>();
  MiniGameSpawner& spawner = setup.AddComponent<MiniGameSpawner>();
  MiniGameCatchItemsUI& ui = setup.AddComponent<MiniGameCatchItemsUI>();
  engine::SceneObject& basket = rt.CreateObject("Basket");
  engine::ui::Text* countText = nullptr;
  engine::ui::Text* clockText = nullptr;
  int wins = 0, losses = 0;

  // Seeding the random source makes each test repeat the same run. The basket is then a trigger
  // box spanning y 0.6 to 1.4, with the rules, spawner, texts and counters wired to it, so a test
  // only sets its numbers and calls Init.
  Orchard() {
    engine::Random::Seed(7);
    basket.Node().SetPosition({0.f, 1.f, 0.f});
    auto& box = basket.AddComponent<engine::BoxCollider>();
    box.SetSize({1.2f, 0.8f, 1.2f});
    // As a trigger the box reports a ball without stopping it, so an uncounted one passes on to
    // the ground.
    box.SetTrigger(true);
    rules.trigger = &basket.AddComponent<TriggerCallback>();
    rules.spawner = &spawner;
    rules.minigameUI = &ui;
    auto& canvas = Thornquill::Utils::MakeCanvas(*rt.Scenes().Active(), "Canvas");
    countText = &Thornquill::Utils::MakeText(canvas, "Count", {}, "");
    clockText = &Thornquill::Utils::MakeText(canvas, "Clock", {}, "");
    ui.correctTargetsText = countText;
    ui.timer = clockText;
    rules.Finished.Subscribe([this] { ++wins; });
    rules.Lose.Subscribe([this] { ++losses; });
    for (const char* tag : {"Fruit", "FruitPear", "GreenFruitPlum", "Pinecone", "fruit"}) {
      const std::string t = tag;
      // The lambda holds its own copy of the tag, because it runs at spawn time, long after the
      // loop variable is gone. The tag "FruitPear" gives the template "BallFruitPear".
      rt.RegisterPrefab("Ball" + t, [t](engine::SceneObject& o) {
        o.SetTag(t);
        o.AddComponent<engine::RigidBody>().SetMass(0.2f);
        o.AddComponent<engine::SphereCollider>().SetRadius(0.12f);
        o.AddComponent<SpawnedObject>();
      });
    }
  }
  // A spawn point at `at` (not under the spawner's object).
  engine::SceneObject& Point(const glm::vec3& at) {
    auto& p = rt.CreateObject("Point");
    p.Node().SetPosition(at);
    return p;
  }
  // One template and one point leave the spawner nothing to choose between. Both lists are
  // replaced, so a later call redirects the next spawn.
  void Use(const std::string& templ, engine::SceneObject& point) {
    spawner.itemTemplates = {templ};
    spawner.spawnPositions = {&point};
  }
  // Counts in the scene itself, as a check on the spawner's own bookkeeping.
  std::size_t LiveInScene() const { return rt.FindAll<SpawnedObject>().size(); }
};

// The limit is compared before a spawn and equality still lets one through: with maxCount 3, three
// live objects allow a fourth, and four stop it. With 0 there is still one.
TEST(CatchItems, TheSpawnerMakesObjectsWhileAtMostMaxCountLiveSoOneMore) {
  struct Case {
    int maxCount;
    int live;
  };
  for (const Case c : {Case{0, 1}, Case{3, 4}}) {
    SCOPED_TRACE(c.maxCount);
    Orchard w;
    w.spawner.maxCount = c.maxCount;
    w.spawner.spawnTime = 0.5f;
    w.spawner.objectLiveTime = 1000.f;
    // Far from the basket, on the ground: nothing is caught and nothing times out.
    w.Use("BallFruit", w.Point({8.f, 0.3f, 8.f}));
    w.spawner.Init();
    // Ten spawn intervals and a little more, far beyond the four needed, so the limit and not the
    // time decides the number.
    w.Run(0.5f * 10.f + 0.1f);
    EXPECT_EQ(w.spawner.LiveCount(), c.live);
    EXPECT_EQ(w.LiveInScene(), static_cast<std::size_t>(c.live));
  }
}

TEST(CatchItems, AnObjectThatTimesOutIsRemovedWithoutChangingTheCount) {
  Orchard w;
  w.spawner.maxCount = 3;
  w.spawner.spawnTime = 0.5f;
  w.spawner.objectLiveTime = 1.f;
  w.Use("BallFruit", w.Point({6.f, 0.3f, 0.f}));
  w.rules.needCorrectTargets = 3;
  w.rules.Init();
  w.rules.StartMiniGame();
  // The first object comes at 0.5 s and the second is due at 1.0 s, so exactly one exists now.
  w.Run(0.55f);
  ASSERT_EQ(w.spawner.spawnedObj.size(), 1u);
  engine::Ref<SpawnedObject> first = w.spawner.spawnedObj.front();
  // This brings the time to 1.55 s. The first object, made at 0.5 s with a life of 1 s, has ended,
  // while later ones may still live.
  w.Run(1.f);
  EXPECT_FALSE(first) << "gone after its life";
  // The reference is empty by now, so this looks for a dead entry left behind in the spawner's
  // list.
  EXPECT_FALSE(std::count(w.spawner.spawnedObj.begin(), w.spawner.spawnedObj.end(), first));
  EXPECT_EQ(w.rules.currentCorrectTargets, 0);
  EXPECT_EQ(w.countText->GetText(), "0/3");
  EXPECT_EQ(w.wins + w.losses, 0);
}

TEST(CatchItems, AnObjectWhoseTagContainsFruitCountsWhenItFallsInAndOthersDoNot) {
  struct Case {
    const char* tag;
    bool counts;
  };
  // The word may stand at the start or in the middle of the tag, but the match is case-sensitive,
  // so "fruit" does not count.
  for (const Case c : {Case{"Fruit", true}, Case{"FruitPear", true}, Case{"GreenFruitPlum", true},
                       Case{"Pinecone", false}, Case{"fruit", false}}) {
    SCOPED_TRACE(c.tag);
    Orchard w;
    // A spawn interval far longer than the test leaves the direct TrySpawn call as the only source
    // of objects.
    w.spawner.spawnTime = 1000.f;
    w.spawner.objectLiveTime = 1000.f;
    w.rules.needCorrectTargets = 5;
    w.rules.Init();
    w.rules.StartMiniGame();
    // Dropped from above the basket.
    w.Use(std::string("Ball") + c.tag, w.Point({0.f, 3.f, 0.f}));
    engine::Ref<SpawnedObject> obj(w.spawner.TrySpawn());
    ASSERT_TRUE(obj);
    // The ball starts 1.6 m above the top of the box, a fall of well under a second in ordinary
    // gravity, so it has time to reach the volume and, if uncounted, the ground.
    w.Run(1.5f);
    EXPECT_EQ(w.rules.currentCorrectTargets, c.counts ? 1 : 0);
    EXPECT_EQ(w.countText->GetText(), c.counts ? "1/5" : "0/5");
    // A caught fruit goes; anything else falls through the volume and lies on the ground.
    EXPECT_EQ(static_cast<bool>(obj), !c.counts);
    EXPECT_EQ(w.spawner.spawnedObj.size(), c.counts ? 0u : 1u);
  }
}

// Two separate worlds, so that neither the win nor the loss can leak into the other's counters.
TEST(CatchItems, TheTargetCountWinsOnceAndTheClockLoses) {
  {
    SCOPED_TRACE("two fruit caught of two");
    Orchard w;
    w.spawner.spawnTime = 1000.f;
    w.spawner.objectLiveTime = 1000.f;
    w.rules.needCorrectTargets = 2;
    w.rules.timeToFinish = 30.f;
    w.rules.Init();
    w.rules.StartMiniGame();
    w.Use("BallFruit", w.Point({0.f, 3.f, 0.f}));
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(w.spawner.TrySpawn(), nullptr);
      w.Run(1.5f);
      // The win must come with the second catch and not before: still 0 after the first pass, 1
      // after the second.
      EXPECT_EQ(w.wins, i == 1 ? 1 : 0);
    }
    // A third catch after the win changes nothing.
    ASSERT_NE(w.spawner.TrySpawn(), nullptr);
    w.Run(1.5f);
    EXPECT_EQ(w.rules.currentCorrectTargets, 2);
    EXPECT_EQ(w.countText->GetText(), "2/2");
    EXPECT_EQ(w.wins, 1);
    // With the three catches before it, this takes the game past its 30 s limit.
    w.Run(30.f);
    EXPECT_EQ(w.losses, 0) << "the clock does not lose a game already won";
  }
  {
    SCOPED_TRACE("nothing caught");
    Orchard w;
    // No template or spawn point is set here, and the interval outlasts the test, so nothing can
    // be caught.
    w.spawner.spawnTime = 1000.f;
    w.rules.needCorrectTargets = 2;
    w.rules.timeToFinish = 3.f;
    w.rules.Init();
    EXPECT_EQ(w.clockText->GetText(), "0:03");
    EXPECT_EQ(w.countText->GetText(), "0/2");
    w.rules.StartMiniGame();
    w.Run(2.5f);
    // Half a second is left and the clock shows it rounded up, so "0:00" appears only when the
    // time is really out.
    EXPECT_EQ(w.clockText->GetText(), "0:01");
    EXPECT_EQ(w.losses, 0);
    w.Run(0.6f);
    EXPECT_EQ(w.losses, 1);
    EXPECT_EQ(w.wins, 0);
    EXPECT_EQ(w.clockText->GetText(), "0:00");
  }
}

TEST(CatchItems, SwitchingTheSpawnerOffDestroysEveryLiveObjectAndStopsSpawning) {
  Orchard w;
  w.spawner.maxCount = 5;
  w.spawner.spawnTime = 0.5f;
  w.spawner.objectLiveTime = 1000.f;
  w.Use("BallFruit", w.Point({8.f, 0.3f, 8.f}));
  w.spawner.Init();
  // Spawns fall at 0.5, 1.0 and 1.5 s. Three is below the limit of five, so only switching off can
  // explain why no more come.
  w.Run(1.6f);
  ASSERT_EQ(w.spawner.spawnedObj.size(), 3u);
  // A copy, because the spawner empties its own list when it is switched off.
  std::vector<engine::Ref<SpawnedObject>> made = w.spawner.spawnedObj;
  w.spawner.SetEnabled(false);
  w.rt.StepFrames(1);
  for (auto& r : made) EXPECT_FALSE(r);
  EXPECT_TRUE(w.spawner.spawnedObj.empty());
  EXPECT_EQ(w.LiveInScene(), 0u);
  w.Run(2.f);
  EXPECT_EQ(w.LiveInScene(), 0u) << "no more spawning";
}

// Runs the real fruit templates in place of the plain balls. These hang for hangSeconds before
// they drop, so each is checked once halfway through that time and once after the fall.
TEST(CatchItems, TheGamesFruitRipensStillThenFallsAndCountsInTheBasket) {
  Orchard w;
  RegisterCatchTapTemplates(*w.rt.Scenes().Active());
  w.spawner.spawnTime = 1000.f;
  w.spawner.objectLiveTime = 1000.f;
  // One catch per template is needed, so the single win at the end also proves that every kind
  // counted.
  w.rules.needCorrectTargets = static_cast<int>(std::size(kFruitTemplates));
  w.rules.Init();
  w.rules.StartMiniGame();
  for (const char* name : kFruitTemplates) {
    SCOPED_TRACE(name);
    const int before = w.rules.currentCorrectTargets;
    w.Use(name, w.Point({0.f, 3.f, 0.f}));
    auto* fruit = dynamic_cast<MiniGameFallingFruit*>(w.spawner.TrySpawn());
    ASSERT_NE(fruit, nullptr);
    engine::Ref<MiniGameFallingFruit> ref(fruit);
    w.Run(fruit->hangSeconds * 0.5f);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->Hanging());
    EXPECT_NEAR(ref->Node().Position().y, 3.f, 0.01f) << "held on its branch while it ripens";
    // The second half of the hanging time, then 1.5 s for the fall. From here on only the
    // reference may be used, since the raw pointer outlives the caught fruit.
    w.Run(ref->hangSeconds * 0.5f + 1.5f);
    EXPECT_FALSE(ref) << "fell into the basket";
    EXPECT_EQ(w.rules.currentCorrectTargets, before + 1);
  }
  EXPECT_EQ(w.wins, 1);
}

}  // namespace
