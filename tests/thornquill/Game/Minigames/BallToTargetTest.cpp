// Ball-to-target in a small real world: swipes through the input layer (mouse drags) that
// do and do not throw, the keyboard's flick, the ball supply's spawn points, markers entering
// a basket volume, the win and the clock.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Minigames/BallGamePieces.h"
#include "thornquill/Game/Minigames/BallToTarget.h"
#include "thornquill/Game/Minigames/TriggerCallback.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;

// The markers built below reach 0.06 + 0.03 = 0.09 from the ball's middle, so they stay inside
// this radius. The height sums in the basket tests rest on those numbers.
constexpr float kBallRadius = 0.12f;

// Base members are built first and these in order of declaration, so `setup` must stay above the
// members created on it or under it. The prefab and the event handlers hold `this`, so a world
// must not be copied or moved.
struct BallWorld : character_test::CharacterWorld {
  engine::SceneObject& setup = rt.CreateObject("Court");
  MiniGameBallToTarget& rules = setup.AddComponent<MiniGameBallToTarget>();
  MiniGameBallToTargetUI& ui = setup.AddComponent<MiniGameBallToTargetUI>();
  engine::SceneObject& ground = setup.CreateChild("LandingGround");
  MiniGameBallToTargetSpawner* spawner = nullptr;
  engine::render::Camera* cam = nullptr;
  std::vector<engine::SceneObject*> spots;
  int layer = engine::Layers::Define(kBallGameLayer);
  int wins = 0, loses = 0;

  explicit BallWorld(int spotCount = 1, int markers = 2) {
    // Runs for each ball the supply makes, long after the constructor has returned. That is why
    // `markers` is captured by value, while `layer` is read through `this`.
    rt.RegisterPrefab("TestBasketball", [this, markers](engine::SceneObject& b) {
      b.SetTag("Ball");
      b.SetLayer(layer);
      auto& body = b.AddComponent<engine::RigidBody>();
      body.SetMass(0.6f);
      // A waiting ball hangs at its spot because it is kinematic. The throw is what releases it to
      // forces and gravity.
      body.SetKinematic(true);
      b.AddComponent<engine::SphereCollider>().SetRadius(kBallRadius);
      auto& swipe = b.AddComponent<SwipeBall>();
      swipe.forceMultiplierX = 0.3f;
      swipe.forceMultiplierY = 0.5f;
      swipe.forceMultiplierZ = 0.3f;
      for (int i = 0; i < markers; ++i) {
        auto& m = b.CreateChild("Marker" + std::to_string(i));
        m.SetTag("BallMarker");
        // Marker 0 sits in the upper half of the ball and a second one in the lower half. A ball
        // lowered into a basket therefore brings marker 1 in first.
        m.Node().SetLocalPosition({0.f, i == 0 ? 0.06f : -0.06f, 0.f});
        auto& c = m.AddComponent<engine::SphereCollider>();
        c.SetRadius(0.03f);
        c.SetTrigger(true);
        auto& marker = m.AddComponent<BasketballTrigger>();
        // The link goes both ways: the marker knows its ball, and the ball lists its markers in
        // the order they were made. The scoring test takes index 0 as the upper one.
        marker.Init(swipe);
        swipe.triggers.emplace_back(&marker);
      }
    });
    // The volume fills y from 0 to 0.5. A ball waiting at y = 1 reaches down to 0.88, so it
    // touches the volume only after a throw.
    auto& volume = ground.AddComponent<engine::BoxCollider>();
    volume.SetSize({20.f, 0.5f, 20.f});
    volume.SetTrigger(true);
    ground.Node().SetPosition({0.f, 0.25f, 0.f});
    spawner = &ground.AddComponent<MiniGameBallToTargetSpawner>();
    // One attempt a second is what the run times in the tests count on: 1.1 s for one ball, 2.1 s
    // for two.
    spawner->spawnTime = 1.f;
    // Only colliders on the balls' own layer can block a spawn point, so an obstacle in a test has
    // to be put on that layer.
    spawner->checkMask = engine::Layers::Bit(layer);
    spawner->itemTemplates = {"TestBasketball"};
    spawner->ballParent = &setup.CreateChild("Balls");
    for (int i = 0; i < spotCount; ++i) {
      auto& spot = setup.CreateChild("Spot" + std::to_string(i));
      spot.Node().SetPosition({0.8f * static_cast<float>(i), 1.f, 0.f});
      spawner->spawnPositions.emplace_back(&spot);
      spots.push_back(&spot);
    }
    auto& camObj = setup.CreateChild("Camera");
    // Same height as the spots and 4 units behind the first one, which therefore shows in the
    // middle of the screen.
    camObj.Node().SetPosition({0.f, 1.f, -4.f});
    cam = &camObj.AddComponent<engine::render::Camera>();
    spawner->cam = cam;
    rules.spawner = spawner;
    rules.minigameUI = &ui;
    rules.timeToFinish = 30.f;
    rules.Finished.Subscribe([this] { ++wins; });
    rules.Lose.Subscribe([this] { ++loses; });
    rt.StepFrames(1);
  }

