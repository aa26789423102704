// Tap the balloons in a small real world: taps through the input layer cast through the
// minigame camera (the first thing hit counts, never through a widget), the keyboard's
// reticle, the spawner's count, the balloons' push in each force mode, the target that wins
// and the clock that loses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Minigames/CatchTapPieces.h"
#include "thornquill/Game/Minigames/TapItems.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;
namespace ub = Thornquill::Utils;

// A camera at (0, 1.6, 0) looking along +Z, the tap rules and their spawner, and the game's
// balloon templates.
struct Sky : character_test::CharacterWorld {
  // Members are built in the order they are declared, so the object has to stay above the three
  // components added to it.
  engine::SceneObject& setup = rt.CreateObject("Balloons");
  MiniGameTapToItems& rules = setup.AddComponent<MiniGameTapToItems>();
  MiniGameTapToItem_Spawner& spawner = setup.AddComponent<MiniGameTapToItem_Spawner>();
  MiniGameTapToItemsUI& ui = setup.AddComponent<MiniGameTapToItemsUI>();
  engine::render::Camera* camera = nullptr;
  engine::SceneObject* canvas = nullptr;
  engine::ui::Text* countText = nullptr;
  engine::ui::Text* clockText = nullptr;
  // The two handlers that raise these capture this, so the fixture must not be copied or moved
  // once built.
  int wins = 0, losses = 0;

  Sky() {
    // A fixed seed makes the draws from engine::Random repeat from run to run, so a check on
    // random values cannot pass one time and fail the next.
    engine::Random::Seed(11);
    auto& cam = rt.CreateObject("MiniGameCamera");
    cam.Node().SetPosition({0.f, 1.6f, 0.f});
    camera = &cam.AddComponent<engine::render::Camera>();
    rules.raycastCamera = camera;
    rules.spawner = &spawner;
    rules.minigameUI = &ui;
    canvas = &ub::MakeCanvas(*rt.Scenes().Active(), "Canvas");
    // The counters are text only: a tap passes through them.
    countText = &ub::MakeText(*canvas, "Count", {{0.5f, 1.f}, {0.f, -40.f}}, "");
    clockText = &ub::MakeText(*canvas, "Clock", {{0.5f, 1.f}, {0.f, -100.f}}, "");
    countText->SetRaycastTarget(false);
    clockText->SetRaycastTarget(false);
    ui.correctTargetsText = countText;
    ui.timer = clockText;
    rules.Finished.Subscribe([this] { ++wins; });
    rules.Lose.Subscribe([this] { ++losses; });
    RegisterCatchTapTemplates(*rt.Scenes().Active());
    // With one template in the list, whatever way the spawner picks, it makes this kind.
    spawner.itemTemplates = {kBalloonTemplates[0]};
    // Both times are far longer than any test here runs, so the timer neither adds a balloon to
    // those placed by hand nor takes one away. Tests of the timing set their own values.
    spawner.spawnTime = 1000.f;
    spawner.objectLiveTime = 1000.f;
    rt.StepFrames(1);
  }
  // A balloon made at `at`, held still there (its push off).
  MinigameTapToItem_Item_Balloon& Balloon(const glm::vec3& at) {
    auto& p = rt.CreateObject("Spot");
    p.Node().SetPosition(at);
    // This replaces the whole list, so the spawn on the next line has only this spot to use.
    // Balloons made earlier stay where they are.
    spawner.spawnPositions = {&p};
    auto* item = dynamic_cast<MinigameTapToItem_Item_Balloon*>(spawner.TrySpawn());
    EXPECT_NE(item, nullptr);
    // Spawning has already given the balloon its first kick, so clearing the push alone would
    // leave it drifting. The velocity has to be cleared as well, or later clicks would aim at a
    // moving target.
    item->force = glm::vec3(0.f);
    item->rb->SetVelocity(glm::vec3(0.f));
    return *item;
  }
  glm::vec2 ScreenOf(const glm::vec3& world) const {
    const glm::vec2 size = engine::ui::UISystem::Get().ScreenSize();
    // The aspect ratio must be the screen's own, or points off the middle would land at the wrong
    // x. The viewport runs from 0 to 1, so (0.5, 0.5) on a 1920 by 1080 screen becomes (960, 540).
    // There is no flip of y: a higher point in the world gets a smaller screen y.
    const glm::vec3 v = camera->WorldToViewport(world, size.x / size.y);
    return {v.x * size.x, v.y * size.y};
  }
  // A mouse click at a screen point, through the input layer.
  void Click(glm::vec2 at) {
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    // Press and release both arrive before the next frame runs, so a tap must count even though
    // the button is up again by then. The frames after it let the tap be handled and a popped
    // balloon be gone before the caller checks.
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(2);
  }
  void Start() {
    // Set the target count, the time limit and the spawner's timing before this call. The clock's
    // text is read straight after it, with no frame between.
    rules.Init();
    rules.StartMiniGame();
  }
};

