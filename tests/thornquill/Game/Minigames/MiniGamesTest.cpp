// The minigames in small real worlds: the framework's sleep and wake of the town, the
// distance kick's gauge, aim, impulse and clock, and tap-the-icons' spawning, taps and lives.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UISystem.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"
#include "thornquill/Game/Minigames/MiniGameTapIcon.h"
#include "thornquill/Game/Minigames/MinigameFootballDistance.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Utils/ContentReader.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;
namespace game = Thornquill::Game;

// Rules that end when the test says so.
class TestRules : public MiniGameLogic {
 public:
  // Counted separately: Init belongs to the setup's first frame, StartMiniGame to the controller's
  // StartGame after the countdown.
  int inits = 0, starts = 0;
  void Init() override { ++inits; }
  void StartMiniGame() override { ++starts; }
  void Win() { GameFinished(); }
  void Fail() { GameLose(); }
};

// Counts physics steps, so a test can stop after exactly n of them.
class StepCounter : public engine::SceneComponent {
 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

// The counter is made by a member initialiser, which runs after the base class is built, so the
// runtime is ready for it. Like any component it counts from the frames that run afterwards.
struct MiniWorld : character_test::CharacterWorld {
  StepCounter& counter = rt.CreateObject("Steps").AddComponent<StepCounter>();
  void Steps(int n) {
    const int until = counter.steps + n;
    // Frames and physics steps need not match, so this runs frames until the count is reached,
    // with a limit: 49 steps may take up to 200 frames.
    ASSERT_TRUE(rt.StepUntil([&] { return counter.steps >= until; }, n * 4 + 4));
    // Catches a frame that ran two steps and went past the wanted count; the sums in the tests
    // need the exact number.
    ASSERT_EQ(counter.steps, until);
  }
};

// --- the framework ---------------------------------------------------------------------

struct SleepingTown : MiniWorld {
  std::vector<game::BotController*> spawners;
  std::vector<game::PathController*> walkers;
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* hud = nullptr;
  engine::ui::Image* stickImage = nullptr;
  SleepingTown() {
    // The limits differ, so a mix-up of indexes shows. The 0 is a spawner that was already off:
    // waking has to give it back its 0, not some default.
    for (int max : {5, 0, 8}) {
      auto& s = rt.CreateObject("Spawner").AddComponent<game::BotController>();
      s.maxObjectCount = max;
      // The long spawn time keeps the controllers from making anything by themselves in the few
      // frames of a test.
      s.spawnTime = 1000.f;
      spawners.push_back(&s);
    }
    for (int max : {4, 6}) {
      auto& p = rt.CreateObject("Walkers").AddComponent<game::PathController>();
      p.maxObjectCount = max;
      p.spawnTime = 1000.f;
      walkers.push_back(&p);
    }
    camera = &rt.CreateObject("MainCamera");
    camera->AddComponent<engine::render::Camera>();
    auto& canvas = Thornquill::Utils::MakeCanvas(*rt.Scenes().Active(), "GameCanvas");
    hud = &Thornquill::Utils::MakeFill(canvas, "Hud");
    auto& stick = Thornquill::Utils::MakeCanvas(*rt.Scenes().Active(), "MobileSingleStickControl");
    stickImage = &Thornquill::Utils::MakePanel(stick, "Handle", {});
    rt.StepFrames(2);
    // They put themselves on the hub's lists, as in the town.
    EXPECT_EQ(hub->botControllers.size(), 3u);
    EXPECT_EQ(hub->pathControllers.size(), 2u);
  }
  // Spawners first, then walkers, which is the order of the expected lists {5, 0, 8, 4, 6}.
  std::vector<int> Counts() const {
    std::vector<int> out;
    for (auto* s : spawners) out.push_back(s->maxObjectCount);
    for (auto* p : walkers) out.push_back(p->maxObjectCount);
    return out;
  }
  // The stick is judged by its image being enabled, while the camera and the HUD are judged by
  // their objects being active.
  bool WorldAwake() const { return camera->ActiveSelf() && hud->ActiveSelf() && stickImage->Enabled(); }
};

TEST(MiniGameFramework, TheTownSleepsDuringPlayAndWakesByIndexHoweverTheMinigameEnds) {
  enum class End { Won, Lost, SetupDestroyed, SetupSwitchedOff };
  struct Case {
    const char* what;
    End end;
  };
  const Case cases[] = {{"won", End::Won},
                        {"lost", End::Lost},
                        {"setup destroyed (the mission ended under it: a faint)", End::SetupDestroyed},
                        {"setup switched off", End::SetupSwitchedOff}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SleepingTown t;
    int wins = 0, loses = 0;
    // Filled inside the hub's Win and Lose handlers, so these hold the state at the moment of the
    // event and not two frames later.
    std::vector<int> countsAtOutcome;
    bool awakeAtOutcome = false;
    t.hub->Win.Subscribe([&] {
      ++wins;
      countsAtOutcome = t.Counts();
      awakeAtOutcome = t.WorldAwake();
    });
    t.hub->Lose.Subscribe([&] {
      ++loses;
      countsAtOutcome = t.Counts();
      awakeAtOutcome = t.WorldAwake();
    });
    auto& setup = t.rt.CreateObject("Setup");
    auto& rules = setup.AddComponent<TestRules>();
    auto& controller = setup.AddComponent<MiniGameController>();
    // The rules are linked before the first frame, since that frame already runs the controller,
    // which calls their Init and puts the town to sleep.
    controller.miniGameLogic = &rules;
    t.rt.StepFrames(1);
    EXPECT_TRUE(controller.WorldAsleep());
    EXPECT_EQ(t.Counts(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(t.camera->ActiveSelf());
    EXPECT_FALSE(t.hud->ActiveSelf());
    EXPECT_FALSE(t.stickImage->Enabled());
    EXPECT_EQ(rules.inits, 1);
    controller.StartGame();  // the countdown has run
    EXPECT_EQ(rules.starts, 1);
    t.rt.StepFrames(3);
    EXPECT_EQ(t.Counts(), (std::vector<int>{0, 0, 0, 0, 0})) << "nothing spawns while it runs";
    switch (c.end) {
      case End::Won:
        rules.Win();
        break;
      case End::Lost:
        rules.Fail();
        break;
      case End::SetupDestroyed:
        // From here setup, rules and controller may no longer be touched in this case; the checks
        // on them further down run only for a win or a loss.
        engine::Destroy(setup);
        break;
      case End::SetupSwitchedOff:
        setup.SetActive(false);
        break;
    }
    t.rt.StepFrames(2);
    EXPECT_EQ(t.Counts(), (std::vector<int>{5, 0, 8, 4, 6}));
    EXPECT_TRUE(t.WorldAwake());
    // A destroyed or switched off setup wakes the town but reports neither a win nor a loss.
    EXPECT_EQ(wins, c.end == End::Won ? 1 : 0);
    EXPECT_EQ(loses, c.end == End::Lost ? 1 : 0);
    if (c.end == End::Won || c.end == End::Lost) {
      EXPECT_EQ(countsAtOutcome, (std::vector<int>{5, 0, 8, 4, 6})) << "the world wakes before the hub hears";
      EXPECT_TRUE(awakeAtOutcome);
      EXPECT_FALSE(setup.ActiveSelf()) << "the setup is switched off";
      // A second outcome changes nothing.
      rules.Win();
      rules.Fail();
      EXPECT_EQ(wins + loses, 1);
    }
  }
}

// --- the distance kick -----------------------------------------------------------------

struct KickWorld : MiniWorld {
  engine::SceneObject& setup = rt.CreateObject("Kick");
  MinigameFootballDistance& rules = setup.AddComponent<MinigameFootballDistance>();
  MiniGameBallToTargetSpawnerFootballDistance& spawner =
      setup.AddComponent<MiniGameBallToTargetSpawnerFootballDistance>();
  MinigameFootballDistanceGauge& gauge = setup.AddComponent<MinigameFootballDistanceGauge>();
  engine::SceneObject& tee = setup.CreateChild("Tee");
  int outcomes = 0;
  bool won = false;
  // The mass turns the impulse into a speed, and the yaw turns the whole field, so a test can tell
  // the ball's own frame from the world's.
  explicit KickWorld(float ballMass = 1.f, float parentYaw = 0.f) {
    // The mass is captured by value, because the registered function is kept and called later,
    // when the constructor's arguments are gone.
    rt.RegisterPrefab("TestBall", [ballMass](engine::SceneObject& b) {
      auto& body = b.AddComponent<engine::RigidBody>();
      body.SetMass(ballMass);
      // A kinematic ball rests on the tee without falling. The kick clears the flag, and that is
      // how a test sees that the ball has left.
      body.SetKinematic(true);
      b.AddComponent<engine::SphereCollider>().SetRadius(0.11f);
    });
    setup.Node().SetRotation(glm::angleAxis(glm::radians(parentYaw), glm::vec3(0, 1, 0)));
    tee.Node().SetLocalPosition({0.f, 0.4f, 0.f});
    spawner.spawnPositions.emplace_back(&tee);
    spawner.ballParent = &setup;
    spawner.itemTemplates = {"TestBall"};
    spawner.layerMaskSpawnBall = 1u;
    // Rules and gauge point at each other and share one spawner. All links are set before the
    // first frame and before any Init.
    rules.spawner = &spawner;
    rules.gauge = &gauge;
    gauge.gameControl = &rules;
    gauge.spawner = &spawner;
    // Both endings raise the count but only Finished sets won, so a test can also see that a
    // second ending was not sent.
    rules.Finished.Subscribe([this] { ++outcomes, won = true; });
    rules.Lose.Subscribe([this] { ++outcomes; });
    rt.StepFrames(1);
  }
};

TEST(DistanceKick, ThePowerRisesEachPhysicsStepAndDropsToZeroPastFull) {
  KickWorld t;
  t.gauge.changeForceScale = 1.f;
  t.gauge.Init();
  // At a scale of 1 each step adds 0.02, so 49 steps give 0.98.
  t.Steps(49);
  EXPECT_NEAR(t.gauge.CurrentFillAmount(), 0.98f, 1e-4f);
  t.Steps(1);
  // Fifty float additions of 0.02 end a hair below 1, so the gauge has not wrapped yet. The 51st
  // step would reach 1.02, which is past full and becomes 0.
  EXPECT_LT(t.gauge.CurrentFillAmount(), 1.f) << "just under 1 after 50 steps";
  EXPECT_GT(t.gauge.CurrentFillAmount(), 0.999f);
  t.Steps(1);
  EXPECT_EQ(t.gauge.CurrentFillAmount(), 0.f) << "past full it starts again from empty";
  t.Steps(10);
  EXPECT_NEAR(t.gauge.CurrentFillAmount(), 0.2f, 1e-4f);
  // The setter: exactly 1 stays, anything outside 0…1 is 0.
  for (auto [in, out] : {std::pair{1.f, 1.f}, {1.0001f, 0.f}, {-0.1f, 0.f}, {0.5f, 0.5f}}) {
    t.gauge.SetCurrentFillAmount(in);
    EXPECT_EQ(t.gauge.CurrentFillAmount(), out) << in;
  }
}

TEST(DistanceKick, TheFirstPressFreezesThePowerAndTheAimThenSwingsToNinetyAndBack) {
  KickWorld t;
  t.gauge.changeForceScale = 1.f;
  t.gauge.directionScale = 90.f;
  t.gauge.Init();
  t.Steps(20);
  t.gauge.Press();
  // The power stopped after 20 steps of 0.02, which is 0.4. The aim now moves 1.8 degrees a step
  // (90 times 0.02), about 54 degrees in these 30 steps.
  t.Steps(30);
  EXPECT_NEAR(t.gauge.CurrentFillAmount(), 0.4f, 1e-4f) << "the power stays where it was";
  EXPECT_GT(t.gauge.CurrentDirection(), 0.f);
  // About a second of swinging reaches a little over 90 degrees, then it turns back.
  float most = 0.f;
  // From about 54 degrees the aim needs some 20 steps more to pass 90, which leaves the rest of
  // the 60 for swinging back.
  for (int i = 0; i < 60; ++i) {
    t.Steps(1);
    most = std::max(most, t.gauge.CurrentDirection());
  }
  EXPECT_GT(most, 90.f);
  // The aim turns only after it has passed 90, so it can overshoot by one step of 1.8 degrees; the
  // last term is for rounding.
  EXPECT_LE(most, 90.f + 1.8f + 1e-3f);
  EXPECT_LT(t.gauge.CurrentDirection(), most) << "swinging back towards -90";
  EXPECT_EQ(t.gauge.sign, -1.f);
}

TEST(DistanceKick, AKickGivesTheImpulseInTheBallsFrameTurnedByTheAim) {
  struct Case {
    float aim;
    float parentYaw;
  };
  for (const Case c : {Case{0.f, 0.f}, Case{30.f, 0.f}, Case{-45.f, 90.f}}) {
    SCOPED_TRACE(testing::Message() << "aim " << c.aim << ", field turned " << c.parentYaw);
    // With a mass of 1 the ball's velocity right after the kick equals the impulse, so the two can
    // be compared directly.
    KickWorld t(1.f, c.parentYaw);
    t.gauge.maxForce = 100.f;
    // Half of a maximum of 100 gives 50 forward, with 7.5 upward beside it.
    const glm::vec3 impulse = t.gauge.KickImpulse(0.5f);
    EXPECT_FLOAT_EQ(impulse.x, 0.f);
    EXPECT_FLOAT_EQ(impulse.y, 7.5f);
    EXPECT_FLOAT_EQ(impulse.z, 50.f);
    t.gauge.Init();
    ASSERT_NE(t.gauge.currentBall.Get(), nullptr);
    t.gauge.Press();  // the power freezes before a step has filled it
    // Keeps the two presses in different frames, as presses in the same frame count as one.
    t.Steps(1);
    // Power and aim are set by hand after the first press, when the power no longer rises, and
    // right before the second, so the swing cannot change the aim.
    t.gauge.SetCurrentFillAmount(0.5f);
    t.gauge.SetCurrentDirection(c.aim);
    t.gauge.Press();
    auto* body = t.gauge.currentBall->FindComponent<engine::RigidBody>();
    // The kick does not have to happen within Press itself, so the test waits for the ball to be
    // let go.
    ASSERT_TRUE(t.rt.StepUntil([&] { return !body->IsKinematic(); }, 120));
    // The frame of the kick: no physics step has moved the ball since.
    const glm::quat turn = glm::angleAxis(glm::radians(c.parentYaw - c.aim), glm::vec3(0, 1, 0));
    const glm::vec3 expected = turn * glm::vec3(0.f, 7.5f, 50.f);
    // An aim of 30 on an unturned field turns the impulse by -30 degrees, giving x -25 and z 43.3.
    // An aim of -45 on a field turned by 90 adds up to 135 degrees, giving x 35.4 and z -35.4.
    const glm::vec3 v = body->Velocity();
    EXPECT_NEAR(v.x, expected.x, 0.05f);
    EXPECT_NEAR(v.y, expected.y, 0.05f);
    EXPECT_NEAR(v.z, expected.z, 0.05f);
    EXPECT_TRUE(t.gauge.followBall);
  }
}

// Space on the kick button when it has the keyboard focus: the screen's navigation clicks it
// and the kick's own key presses it, in the same frame; that is one press, not two.
TEST(DistanceKick, OneSpacePressOnTheFocusedKickButtonIsOnePress) {
  KickWorld t;
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Canvas");
  auto& kick = Thornquill::Utils::MakeButton(canvas, "Kick", {{0.5f, 0.5f}, {0.f, 0.f}, {300.f, 120.f}}, "Kick");
  t.gauge.gaugeButton = &kick;
  t.rt.StepFrames(1);
  t.gauge.Init();
  // The focus is what lets Space reach the button through the navigation; without it only the
  // kick's own key would be tested.
  ASSERT_TRUE(engine::ui::UISystem::Get().Select(&kick));
  t.Steps(5);
  auto& in = engine::input::Input::Get();
  in.KeyDown(engine::input::Key::Space);
  t.rt.StepFrames(1);
  in.KeyUp(engine::input::Key::Space);
  t.rt.StepFrames(1);
  EXPECT_FALSE(t.gauge.activeChangeForce) << "the power froze";
  // If both routes had counted, the second would have frozen the aim in the same frame and this
  // flag would be false.
  EXPECT_TRUE(t.gauge.activeChangeDirection) << "the aim still swings";
  // The key was let go and a frame has passed, so this is a new press and not the first one held
  // down.
  in.KeyDown(engine::input::Key::Space);
  t.rt.StepFrames(1);
  in.KeyUp(engine::input::Key::Space);
  t.rt.StepFrames(1);
  EXPECT_FALSE(t.gauge.activeChangeDirection) << "the second press froze the aim";
}

// The aim needle leans the way the ball will fly: left on the screen for a ball turned left.
TEST(DistanceKick, TheAimNeedleLeansTheWayTheBallWillFly) {
  KickWorld t;
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Canvas");
  // The pivot at the middle of the bottom edge makes the needle turn about its foot, which the
  // angle measured below depends on.
  auto& needle = Thornquill::Utils::MakeRect(canvas, "Needle", {{0.5f, 0.5f}, {0.f, 0.f}, {10.f, 100.f}, {0.5f, 0.f}});
  t.gauge.pivotGauge = needle.FindComponent<engine::ui::RectNode>();
  t.gauge.Init();
  ASSERT_NE(t.gauge.currentBall.Get(), nullptr);
  for (float aim : {30.f, -50.f, 80.f}) {
    SCOPED_TRACE(aim);
    t.gauge.SetCurrentDirection(aim);
    // Where the ball will fly, seen from behind the kick spot (+x is to the right).
    const glm::vec3 flight = t.gauge.currentBall->Node().Forward();
    // The needle's tip on the screen (y down), from its foot.
    const auto c = t.gauge.pivotGauge->ScreenCorners();
    // Corners 0 and 1 are the needle's upper end, 2 and 3 its foot.
    const glm::vec2 foot = (c[2] + c[3]) * 0.5f, tip = (c[0] + c[1]) * 0.5f;
    EXPECT_LT(tip.y, foot.y) << "the needle points up the screen";
    EXPECT_EQ(tip.x > foot.x, flight.x > 0.f) << "the needle leans to the side the ball flies to";
    // The sideways part over the upward part gives the lean from upright, so an aim of -50 has to
    // measure 50 degrees. The side was checked just above, so the sign is dropped here.
    EXPECT_NEAR(std::abs(glm::degrees(std::atan2(tip.x - foot.x, foot.y - tip.y))), std::abs(aim), 0.5f);
  }
}

// Water is no collider: a ball that drops into the pond has landed there, at the surface,
// and does not fly on to the bottom.
TEST(DistanceKick, ABallThatDropsIntoWaterHasLanded) {
  KickWorld t;
  auto& pond = t.rt.CreateObject("Pond");
  pond.Node().SetPosition({0.f, -0.7f, 11.5f});  // the surface 0.3 above the ground
  // Centred at height -0.7 and 2 high, the water reaches up to 0.3; centred at z 11.5 and 20 long,
  // it begins at z 1.5.
  pond.AddComponent<engine::WaterVolume>().SetSize({20.f, 2.f, 20.f});
  // Half power gives 8 forward, enough for a ball of mass 1 to clear the near edge of the pond.
  t.gauge.maxForce = 16.f;
  t.gauge.Init();
  t.gauge.Press();
  t.Steps(1);
  t.gauge.SetCurrentFillAmount(0.5f);
  t.gauge.Press();
  // There is no kicked ball until the kick has happened, so the reference is tested before its
  // flag is read.
  ASSERT_TRUE(t.rt.StepUntil([&] { return t.gauge.ball && t.gauge.ball->collided; }, 400));
  const glm::vec3 at = t.gauge.ball->Node().Position();
  EXPECT_GT(at.z, 1.5f) << "over the water";
  EXPECT_LT(at.y, 0.3f) << "below its surface";
  // A ball stopped by the ground would lie lower. Ending between 0.2 and 0.3 means it stopped
  // within 0.1 of the surface.
  EXPECT_GT(at.y, 0.2f) << "landed as it went in, not on the ground under the water";
}

TEST(DistanceKick, TheBestDistanceWinsAtTheTargetAndAShortKickLeavesTheBest) {
  KickWorld t;
  t.rules.bestScoreTarget = 20;
  t.rules.Init();
  // The distances are handed to the rules directly, so this checks the scoring alone, without
  // gauge or physics.
  t.rules.CurrentDistance(12);
  t.rules.CurrentDistance(7);
  EXPECT_EQ(t.rules.bestScore, 12) << "a shorter kick leaves the best";
  EXPECT_EQ(t.outcomes, 0);
  t.rules.CurrentDistance(19);
  EXPECT_EQ(t.outcomes, 0);
  t.rules.CurrentDistance(20);
  EXPECT_EQ(t.outcomes, 1);
  EXPECT_TRUE(t.won) << "equal to the target wins at once";
  // A longer distance after the win must not send a second ending.
  t.rules.CurrentDistance(30);
  EXPECT_EQ(t.outcomes, 1);
}

TEST(DistanceKick, TheClockRunningOutDuringAFlightLoses) {
  KickWorld t(0.45f);
  t.rules.timeToFinish = 1.f;
  // Out of reach, so the clock has to end the game: an impulse of 15 on 0.45 is about 33 units a
  // second, and the clock lasts one second.
  t.rules.bestScoreTarget = 1000;
  t.gauge.maxForce = 15.f;
  t.rules.Init();
  t.rules.StartMiniGame();
  t.gauge.Press();
  t.Steps(1);
  t.gauge.SetCurrentFillAmount(1.f);
  t.gauge.Press();
  ASSERT_TRUE(t.rt.StepUntil([&] { return t.outcomes > 0; }, 200));
  EXPECT_FALSE(t.won);
  ASSERT_NE(t.gauge.ball.Get(), nullptr) << "a ball was kicked";
  EXPECT_TRUE(t.gauge.followBall);
  EXPECT_FALSE(t.gauge.ball->collided) << "it was still flying";
  // The ball has not landed, yet there is a score: the distance already counts while it flies.
  EXPECT_GT(t.rules.bestScore, 0);
}

// --- tap-the-icons ---------------------------------------------------------------------

struct TapWorld : MiniWorld {
  engine::SceneObject& canvas = Thornquill::Utils::MakeCanvas(*rt.Scenes().Active(), "Canvas");
  engine::SceneObject& area = Thornquill::Utils::MakeRect(canvas, "Area", {{0.5f, 0.5f}, {0.f, 0.f}, {800.f, 400.f}});
  MiniGameTapIcon& rules = rt.CreateObject("Tap").AddComponent<MiniGameTapIcon>();
  // Counts the calls of the template, so icons made can be compared with icons still alive.
  int made = 0, outcomes = 0;
  bool won = false;
  // There is just one kind of icon, so in a given test either each tap is a hit or each tap costs
  // a life.
  TapWorld(bool target, float timeToLive, float timeToSpawn) {
    rules.gameCanvas = &area;
    rules.iconSize = {100.f, 80.f};
    rules.timeToSpawn = timeToSpawn;
    // A clock this long cannot end any of these short tests, so an ending has to come from the
    // taps.
    rules.timeToFinish = 600.f;
    rules.icons = {IconSettings{glm::vec4(1.f), target, timeToLive}};
    // The rules keep this function, which refers back to the fixture, so a TapWorld must stay
    // where it was built. It reads the icon size at each call.
    rules.iconTemplate = [this](engine::SceneObject& parent) -> IconObject& {
      ++made;
      auto& o = parent.CreateChild("Icon");
      auto& r = o.AddComponent<engine::ui::RectNode>();
      // Both anchors sit at one corner of the area, so the anchored position is measured from
      // there, in the same numbers as gameField.
      r.SetAnchors({0.f, 0.f}, {0.f, 0.f});
      r.SetSizeDelta(rules.iconSize);
      auto& icon = o.AddComponent<IconObject>();
      icon.rectNode = &r;
      return icon;
    };
    rules.Finished.Subscribe([this] { ++outcomes, won = true; });
    rules.Lose.Subscribe([this] { ++outcomes; });
    rt.StepFrames(1);
    // Init comes after the area, the icon size and the template are set, because the field for the
    // icon centres is worked out from the first two.
    rules.Init();
    rules.StartMiniGame();
  }
  // A click on the icon's middle through the input layer (a click is a tap).
  void Click(IconObject& icon) {
    const auto c = icon.rectNode->ScreenCorners();
    const glm::vec2 at = (c[0] + c[2]) * 0.5f;
    auto& in = engine::input::Input::Get();
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(1);
  }
};

TEST(TapIcons, IconCentresStayHalfAnIconInsideTheArea) {
  TapWorld t(true, 100.f, 0.05f);
  // Half of the 100 by 80 icon is kept free on each side of the 800 by 400 area: 50 to 750 across
  // and 40 to 360 up.
  EXPECT_EQ(t.rules.gameField.xMin, 50.f);
  EXPECT_EQ(t.rules.gameField.xMax, 750.f);
  EXPECT_EQ(t.rules.gameField.yMin, 40.f);
  EXPECT_EQ(t.rules.gameField.yMax, 360.f);
  t.Run(2.f);
  // Two seconds at 0.05 allow about 40 icons, and none times out, so the random positions get a
  // fair sample.
  ASSERT_GT(t.rules.iconObjects.size(), 20u);
  const auto area = t.area.FindComponent<engine::ui::RectNode>()->ScreenCorners();
  for (auto& ref : t.rules.iconObjects) {
    const glm::vec2 p = ref->rectNode->AnchoredPosition();
    EXPECT_GE(p.x, 50.f);
    EXPECT_LE(p.x, 750.f);
    EXPECT_GE(p.y, 40.f);
    EXPECT_LE(p.y, 360.f);
    // On the screen: wholly inside the area once grown.
    ref->Node().SetLocalScale(glm::vec3(1.f));
    for (const glm::vec2& corner : ref->rectNode->ScreenCorners()) {
      EXPECT_GE(corner.x, area[0].x - 0.01f);
      EXPECT_LE(corner.x, area[2].x + 0.01f);
      EXPECT_GE(corner.y, area[0].y - 0.01f);
      EXPECT_LE(corner.y, area[2].y + 0.01f);
    }
  }
}

TEST(TapIcons, WithFiftyTheCapTheFiftySecondIconWaitsUntilOneHasGone) {
  TapWorld t(true, 1000.f, 0.1f);
  ASSERT_EQ(t.rules.maxObjectCount, 50);
  // Time for about 60 icons, so the count stops because of the cap and not because the time is up.
  t.Run(0.1f * 60.f);
  // One more than the cap: an icon is still made while the count is at 50, and only 51 stops the
  // next.
  EXPECT_EQ(t.made, 51);
  EXPECT_EQ(t.rules.currentObjectCount, 51);
  EXPECT_EQ(t.rules.iconObjects.size(), 51u);
  t.Click(*t.rules.iconObjects.back().Get());
  EXPECT_EQ(t.rules.currentObjectCount, 50);
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
  // One and a half spawn times: the tap brought the count down to 50, which leaves room for
  // exactly one icon.
  t.Run(0.15f);
  EXPECT_EQ(t.made, 52) << "made at the next spawn time";
  EXPECT_EQ(t.rules.currentObjectCount, 51);
}

TEST(TapIcons, AnIconTappedAndThenTimedOutIsDisposedOnceAndATimeoutCostsNothing) {
  TapWorld t(true, 1.f, 0.45f);
  t.Run(0.5f);
  ASSERT_EQ(t.rules.currentObjectCount, 1);
  // A reference that becomes null once the object is destroyed, so it can still be asked after the
  // tap.
  engine::Ref<IconObject> first = t.rules.iconObjects.front();
  t.Click(*first.Get());
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
  EXPECT_EQ(t.rules.currentObjectCount, 0);
  t.rt.StepFrames(2);
  EXPECT_EQ(first.Get(), nullptr) << "its object is gone";
  // Its time to live runs out after the tap: nothing more falls. Another one times out
  // unplayed: neither hits nor lives change.
  t.Run(1.2f);
  // About 1.7 seconds in, icons came at 0.45, 0.9 and 1.35. The first was tapped and the others
  // have not lived their full second.
  EXPECT_EQ(t.made, 3);
  EXPECT_EQ(t.rules.currentObjectCount, 2) << "two alive, none counted twice";
  t.Run(1.f);
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
  EXPECT_EQ(t.rules.CurrentLifes(), 3);
  // The icons from 0.9 and 1.35 ran out at 1.9 and 2.35, and the one from 1.8 lasts until 2.8. So
  // one tap and two timeouts come off the number made.
  EXPECT_EQ(t.rules.currentObjectCount, t.made - 1 - 2) << "the timed-out ones went one each";
}

TEST(TapIcons, TheThirdWrongTapLosesAtOnceWhileTheClockStillRuns) {
  TapWorld t(false, 100.f, 0.1f);
  t.Run(0.55f);
  ASSERT_GE(t.rules.iconObjects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.outcomes, 0) << "after " << i << " wrong taps";
    // A tapped icon leaves the list, so the front is a different icon each time round.
    t.Click(*t.rules.iconObjects.front().Get());
    EXPECT_EQ(t.rules.CurrentLifes(), 2 - i);
  }
  EXPECT_EQ(t.outcomes, 1);
  EXPECT_FALSE(t.won);
  // The clock counts down from 600, so the loss did not come from it.
  EXPECT_GT(t.rules.currentTime, 500.f);
}

// --- the setups as content ---------------------------------------------------------------

std::string ErrorOf(const std::string& pieces) {
  // Puts the given pieces into one kickBall template and returns the reader's message, or an empty
  // text when it read them. Another kind of exception is not caught and fails the test.
  try {
    const MissionTemplates t = MissionTemplates::FromText(
        R"({"templates": [{"id": "kickBall", "pieces": [)" + pieces + "]}]}", "missions.json");
    EXPECT_EQ(t.templates.size(), 1u);
  } catch (const Thornquill::Utils::ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(MiniGameContent, TheMinigamesNumbersAreReadAndBadOnesNamedByFileMissionAndField) {
  struct Case {
    const char* what;
    std::string pieces;
    std::string says;  // empty: read fine
  };
  // Left without its closing brace, so each case can add its own fields and then close the object.
  const std::string kick = R"({"type": "MiniGameFootballDistance", "position": [0, 0, 0])";
  const std::vector<Case> cases = {
      {"good", kick + R"(, "bestScoreTarget": 25, "timeToFinish": 60, "maxForce": 15})", ""},
      {"a target below one metre", kick + R"(, "bestScoreTarget": 0})",
       "missions.json: kickBall.pieces[0].bestScoreTarget:"},
      {"a clock that is not a number", kick + R"(, "timeToFinish": "long"})",
       "missions.json: kickBall.pieces[0].timeToFinish:"},
      {"a field of the other minigame", kick + R"(, "lifes": 3})",
       "missions.json: kickBall.pieces[0].lifes: not a field of MiniGameFootballDistance"},
      {"an icon kind's target flag as a word",
       R"({"type": "MiniGameTapIconKind", "position": [0, 0, 0], "isTarget": "yes"})",
       "missions.json: kickBall.pieces[0].isTarget:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(c.pieces);
    // An empty expectation asks for no error at all. Otherwise only the start of the message is
    // compared, up to the named field in most cases, so the reason after it may be reworded.
    if (c.says.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
  }
  const MissionTemplates t = MissionTemplates::FromText(
      R"({"templates": [{"id": "t", "pieces": [{"type": "MiniGameTapIconKind", "position": [0, 0, 0],
          "isTarget": true, "timeToLive": 1.5}]}]})",
      "missions.json");
  const MissionTemplates::Piece& kind = t.templates[0].pieces[0];
  // Flags are kept in the same table of numbers as the other fields, so true has to come out as 1.
  EXPECT_EQ(kind.numbers.at("isTarget"), 1.f) << "true reads 1";
  EXPECT_EQ(kind.numbers.at("timeToLive"), 1.5f);
}

}  // namespace