  // Where a world point shows on the input layer's screen (pixels, y down).
  glm::vec2 Screen(const glm::vec3& p) const {
    const glm::vec2 size = engine::input::Input::Get().ScreenSize();
    const glm::vec3 v = cam->WorldToViewport(p, size.x / size.y);
    // A point behind the camera would still give pixel numbers, but meaningless ones, and a drag
    // from there would fail for the wrong reason.
    EXPECT_GT(v.z, 0.f) << "in front of the camera";
    return {v.x * size.x, v.y * size.y};
  }
  // A mouse drag through the input layer; the swipe arrives with the next frame.
  void Drag(glm::vec2 from, glm::vec2 by) {
    auto& in = engine::input::Input::Get();
    in.MouseMoved(from);
    in.MouseButtonDown(0, from);
    in.MouseMoved(from + by);
    in.MouseButtonUp(0, from + by);
    rt.StepFrames(1);
  }
  // Null both when the list is shorter than `i` and when the listed ball is gone, so callers
  // assert before they use it.
  SwipeBall* Ball(std::size_t i = 0) { return i < spawner->spawnedObj.size() ? spawner->spawnedObj[i].Get() : nullptr; }
  // Settings such as the clock's length or the overlay texts must be in place before this call,
  // since Init and the start of play read them.
  void Start() {
    rules.Init();
    rules.StartMiniGame();
  }
};

TEST(BallToTarget, OnlyASwipeThatStartsOnTheBallThrowsItAndOnlyOnce) {
  struct Case {
    const char* what;
    glm::vec2 startOffset;  // pixels from the ball's middle
    bool throws;
  };
  const Case cases[] = {{"on the ball", {0.f, 0.f}, true},
                        {"a little beside it", {60.f, 0.f}, false},
                        {"on the ground below it", {0.f, 160.f}, false},
                        {"above it, on the sky", {0.f, -150.f}, false}};
  // Each case gets a new world, because a thrown ball can't be put back to waiting.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BallWorld t;
    t.Start();
    t.Run(1.1f);
    SwipeBall* ball = t.Ball();
    ASSERT_NE(ball, nullptr) << "a ball on the spot";
    auto* body = ball->FindComponent<engine::RigidBody>();
    const glm::vec3 at = ball->Node().Position();
    // Screen y grows downwards, so a negative y drags up the screen.
    t.Drag(t.Screen(at) + c.startOffset, {0.f, -300.f});
    t.rt.StepFrames(2);
    EXPECT_EQ(ball->touched, c.throws);
    EXPECT_EQ(!body->IsKinematic(), c.throws);
    EXPECT_EQ(ball->ReadyToBeDestroyed(), c.throws);
    if (!c.throws) {
      EXPECT_LT(glm::distance(ball->Node().Position(), at), 1e-4f) << "it waits where it was";
      continue;
    }
    // Up the screen is up and, by the swipe's length, forward.
    const glm::vec3 v = body->Velocity();
    EXPECT_GT(v.z, 1.f);
    EXPECT_GT(v.y, 1.f);
    EXPECT_NEAR(v.x, 0.f, 1e-3f);
    // A second swipe on the flying ball changes nothing but what gravity does.
    t.rt.StepFrames(1);
    const glm::vec3 before = body->Velocity();
    t.Drag(t.Screen(ball->Node().Position()), {0.f, -300.f});
    const glm::vec3 after = body->Velocity();
    // A second throw would show clearly: on a screen 1080 pixels high this drag adds 300 × 0.3 ×
    // 0.02 / 0.6 = 3 to the forward speed, far beyond the tolerance.
    EXPECT_NEAR(after.z, before.z, 0.05f);
    EXPECT_NEAR(after.x, before.x, 0.05f);
    EXPECT_LE(after.y, before.y + 1e-3f);
  }
}