TEST(TapItems, ATapOnABalloonCountsButNotOneOverAButton) {
  Sky w;
  w.rules.needCorrectTargets = 5;
  w.Start();
  // A button over the left third of the screen.
  ub::MakeButton(*w.canvas, "Pause", {{0.f, 0.5f}, {320.f, 0.f}, {640.f, 1080.f}}, "");
  // A Ref turns false once its object is destroyed, so the checks below can ask about a popped
  // balloon without touching a dead object.
  engine::Ref<MinigameTapToItem_Item> covered(&w.Balloon({-6.f, 1.6f, 10.f}));
  engine::Ref<MinigameTapToItem_Item> open(&w.Balloon({4.f, 1.6f, 10.f}));
  w.rt.StepFrames(1);
  // These two checks prove the setup: the balloon really lies under the button. Without them a
  // click that simply missed would also leave the count at 0 and the test would pass for the wrong
  // reason.
  ASSERT_LT(w.ScreenOf({-6.f, 1.6f, 10.f}).x, engine::ui::UISystem::Get().ScreenSize().x / 3.f);
  ASSERT_TRUE(engine::ui::UISystem::Get().IsOverUI(w.ScreenOf(covered->Node().Position())));

  w.Click(w.ScreenOf(covered->Node().Position()));
  EXPECT_EQ(w.rules.currentCorrectTargets, 0);
  EXPECT_TRUE(covered);
  w.Click(w.ScreenOf(open->Node().Position()));
  EXPECT_EQ(w.rules.currentCorrectTargets, 1);
  EXPECT_EQ(w.countText->GetText(), "1/5");
  EXPECT_FALSE(open) << "a popped balloon goes";
  EXPECT_TRUE(covered);
  // The popped balloon has left the spawner's list too, and only the covered one remains.
  EXPECT_EQ(w.spawner.spawnedObj.size(), 1u);
}

TEST(TapItems, OnlyTheFirstThingATapHitsCounts) {
  struct Case {
    const char* what;
    bool wallInFront;
  };
  for (const Case c : {Case{"a wall in front", true}, Case{"another balloon in front", false}}) {
    SCOPED_TRACE(c.what);
    Sky w;
    w.rules.needCorrectTargets = 5;
    w.Start();
    // The camera is at x = 0, y = 1.6, so things at z = 6 and z = 12 on that line share one screen
    // point. A click aimed at the far balloon meets the near thing first.
    engine::Ref<MinigameTapToItem_Item> behind(&w.Balloon({0.f, 1.6f, 12.f}));
    // Stays empty in the wall case, where only the balloon behind is checked.
    engine::Ref<MinigameTapToItem_Item> front;
    if (c.wallInFront) {
      auto& wall = w.rt.CreateObject("Wall");
      wall.Node().SetPosition({0.f, 1.6f, 6.f});
      wall.AddComponent<engine::BoxCollider>().SetSize({2.f, 2.f, 0.2f});
    } else {
      front = &w.Balloon({0.f, 1.6f, 6.f});
    }
    w.rt.StepFrames(1);
    w.Click(w.ScreenOf(behind->Node().Position()));
    EXPECT_TRUE(behind) << "the balloon behind is not popped";
    // The wall uses up the tap and scores nothing, while the nearer balloon scores its own point.
    EXPECT_EQ(w.rules.currentCorrectTargets, c.wallInFront ? 0 : 1);
    if (!c.wallInFront) {
      EXPECT_FALSE(front) << "the one in front is";
    }
  }
}

TEST(TapItems, TheSpawnerMakesBalloonsWhileAtMostMaxCountLiveSoOneMore) {
  struct Case {
    int maxCount;
    int live;
  };
  // The limit is tested before each spawn and passes when the live count equals it. With maxCount
  // 3 a balloon is made at 0, 1, 2 and 3 live, which ends at 4; with 0 it is made at 0 live, which
  // ends at 1.
  for (const Case c : {Case{0, 1}, Case{3, 4}}) {
    SCOPED_TRACE(c.maxCount);
    Sky w;
    auto& spot = w.rt.CreateObject("Spot");
    spot.Node().SetPosition({0.f, 1.f, 10.f});
    w.spawner.spawnPositions = {&spot};
    w.spawner.maxCount = c.maxCount;
    w.spawner.spawnTime = 0.5f;
    w.Start();
    // Ten spawn periods and a little slack, far more than the four spawns needed, so the count has
    // stopped because of the limit and not for want of time.
    w.Run(0.5f * 10.f + 0.1f);
    EXPECT_EQ(w.spawner.LiveCount(), c.live);
    // Counting in the world as well shows that no balloon lives outside the spawner's list.
    EXPECT_EQ(w.rt.FindAll<MinigameTapToItem_Item>().size(), static_cast<std::size_t>(c.live));
  }
}