TEST(BallToTarget, AThrowIsOneForceOfTheSwipeInWorldAxesHoweverTheSetupIsTurned) {
  // d = (x, y up): force (x·fx, y·fy, |d|·fz).
  BallWorld t;
  // The turn swings the camera round to (-4, 1, 0), while the first spot lies on the axis and
  // stays at (0, 1, 0). It comes before Start so that the ball is spawned in the turned setup.
  t.setup.Node().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
  t.Start();
  t.Run(1.1f);
  SwipeBall* ball = t.Ball();
  ASSERT_NE(ball, nullptr);
  // Both drags are 50 long, so z is 50 × 0.3 = 15 and y is 40 × 0.5 = 20 for each. Only x changes
  // sign, 9 and -9: a sideways drag to the left must not reduce the forward force.
  for (const glm::vec2 d : {glm::vec2(30.f, 40.f), glm::vec2(-30.f, 40.f)}) {
    const glm::vec3 f = ball->ThrowForce(d);
    EXPECT_NEAR(f.x, d.x * 0.3f, 1e-4f);
    EXPECT_NEAR(f.y, 20.f, 1e-4f);
    EXPECT_NEAR(f.z, 15.f, 1e-4f);
  }
  // Straight up the screen of a camera looking along +x: the ball still flies along +z.
  t.Drag(t.Screen(ball->Node().Position()), {0.f, -300.f});
  t.rt.StepFrames(1);
  const glm::vec3 v = ball->FindComponent<engine::RigidBody>()->Velocity();
  EXPECT_GT(v.z, 1.f);
  EXPECT_NEAR(v.x, 0.f, 1e-3f);
  // One step's force on 0.6 kg: 300 scaled units of the 1080 reference, scaled to the screen.
  const float d =
      300.f * engine::input::Input::Get().Gestures().referenceHeight / engine::input::Input::Get().ScreenSize().y;
  // The drag has no x part, so its length equals its height and the z force is d × 0.3. The step
  // lasts 0.02 s.
  EXPECT_NEAR(v.z, d * 0.3f * 0.02f / 0.6f, 0.05f);
}

TEST(BallToTarget, TheKeysFlickStraightUpFromTheReticleWithTheHeldPower) {
  BallWorld t;
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  auto& keys = t.setup.AddComponent<BallThrowKeys>();
  keys.spawner = t.spawner;
  auto& reticle = Thornquill::Utils::MakePanel(canvas, "Reticle", {{0.f, 1.f}, {0.f, 0.f}, {40.f, 40.f}});
  keys.reticle = reticle.Owner().FindComponent<engine::ui::RectNode>();
  t.Start();
  t.Run(1.1f);
  SwipeBall* ball = t.Ball();
  ASSERT_NE(ball, nullptr);
  // Put the reticle over the ball with the keys: from the canvas's top left.
  auto& in = engine::input::Input::Get();
  const glm::vec2 target = t.Screen(ball->Node().Position());
  // The reticle has to start well away from the ball, or the loop below would prove nothing about
  // the keys.
  EXPECT_GT(glm::distance(keys.ScreenPoint(), target), 100.f);
  // An axis rests once it is within 4 pixels. With both at rest the distance is at most √32, about
  // 5.7, which is under the 6 that ends the loop, so it can't stall just short. The frame limit
  // stops a reticle that never arrives, and the assert after the loop reports it.
  for (int i = 0; i < 800 && glm::distance(keys.ScreenPoint(), target) > 6.f; ++i) {
    const glm::vec2 d = target - keys.ScreenPoint();
    in.SetVirtualAxis("Horizontal", std::abs(d.x) > 4.f ? (d.x > 0.f ? 0.6f : -0.6f) : 0.f);
    // The sign is turned round here: a target further down the screen has the larger y, but needs
    // the negative vertical axis.
    in.SetVirtualAxis("Vertical", std::abs(d.y) > 4.f ? (d.y > 0.f ? -0.6f : 0.6f) : 0.f);
    t.rt.StepFrames(1);
  }
  in.SetVirtualAxis("Horizontal", 0.f);
  in.SetVirtualAxis("Vertical", 0.f);
  ASSERT_LT(glm::distance(keys.ScreenPoint(), target), 8.f);
  EXPECT_FALSE(ball->touched) << "moving the reticle throws nothing";
  in.SetVirtualButton("Jump", true);
  t.Run(1.f);
  EXPECT_FALSE(ball->touched) << "held: the power grows";
  EXPECT_NEAR(keys.Power(), 0.5f, 0.05f);
  // Asking for the flick throws nothing; it only shows the swipe that letting go at this power
  // would send. Its y is negative because up the screen is negative.
  const engine::input::Swipe flick = keys.Flick(keys.Power());
  EXPECT_EQ(flick.scaledDelta.x, 0.f);
  EXPECT_NEAR(flick.scaledDelta.y, -keys.Power() * BallThrowKeys::kFullFlick, 1e-3f);
  in.SetVirtualButton("Jump", false);
  t.rt.StepFrames(3);
  EXPECT_TRUE(ball->touched) << "let go: thrown";
  EXPECT_EQ(keys.Power(), 0.f);
}