TEST(TapItems, ABalloonThatFliesAwayIsRemovedWithoutChangingTheCountAndTheSpawnerSwitchedOffClearsTheSky) {
  Sky w;
  auto& spot = w.rt.CreateObject("Spot");
  spot.Node().SetPosition({0.f, 1.f, 10.f});
  w.spawner.spawnPositions = {&spot};
  w.spawner.maxCount = 5;
  w.spawner.spawnTime = 0.5f;
  w.spawner.objectLiveTime = 1.2f;
  w.rules.needCorrectTargets = 3;
  w.Start();
  // Spawns fall at about 0.5, 1.0 and 1.5 s. At 0.55 s only the first exists; it goes at about 1.7
  // s. At 1.75 s the second and third are left, hence the two expected below.
  w.Run(0.55f);
  ASSERT_EQ(w.spawner.spawnedObj.size(), 1u);
  engine::Ref<MinigameTapToItem_Item> first = w.spawner.spawnedObj.front();
  w.Run(1.2f);
  EXPECT_FALSE(first);
  EXPECT_EQ(w.rules.currentCorrectTargets, 0);
  EXPECT_EQ(w.countText->GetText(), "0/3");
  ASSERT_EQ(w.spawner.spawnedObj.size(), 2u);
  // A copy, because switching the spawner off empties its own list and the balloons could not be
  // followed through it.
  std::vector<engine::Ref<MinigameTapToItem_Item>> live = w.spawner.spawnedObj;
  w.spawner.SetEnabled(false);
  w.rt.StepFrames(1);
  for (auto& r : live) EXPECT_FALSE(r);
  EXPECT_TRUE(w.spawner.spawnedObj.empty());
  // Four more spawn periods, to show that a disabled spawner makes nothing new.
  w.Run(2.f);
  EXPECT_TRUE(w.rt.FindAll<MinigameTapToItem_Item>().empty());
}

TEST(TapItems, ABalloonIsPushedEachStepTheWayItsTypeSays) {
  struct Case {
    engine::ForceMode mode;
    float perStep;  // m/s gained each step by a push of 1 on 0.5 kg
  };
  // The expected gains hold for a physics step of 0.02 s. Only Force and Impulse divide by the
  // mass, and only Force and Acceleration scale with the step, so the four cases give 0.04, 0.02,
  // 2 and 1 m/s.
  const float dt = 0.02f;
  for (const Case c : {Case{engine::ForceMode::Force, 1.f / 0.5f * dt}, Case{engine::ForceMode::Acceleration, dt},
                       Case{engine::ForceMode::Impulse, 1.f / 0.5f}, Case{engine::ForceMode::VelocityChange, 1.f}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Sky w;
    w.rt.RegisterPrefab("TestBalloon", [&](engine::SceneObject& o) {
      auto& body = o.AddComponent<engine::RigidBody>();
      body.SetMass(0.5f);
      // Gravity would add its own change to the y velocity that is measured below.
      body.SetUseGravity(false);
      o.AddComponent<engine::SphereCollider>().SetRadius(0.3f);
      o.AddComponent<TapRegister>();
      auto& b = o.AddComponent<MinigameTapToItem_Item_Balloon>();
      b.force = {0.f, 1.f, 0.f};
      b.type = c.mode;
      // No variation, so the push is exactly 1 and the expected speeds can be worked out.
      b.forceVariation = 0.f;
    });
    w.spawner.itemTemplates = {"TestBalloon"};
    auto& spot = w.rt.CreateObject("Spot");
    spot.Node().SetPosition({0.f, 5.f, 10.f});
    w.spawner.spawnPositions = {&spot};
    w.Start();
    auto* b = dynamic_cast<MinigameTapToItem_Item_Balloon*>(w.spawner.TrySpawn());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->randomVariation, 0.f);
    EXPECT_NEAR(b->rb->Velocity().y, 1.f, 1e-4f) << "its first kick is the push as a change of velocity";
    // Frames and physics steps need not match one to one, so the steps that really ran are
    // counted. Ten steps of Force would give 1 + 10 * 0.04 = 1.4 m/s.
    const std::uint64_t from = w.rt.PhysicsStepCount();
    w.rt.StepFrames(10);
    const auto steps = static_cast<float>(w.rt.PhysicsStepCount() - from);
    ASSERT_GT(steps, 0.f);
    EXPECT_NEAR(b->rb->Velocity().y, 1.f + steps * c.perStep, 1e-3f * steps * c.perStep + 1e-4f);
  }
}

TEST(TapItems, ABalloonsPushVariesByAtMostItsForceVariationEitherWay) {
  Sky w;
  auto& spot = w.rt.CreateObject("Spot");
  spot.Node().SetPosition({0.f, 5.f, 10.f});
  w.spawner.spawnPositions = {&spot};
  // Room for the 40 spawns made by hand, which would otherwise run into the limit.
  w.spawner.maxCount = 100;
  w.Start();
  int lower = 0, higher = 0;
  for (int i = 0; i < 40; ++i) {
    auto* b = dynamic_cast<MinigameTapToItem_Item_Balloon*>(w.spawner.TrySpawn());
    ASSERT_NE(b, nullptr);
    EXPECT_LE(std::abs(b->randomVariation), b->forceVariation);
    (b->randomVariation < 0.f ? lower : higher) += 1;
    // Stood up by its own turn: its +Z points up (within the random spin about the vertical).
    EXPECT_NEAR((b->Node().Rotation() * glm::vec3(0.f, 0.f, 1.f)).y, 1.f, 1e-3f);
  }
  // A loose bound: it only shows that the variation goes both ways, not that it is even.
  EXPECT_GT(lower, 5);
  EXPECT_GT(higher, 5);
}

TEST(TapItems, TheTargetCountWinsOnceAndTheClockLoses) {
  {
    SCOPED_TRACE("three popped of three");
    Sky w;
    w.rules.needCorrectTargets = 3;
    w.rules.timeToFinish = 20.f;
    w.Start();
    // One balloon more than the target: the third tap (i = 2) wins, and the fourth must neither
    // count nor win again.
    for (int i = 0; i < 4; ++i) {
      auto& b = w.Balloon({-3.f + 2.f * static_cast<float>(i), 2.f, 10.f});
      w.rt.StepFrames(1);
      w.Click(w.ScreenOf(b.Node().Position()));
      EXPECT_EQ(w.wins, i >= 2 ? 1 : 0);
    }
    EXPECT_EQ(w.rules.currentCorrectTargets, 3) << "no count after the win";
    EXPECT_EQ(w.countText->GetText(), "3/3");
    // Runs past the 20 s limit, so a clock still going after the win would report a loss here.
    w.Run(21.f);
    EXPECT_EQ(w.losses, 0);
  }
  {
    SCOPED_TRACE("nothing popped");
    Sky w;
    w.rules.needCorrectTargets = 3;
    w.rules.timeToFinish = 2.f;
    w.Start();
    EXPECT_EQ(w.clockText->GetText(), "0:02");
    w.Run(1.5f);
    // With half a second left the clock still shows a whole one; it reads 0:00 only when time is
    // up.
    EXPECT_EQ(w.clockText->GetText(), "0:01");
    EXPECT_EQ(w.losses, 0);
    w.Run(0.6f);
    EXPECT_EQ(w.losses, 1);
    EXPECT_EQ(w.clockText->GetText(), "0:00");
  }
}