// The reticle finds the spot by projecting `aimFirst` through `cam`, so both are set before play
// starts. The check before Start shows that setting them alone doesn't move it.
TEST(BallToTarget, TheReticleStartsOverTheFirstSpotWhenPlayStarts) {
  BallWorld t;
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  auto& keys = t.setup.AddComponent<BallThrowKeys>();
  keys.spawner = t.spawner;
  keys.aimFirst = t.spots[0];
  keys.cam = t.cam;
  auto& reticle = Thornquill::Utils::MakePanel(canvas, "Reticle", {{0.f, 1.f}, {0.f, 0.f}, {40.f, 40.f}});
  keys.reticle = reticle.Owner().FindComponent<engine::ui::RectNode>();
  t.rt.StepFrames(2);
  const glm::vec2 spot = t.Screen(t.spots[0]->Node().Position());
  EXPECT_GT(glm::distance(keys.ScreenPoint(), spot), 100.f) << "before play it stays put";
  t.Start();
  t.rt.StepFrames(2);
  EXPECT_LT(glm::distance(keys.ScreenPoint(), spot), 2.f);
}

TEST(BallToTarget, BallsTakeTheFirstFreeSpawnPointAndNoneWhenEveryPointIsTaken) {
  BallWorld t(2);
  t.spawner->Init();
  // Something on the balls' layer stands on the first point.
  auto& crate = t.rt.CreateObject("Crate");
  // The crate is 0.3 wide and the points are 0.8 apart, so it blocks the first point and leaves
  // the second free. Each later change also gets a frame before the next spawn is tried.
  crate.SetLayer(t.layer);
  crate.Node().SetPosition(t.spots[0]->Node().Position());
  crate.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.3f));
  t.rt.StepFrames(1);
  SwipeBall* first = t.spawner->SpawnBall();
  ASSERT_NE(first, nullptr);
  EXPECT_LT(glm::distance(first->Node().Position(), t.spots[1]->Node().Position()), 1e-4f);
  t.rt.StepFrames(1);
  EXPECT_EQ(t.spawner->SpawnBall(), nullptr) << "every point taken: nothing";
  EXPECT_EQ(t.spawner->spawnedObj.size(), 1u);
  // The crate goes: the first point is free again, and preferred.
  engine::Destroy(crate);
  t.rt.StepFrames(1);
  SwipeBall* second = t.spawner->SpawnBall();
  ASSERT_NE(second, nullptr);
  EXPECT_LT(glm::distance(second->Node().Position(), t.spots[0]->Node().Position()), 1e-4f);
  t.rt.StepFrames(1);
  EXPECT_EQ(t.spawner->SpawnBall(), nullptr);
  EXPECT_EQ(t.spawner->spawnedObj.size(), 2u);
  // The supply's own attempts make no more either.
  t.Run(3.5f);
  EXPECT_EQ(t.spawner->spawnedObj.size(), 2u);
  // The count over the whole world must match the supply's list, so no ball exists that the list
  // doesn't know.
  EXPECT_EQ(t.rt.FindAll<SwipeBall>().size(), 2u);
}