TEST(TapItems, TheKeyboardsReticleMovesWithTheArrowsAndSpaceTapsAtIt) {
  Sky w;
  w.rules.needCorrectTargets = 5;
  auto& ring = ub::MakePanel(*w.canvas, "Reticle", {{0.5f, 0.5f}, {0.f, 0.f}, {64.f, 64.f}});
  // The ring lies right where the tap is cast, and a tap over a widget is dropped, so as a raycast
  // target it would block its own taps.
  ring.SetRaycastTarget(false);
  auto* rect = ring.Owner().FindComponent<engine::ui::RectNode>();
  // With both anchors in the corner, the anchored position is measured from there in pixels, and
  // (960, 540) is the middle of a 1920 by 1080 screen.
  rect->SetAnchors({0.f, 0.f}, {0.f, 0.f});
  rect->SetAnchoredPosition({960.f, 540.f});
  auto& aim = w.setup.AddComponent<MiniGameTapReticle>();
  aim.game = &w.rules;
  aim.reticle = rect;
  w.rt.StepFrames(1);
  EXPECT_FALSE(ring.Owner().ActiveSelf()) << "hidden until play starts";
  w.Start();
  w.rt.StepFrames(1);
  EXPECT_TRUE(ring.Owner().ActiveSelf());
  const glm::vec2 screen = engine::ui::UISystem::Get().ScreenSize();
  EXPECT_NEAR(aim.ScreenPoint().x, screen.x * 0.5f, 1.f);
  EXPECT_NEAR(aim.ScreenPoint().y, screen.y * 0.5f, 1.f);

  // A balloon up and to the right of the middle; the arrows bring the reticle onto it.
  engine::Ref<MinigameTapToItem_Item> b(&w.Balloon({2.5f, 3.f, 10.f}));
  auto& in = engine::input::Input::Get();
  const glm::vec2 start = aim.ScreenPoint();
  // Steers afresh each pass until the balloon pops; the cap ends the loop if it never does.
  for (int i = 0; i < 600 && b; ++i) {
    const glm::vec2 target = w.ScreenOf(b->Node().Position());
    const glm::vec2 d = target - aim.ScreenPoint();
    // Within 6 pixels counts as on target, which keeps the loop from chasing an exact match.
    // Screen y grows downward, so a negative difference means up.
    const bool right = d.x > 6.f, up = d.y < -6.f;
    if (right) in.KeyDown(engine::input::Key::Right);
    if (up) in.KeyDown(engine::input::Key::Up);
    if (!right && !up) {
      in.KeyDown(engine::input::Key::Space);
      w.rt.StepFrames(1);
      // Released before the next pass, so that another try is a new press and not a key still
      // held.
      in.KeyUp(engine::input::Key::Space);
    }
    w.rt.StepFrames(1);
    in.KeyUp(engine::input::Key::Right);
    in.KeyUp(engine::input::Key::Up);
  }
  EXPECT_FALSE(b) << "popped through the reticle";
  EXPECT_EQ(w.rules.currentCorrectTargets, 1);
  EXPECT_GT(aim.ScreenPoint().x, start.x + 20.f) << "right moves it right";
  EXPECT_LT(aim.ScreenPoint().y, start.y - 20.f) << "up moves it up the screen";
}

TEST(TapItems, WhilePausedTheReticleNeitherMovesNorTaps) {
  Sky w;
  w.rules.needCorrectTargets = 5;
  auto& ring = ub::MakePanel(*w.canvas, "Reticle", {{0.5f, 0.5f}, {0.f, 0.f}, {64.f, 64.f}});
  ring.SetRaycastTarget(false);
  auto* rect = ring.Owner().FindComponent<engine::ui::RectNode>();
  rect->SetAnchors({0.f, 0.f}, {0.f, 0.f});
  rect->SetAnchoredPosition({960.f, 540.f});
  auto& aim = w.setup.AddComponent<MiniGameTapReticle>();
  aim.game = &w.rules;
  aim.reticle = rect;
  w.Start();
  // A balloon straight ahead, under the reticle in the middle of the screen.
  engine::Ref<MinigameTapToItem_Item> b(&w.Balloon({0.f, 1.6f, 10.f}));
  w.rt.StepFrames(1);
  const glm::vec2 before = aim.ScreenPoint();
  auto& in = engine::input::Input::Get();
  // Frames still run at time scale 0, so the keys below do reach the reticle's updates and must be
  // ignored there.
  engine::Time::SetTimeScale(0.f);
  in.KeyDown(engine::input::Key::Right);
  w.rt.StepFrames(5);
  in.KeyUp(engine::input::Key::Right);
  in.KeyDown(engine::input::Key::Space);
  w.rt.StepFrames(1);
  in.KeyUp(engine::input::Key::Space);
  w.rt.StepFrames(1);
  // Exact equality, since a paused reticle must not creep even by a fraction of a pixel.
  EXPECT_EQ(aim.ScreenPoint(), before);
  EXPECT_TRUE(b);
  EXPECT_EQ(w.rules.currentCorrectTargets, 0);
  // The scale is global and would carry over into later tests. Tapping again from the same spot
  // also proves that the pause, not a bad aim, kept the balloon whole.
  engine::Time::SetTimeScale(1.f);
  in.KeyDown(engine::input::Key::Space);
  w.rt.StepFrames(1);
  in.KeyUp(engine::input::Key::Space);
  w.rt.StepFrames(1);
  EXPECT_FALSE(b) << "played again, Space taps it";
  EXPECT_EQ(w.rules.currentCorrectTargets, 1);
}

}  // namespace