TEST(BallToTarget, AThrownBallGoesAfterItsTimerAndALandedOneSevenSecondsAfterLanding) {
  BallWorld t;
  t.Start();
  t.Run(1.1f);
  SwipeBall* ball = t.Ball();
  ASSERT_NE(ball, nullptr);
  ball->destroyTimer = 60.f;  // leave it to the landing
  // The reference turns false when the object is destroyed, whereas the plain `ball` pointer would
  // dangle. After the long runs only the reference may be used.
  engine::Ref<engine::SceneObject> obj(&ball->Owner());
  // Thrown gently: it lands in the volume within a second.
  t.Drag(t.Screen(ball->Node().Position()), {0.f, -60.f});
  ASSERT_TRUE(ball->touched);
  // Landing falls within the first second, so removal is due between 7 and 8 s after the throw.
  // The checks at about 6 s and 8 s lie on either side of it.
  t.Run(6.f);
  EXPECT_TRUE(obj) << "landed, waiting";
  t.Run(2.f);
  EXPECT_FALSE(obj) << "gone seven seconds after landing";
  // A ball left alone on its spot is never removed by the landing volume.
  t.Run(1.f);
  ASSERT_NE(t.Ball(), nullptr);
  engine::Ref<engine::SceneObject> waiting(&t.Ball()->Owner());
  // Nine seconds is longer than the seven that follow a landing, so a waiting ball wrongly counted
  // as landed would be gone by now.
  t.Run(9.f);
  EXPECT_TRUE(waiting);
  // Thrown with the default timer: gone three seconds after the throw.
  t.Ball()->destroyTimer = 3.f;
  t.Drag(t.Screen(t.Ball()->Node().Position()), {0.f, -400.f});
  // 2.8 s and then 3.2 s enclose the 3 s timer. The seven seconds after landing can't have passed
  // by then, so the timer alone explains the removal.
  t.Run(2.8f);
  EXPECT_TRUE(waiting);
  t.Run(0.4f);
  EXPECT_FALSE(waiting);
}

// A basket volume and a ball lowered through it, one centimetre a physics step.
struct Basket : BallWorld {
  engine::SceneObject& basket = setup.CreateChild("Basket");
  explicit Basket(int markers) : BallWorld(1, markers) {
    // Well away from the spots and above the landing volume, so the ball meets nothing else on its
    // way. The basket fills y from 2.95 to 3.05.
    basket.Node().SetPosition({3.f, 3.f, 3.f});
    auto& v = basket.AddComponent<engine::BoxCollider>();
    v.SetSize({0.4f, 0.1f, 0.4f});
    v.SetTrigger(true);
    rules.baskets.emplace_back(&basket.AddComponent<TriggerCallback>());
    // Init follows the adding of the basket, so the rules know it before a ball arrives.
    rules.Init();
  }
  // Moves the kinematic ball to height y in steps, calling `each` after every step.
  template <class F>
  void MoveTo(SwipeBall& ball, float y, F each) {
    glm::vec3 p = ball.Node().Position();
    // The tolerance is half a step, so rounding in the repeated additions can't make the loop miss
    // the height and swing about it for ever. A step of 0.01 is also too small for a marker to
    // jump over the basket, which is 0.1 high.
    while (std::abs(p.y - y) > 0.005f) {
      p.y += p.y > y ? -0.01f : 0.01f;
      ball.Node().SetPosition(p);
      rt.StepFrames(1);
      each();
    }
  }
};

TEST(BallToTarget, ABallScoresWhenItsLastMarkerEntersABasketNotItsFirst) {
  Basket t(2);
  EXPECT_EQ(t.rules.Tag(), "Ball");
  t.rules.SetTag("Fruit");
  EXPECT_EQ(t.rules.Tag(), "Ball") << "the tag stays";
  SwipeBall* ball = t.spawner->SpawnBall();
  ASSERT_NE(ball, nullptr);
  ASSERT_EQ(ball->triggers.size(), 2u);
  // Both markers start clear above the basket. On the way down the lower one enters at a ball
  // height of about 3.05 + 0.09 = 3.14, the upper one at about 3.05 - 0.03 = 3.02, so several
  // steps lie between the two entries.
  ball->Node().SetPosition({3.f, 3.4f, 3.f});
  t.rt.StepFrames(1);
  int scoresAtFirst = -1, scoresAtSecond = -1, changes = 0;
  t.rules.CurrentTargetsChanged.Subscribe([&] { ++changes; });
  BasketballTrigger& top = *ball->triggers[0];
  BasketballTrigger& bottom = *ball->triggers[1];
  // -1 stands for not seen yet, so each variable keeps the score from the first step on which its
  // marker is set.
  t.MoveTo(*ball, 2.6f, [&] {
    if (bottom.enabledTrigger && scoresAtFirst < 0) scoresAtFirst = t.rules.CurrentCorrectTargets();
    if (top.enabledTrigger && scoresAtSecond < 0) scoresAtSecond = t.rules.CurrentCorrectTargets();
  });
  EXPECT_EQ(scoresAtFirst, 0) << "the lower marker entered first: no score yet";
  EXPECT_EQ(scoresAtSecond, 1) << "the upper one completes the ball";
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(t.rules.currentTrigger.Get(), &top);
  // No text is attached in this world, so the score above was counted with an overlay that has
  // nothing to write to.
  EXPECT_EQ(t.ui.correctTargetsText.Get(), nullptr);
  // The game's rule: the markers stay set, so each later entry of either scores again (from
  // below too): up through the basket and down again is four more.
  t.MoveTo(*ball, 3.4f, [] {});
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 3);
  t.MoveTo(*ball, 2.6f, [] {});
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 5);
  EXPECT_EQ(t.rules.CurrentLifes(), t.rules.lifes) << "lives are never lowered";
  // The goal is left at its default here. Five points must stay below it, or this check would see
  // a win.
  EXPECT_EQ(t.wins, 0);
}

TEST(BallToTarget, TheScoreThatReachesTheGoalWinsAndTheOverlayCounts) {
  // With a single marker the first entry is also the last one needed, so every pass through the
  // basket scores one point.
  Basket t(1);
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  t.ui.correctTargetsText = &Thornquill::Utils::MakeText(canvas, "Scores", {}, "");
  t.ui.wrongTargetsText = &Thornquill::Utils::MakeText(canvas, "Lives", {}, "");
  t.rules.needCorrectTargets = 2;
  t.rules.lifes = 3;
  // The fixture has already called Init once; this call takes up the new goal, lives and texts.
  // The 1/2 further down also shows that calling it twice doesn't count an entry twice.
  t.rules.Init();
  EXPECT_EQ(t.ui.correctTargetsText->GetText(), "0/2");
  EXPECT_EQ(t.ui.wrongTargetsText->GetText(), "3/3");
  SwipeBall* ball = t.spawner->SpawnBall();
  ASSERT_NE(ball, nullptr);
  ball->Node().SetPosition({3.f, 3.4f, 3.f});
  t.rt.StepFrames(1);
  t.MoveTo(*ball, 2.6f, [] {});
  EXPECT_EQ(t.ui.correctTargetsText->GetText(), "1/2");
  EXPECT_EQ(t.wins, 0);
  // Back up through it: the one marker enters again.
  t.MoveTo(*ball, 3.4f, [] {});
  EXPECT_EQ(t.ui.correctTargetsText->GetText(), "2/2");
  EXPECT_EQ(t.wins, 1);
  EXPECT_EQ(t.loses, 0);
}

TEST(BallToTarget, TheClockLosesWhenItRunsOut) {
  BallWorld t;
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  t.ui.timer = &Thornquill::Utils::MakeText(canvas, "Time", {}, "");
  t.rules.timeToFinish = 3.f;
  t.Start();
  EXPECT_EQ(t.ui.timer->GetText(), "0:03");
  t.Run(2.5f);
  EXPECT_EQ(t.loses, 0);
  // Half a second is left and the text shows 0:01: the clock rounds up, so 0:00 appears only when
  // time has run out.
  EXPECT_EQ(t.ui.timer->GetText(), "0:01");
  t.Run(1.f);
  EXPECT_EQ(t.loses, 1);
  EXPECT_EQ(t.ui.timer->GetText(), "0:00");
  // Two more seconds after the loss show that it is reported once and not on every later frame.
  t.Run(2.f);
  EXPECT_EQ(t.loses, 1);
  EXPECT_EQ(t.wins, 0);
}

TEST(BallToTarget, ASwitchedOffSupplyLeavesItsBallsAsPropsThatNoSwipeThrows) {
  BallWorld t(2);
  t.Start();
  t.Run(2.1f);
  ASSERT_EQ(t.spawner->spawnedObj.size(), 2u);
  // The reference is to the object and not to its SwipeBall, because that component is taken away
  // while the object stays.
  engine::Ref<engine::SceneObject> ball(&t.Ball()->Owner());
  const glm::vec3 at = ball->Node().Position();
  t.spawner->SetEnabled(false);
  t.rt.StepFrames(1);
  EXPECT_TRUE(t.spawner->spawnedObj.empty());
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->FindComponent<SwipeBall>(), nullptr);
  // The ball hasn't moved, so this drag starts right on it and would have thrown it while the
  // supply was on.
  t.Drag(t.Screen(at), {0.f, -300.f});
  t.rt.StepFrames(2);
  EXPECT_TRUE(ball->FindComponent<engine::RigidBody>()->IsKinematic());
}

}  // namespace
