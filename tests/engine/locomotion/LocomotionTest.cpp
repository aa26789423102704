// The animal locomotion controller on a real Bullet world, stepped by a real runtime: a
// ground slab, kerbs and walls, a slope, a ledge and a pond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

// Counts what enters its trigger (or what its trigger-touching partner reports).
struct HitCounter : SceneComponent {
  // Counts entries and not contact time: a trigger that stays in touch adds nothing until it has
  // been switched off and on again or has left and come back.
  int enters = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
};

// The input and animal pointers refer to the animal made last. After DestroyImmediate on its owner
// they dangle until Animal() is called again, so a test that makes several finishes with one
// before going on to the next.
class LocomotionTest : public ::testing::Test {
 protected:
  // Layers and the time scale are reached through static calls and not through rt, so they are
  // reset in case another test left them changed. The ground box is 1 high and centred at y =
  // -0.5, which puts its top at y = 0; it reaches 40 m from the origin along x and z.
  void SetUp() override {
    Layers::Reset();
    Time::SetTimeScale(1.f);
    Box("ground", {0, -0.5f, 0}, {80, 1, 80});
  }

  // Makes a box with a collider and no RigidBody, so it stays where it is put. The default
  // rotation is the identity, as glm's constructor takes w first.
  SceneObject& Box(const char* name, const glm::vec3& center, const glm::vec3& size,
                   const glm::quat& rotation = {1, 0, 0, 0}) {
    auto& o = rt.CreateObject(name);
    o.Node().SetPositionAndRotation(center, rotation);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }

  // A fox-sized animal with its feet at `feet`, facing +Z.
  AnimalLocomotion& Animal(const glm::vec3& feet = {0, 0, 0}) {
    auto& a = rt.CreateObject("fox");
    a.Node().SetPosition(feet);
    // The capsule is 1 high and centred 0.5 above the node, so it spans 0 to 1 and its lowest
    // point is at the node's origin: placing the node at feet puts the animal on the ground. The
    // locomotion is added last, when the body, capsule and input it works with are already there.
    a.AddComponent<RigidBody>().SetMass(20.f);
    auto& cap = a.AddComponent<CapsuleCollider>();
    cap.SetRadius(0.3f);
    cap.SetHeight(1.f);
    cap.SetCenter({0, 0.5f, 0});
    input = &a.AddComponent<AnimalInput>();
    animal = &a.AddComponent<AnimalLocomotion>();
    return *animal;
  }

  // Runs at 60 frames a second. Rounding, where a plain cast would truncate, keeps a product just
  // under a whole number from losing a frame: 0.35 s is 21 frames.
  void Seconds(float s) { rt.StepFrames(static_cast<int>(std::lround(s * 60.f))); }
  // Exactly n physics steps (frames are 1/60 s, steps 0.02 s).
  void Steps(int n) {
    // A frame is shorter than a physics step, so one frame adds at most one step and the count
    // cannot jump past the target. Five steps, 0.1 s, take about six frames.
    const auto target = rt.PhysicsStepCount() + static_cast<std::uint64_t>(n);
    rt.StepUntil([&] { return rt.PhysicsStepCount() >= target; });
  }
  glm::vec3 Feet() const { return animal->FeetPosition(); }
  // Distance on the ground plane; height is left out, so settling or climbing does not count as
  // movement.
  static float Planar(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

  Runtime rt;
  AnimalInput* input = nullptr;
  AnimalLocomotion* animal = nullptr;
};

// ---- gaits --------------------------------------------------------------------------------

TEST_F(LocomotionTest, WalksForwardAtTheSpeedOfTheGaitThatTheInputPicks) {
  // The size of vertical picks the gait, and shift raises a run to a sprint. The animation speed
  // scales the ground speed too: 4.5 * 1.2 = 5.4. Full backward input gives a walk at half the
  // walking speed, -0.7.
  struct Case {
    float vertical;
    bool shift;
    float gaitAnimSpeed;
    Gait gait;
    float speed;
  } cases[] = {
      {0.3f, false, 1.f, Gait::Walk, 1.4f},  {0.6f, false, 1.f, Gait::Trot, 2.8f},
      {1.f, false, 1.f, Gait::Run, 4.5f},    {2.f, false, 1.f, Gait::Sprint, 6.75f},
      {1.f, true, 1.f, Gait::Sprint, 6.75f}, {1.f, false, 1.2f, Gait::Run, 5.4f},
      {-1.f, false, 1.f, Gait::Walk, -0.7f},
  };
  // Gives each case its own lane 8 m from the last, from x = -30 to 18. Starting at z = -20, even
  // a sprint of 2.5 s covers less than 17 m, so no run gets near the edge of the ground.
  float x = -30.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " shift " << c.shift << " anim speed "
                                    << c.gaitAnimSpeed);
    Animal({x, 0, -20});
    x += 8.f;
    animal->SetGaitAnimationSpeed(c.gaitAnimSpeed);
    input->vertical = c.vertical;
    input->shift = c.shift;
    // The first 1.5 s let the animal get up to speed. The distance covered in the second that
    // follows is then its speed in metres per second.
    Seconds(1.5f);
    const glm::vec3 a = Feet();
    Seconds(1.f);
    const glm::vec3 b = Feet();
    EXPECT_EQ(animal->CurrentGait(), c.gait);
    EXPECT_EQ(animal->CurrentState(), LocomotionState::Move);
    // Allows 5 percent, which is 0.225 for a run at 4.5. The abs keeps the tolerance positive for
    // the backward case.
    EXPECT_NEAR(b.z - a.z, c.speed, 0.05f * std::abs(c.speed));
    EXPECT_NEAR(b.x - a.x, 0.f, 0.02f) << "straight ahead";
    EXPECT_NEAR(b.y, 0.f, 0.03f) << "feet stay on the ground";
    DestroyImmediate(animal->Owner());
  }
}

TEST_F(LocomotionTest, StopsWithoutSlidingOnFlatGroundAndOnASlope) {
  // A 20° ramp rising toward +Z, from about z = 10 on.
  const glm::quat tilt = glm::angleAxis(glm::radians(-20.f), glm::vec3(1, 0, 0));
  // Turning by -20 degrees about X lifts the +Z end. At z = 18 the surface is about 0.94 high, so
  // the animal that starts at 1.2 drops a short way onto it and needs the second of settling
  // below.
  Box("slope", {10, 0, 16}, {6, 0.4f, 14}, tilt);
  struct Case {
    const char* name;
    glm::vec3 start;
    // For the flat case this is just a little tolerance below the ground. For the ramp, 0.6 shows
    // that the animal stopped up on the slope and did not end at its foot.
    float stopsAbove;  // the height it comes to rest above
  } cases[] = {{"flat", {-10, 0, 0}, -0.03f}, {"slope", {10, 1.2f, 18}, 0.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animal(c.start);
    Seconds(1.f);  // settle
    const glm::vec3 rest = Feet();
    Seconds(1.f);
    EXPECT_LT(glm::length(Feet() - rest), 0.01f) << "standing still does not creep";

    // Up (or along) and back down again at a run: on the ground every single step.
    input->vertical = 1.f;
    // Looks after single physics steps, because a hop lasting one step could be missed when
    // sampling by frames. A true result adds 1 to the count.
    int airborne = 0;
    for (int i = 0; i < 25; ++i) {
      Steps(1);
      airborne += !animal->IsGrounded();
    }
    // Turns the animal round at once. Half a second at up to 4.5 m/s is at most 2.25 m, so it is
    // still on the ramp when it heads back down.
    animal->SetYaw(180.f);
    for (int i = 0; i < 25; ++i) {
      Steps(1);
      airborne += !animal->IsGrounded();
    }
    EXPECT_EQ(airborne, 0) << "no hopping on the slope";
    // Makes sure the animal really is running when the input is released, as the braking check
    // would mean little otherwise.
    EXPECT_GT(animal->PlanarSpeed(), 4.f);
    input->vertical = 0.f;
    const glm::vec3 released = Feet();
    Seconds(0.5f);
    const glm::vec3 stopped = Feet();
    EXPECT_LT(Planar(stopped, released), 0.6f) << "brakes quickly";
    EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle);
    EXPECT_GT(stopped.y, c.stopsAbove);
    // Three seconds are long enough for a slow creep down the slope to add up to more than the
    // allowed centimetre.
    Seconds(3.f);
    EXPECT_LT(glm::length(Feet() - stopped), 0.01f) << "no sliding afterwards";
    DestroyImmediate(animal->Owner());
  }
}

TEST_F(LocomotionTest, TurnsOnTheSpotWithKeysAndTowardTheStickWithACamera) {
  Animal({-5, 0, 0});
  // With the default input space, horizontal is a turn rate: half a second of full input gives
  // half of turnSpeed in degrees, within 3.
  input->horizontal = 1.f;  // keys: turn right, no forward
  Seconds(0.5f);
  EXPECT_NEAR(animal->Yaw(), 0.5f * animal->settings.turnSpeed, 3.f);
  EXPECT_LT(Planar(Feet(), {-5, 0, 0}), 0.02f) << "turning on the spot";
  input->horizontal = 0.f;
  // Lets the turn run out before the yaw is noted, since the comparison after it is exact.
  Seconds(0.2f);
  const float yaw = animal->Yaw();
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(animal->Yaw(), yaw) << "stops turning with the key released";
  DestroyImmediate(animal->Owner());

  // Stick pushed right with the camera looking along +Z: the animal turns to +X and goes.
  Animal({5, 0, 0});
  // In camera space the stick gives a direction relative to cameraYaw, and the animal turns to
  // face it while moving. Yaw 0 is +Z and 90 is +X, so right is cameraYaw + 90: first 90, then -90
  // + 90 = 0 for the turned camera.
  input->space = InputSpace::Camera;
  input->horizontal = 1.f;
  Seconds(2.f);
  EXPECT_NEAR(animal->Yaw(), 90.f, 1.f);
  EXPECT_GT(Feet().x, 5.f + 3.f);
  // Same stick, camera turned to look along -X: "right" is now +Z.
  input->cameraYaw = -90.f;
  Seconds(2.f);
  EXPECT_NEAR(animal->Yaw(), 0.f, 1.f);
  DestroyImmediate(animal->Owner());

  // Placed and turned by game code (a start line facing -X): it goes the way it now faces.
  Animal({0, 0, -10});
  // Lets the controller run facing +Z first, so it has a yaw of its own that the turn made from
  // outside must replace. If it kept the old one, the animal would leave along +Z and z would not
  // stay at -12.
  Seconds(0.2f);
  animal->Node().SetPositionAndRotation({0, 0, -12}, glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 1, 0)));
  input->vertical = 1.f;
  Seconds(1.f);
  EXPECT_NEAR(animal->Yaw(), -90.f, 0.5f);
  EXPECT_LT(Feet().x, -3.f);
  EXPECT_NEAR(Feet().z, -12.f, 0.05f);
}

// ---- kerbs, walls, ledges -----------------------------------------------------------------

TEST_F(LocomotionTest, StepsOverKerbsButNotOverWalls) {
  // A step of 0.3 m is still climbed and one of 0.5 m is not, so the limit lies between them.
  struct Case {
    float height;
    bool climbs;
  } cases[] = {{0.15f, true}, {0.3f, true}, {0.5f, false}, {1.f, false}};
  float x = -12.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step of " << c.height << " m");
    // The step's face is at z = 3.
    Box("step", {x, c.height / 2.f, 8}, {3, c.height, 10});
    Animal({x, 0, 0});
    x += 6.f;
    // At 2.8 m/s the animal could cover about 8.4 m in 3 s: enough to get well past z = 5 if it
    // climbs, but not to run off the far end of the step at z = 13.
    input->vertical = 0.6f;  // trot
    Seconds(3.f);
    if (c.climbs) {
      EXPECT_GT(Feet().z, 5.f);
      EXPECT_NEAR(Feet().y, c.height, 0.04f);
      EXPECT_TRUE(animal->IsGrounded());
    } else {
      // Feet() is the middle of a capsule with a radius of 0.3, so an animal pressed against the
      // face at z = 3 stands near z = 2.7.
      EXPECT_LT(Feet().z, 3.f - 0.25f);
      EXPECT_NEAR(Feet().y, 0.f, 0.03f);
      EXPECT_EQ(animal->CurrentState(), LocomotionState::Move) << "still pushing, not stuck in the air";
    }
    DestroyImmediate(animal->Owner());
  }
}

TEST_F(LocomotionTest, WalksOffALedgeFallsAndLands) {
  Box("platform", {0, 1, 0}, {4, 2, 4});  // top at y = 2, edge at z = 2
  Animal({0, 2, 0});
  std::vector<LocomotionState> seen;
  int landings = 0;
  // Subscribed before the animal settles on the platform, so a landing raised merely for being
  // placed there would make the count 2.
  animal->OnStateChanged.Subscribe([&](LocomotionState s) { seen.push_back(s); });
  animal->OnLand.Subscribe([&] { ++landings; });
  Seconds(0.5f);
  EXPECT_NEAR(Feet().y, 2.f, 0.03f);
  input->vertical = 0.3f;  // walk
  bool fellInJumpState = false;
  // Three seconds at 1.4 m/s are about 4.2 m: the edge, 2 m away, is passed about halfway through,
  // leaving time to fall and walk on. The flag holds the answer from the last frame spent falling.
  for (int i = 0; i < 180; ++i) {
    rt.StepFrames(1);
    if (animal->CurrentState() == LocomotionState::Fall) fellInJumpState = animal->InJumpState();
  }
  EXPECT_TRUE(fellInJumpState) << "falling counts as the jump state";
  EXPECT_NEAR(Feet().y, 0.f, 0.03f);
  EXPECT_EQ(landings, 1);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Move);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), LocomotionState::Fall), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), LocomotionState::Jump), seen.end()) << "it fell, it did not jump";
}

// ---- jumping ------------------------------------------------------------------------------

TEST_F(LocomotionTest, JumpsHigherWithABiggerMultiplier) {
  // Makes an animal, lets it settle so that it may jump, and presses jump for one physics step so
  // that holding it does not cause a second jump. It then follows the feet for 4 s, long enough to
  // land again, and returns the greatest height, which is measured from the ground at y = 0.
  auto peak = [&](float multiplier, float x, int expectedJumps = 1) {
    Animal({x, 0, 0});
    animal->SetJumpHeightMultiplier(multiplier);
    Seconds(0.3f);
    int jumps = 0;
    animal->OnJump.Subscribe([&] { ++jumps; });
    input->jump = true;
    Steps(1);
    input->jump = false;
    float top = 0.f;
    for (int i = 0; i < 240; ++i) {
      rt.StepFrames(1);
      top = std::max(top, Feet().y);
    }
    EXPECT_EQ(jumps, expectedJumps);
    EXPECT_TRUE(animal->IsGrounded());
    DestroyImmediate(animal->Owner());
    return top;
  };
  const float h1 = peak(1.f, -5.f);
  const float h2 = peak(2.f, 0.f);
  EXPECT_NEAR(h1, 0.9f, 0.1f);
  // The multiplier scales the height, not the take-off speed: twice the speed would rise about
  // four times as high.
  EXPECT_NEAR(h2 / h1, 2.f, 0.15f);
  // Expects no OnJump event either, so a multiplier of 0 is no jump at all and not a jump of zero
  // height.
  EXPECT_LT(peak(0.f, 5.f, 0), 0.02f) << "a multiplier of 0 does not jump";
}

TEST_F(LocomotionTest, OneJumpPerGroundContactAndACooldownAfterLanding) {
  Animal();
  Seconds(0.3f);
  std::vector<std::pair<char, float>> events;  // 'J'ump / 'L'and with game time
  animal->OnJump.Subscribe([&] { events.emplace_back('J', Time::GameTime()); });
  animal->OnLand.Subscribe([&] { events.emplace_back('L', Time::GameTime()); });
  input->jump = true;  // held the whole time
  Seconds(4.f);
  // At least four events means jump, landing, jump, landing, so the cooldown check below runs at
  // least once, for the second jump.
  ASSERT_GE(events.size(), 4u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].first, i % 2 == 0 ? 'J' : 'L') << "event " << i << ": no jump without landing in between";
    if (i > 0 && events[i].first == 'J') {
      // The gap is from the landing to the next jump. The 0.021 allows one physics step of 0.02 s
      // and a little rounding.
      EXPECT_GE(events[i].second - events[i - 1].second, animal->settings.jumpCooldown - 0.021f);
    }
  }
}

// ---- water --------------------------------------------------------------------------------

TEST_F(LocomotionTest, SwimsAtTheSurfaceOfAWaterVolumeSlowerAndWithoutJumping) {
  auto& pond = rt.CreateObject("pond");
  pond.Node().SetPosition({0, -0.5f, 20});
  pond.AddComponent<WaterVolume>().SetSize({20, 3, 20});  // surface at y = 1, ground at 0
  Animal({0, 2.5f, 20});                                  // dropped in
  int jumps = 0;
  animal->OnJump.Subscribe([&] { ++jumps; });
  Seconds(3.f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Swim);
  // The feet hang swimDepth below the surface, so the expected height follows the setting and is
  // not a fixed number.
  const float swimFeet = 1.f - animal->settings.swimDepth;
  EXPECT_NEAR(Feet().y, swimFeet, 0.05f);
  EXPECT_LT(std::abs(animal->Body()->Velocity().y), 0.05f) << "floats still at the surface";

  // Jump is held for the whole swim, so the count of 0 below covers a steady request. The speed is
  // again the distance covered in one second: the run's 4.5 scaled by swimMultiplier.
  input->vertical = 1.f;
  input->jump = true;
  Seconds(1.5f);
  const glm::vec3 a = Feet();
  Seconds(1.f);
  const glm::vec3 b = Feet();
  EXPECT_NEAR(b.z - a.z, 4.5f * animal->settings.swimMultiplier, 0.1f);
  EXPECT_NEAR(b.y, swimFeet, 0.05f);
  EXPECT_EQ(jumps, 0);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Swim);

  // Out of the pond (its edge is at z = 30, onto the same ground): walking again.
  input->jump = false;
  Seconds(3.f);
  EXPECT_GT(Feet().z, 31.f);
  EXPECT_NEAR(Feet().y, 0.f, 0.03f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Move);
}

// A level given by code does the work of a water volume here, but only together with the swim
// command: when the command is cleared the animal drops to the ground and idles, although the
// level is still set.
TEST_F(LocomotionTest, TheSwimCommandFloatsAtTheGivenWaterLevelAndIsIgnoredWithoutOne) {
  Animal();
  input->swim = true;
  Seconds(1.f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle) << "no level known: nothing to swim in";
  animal->SetWaterLevel(1.2f);
  Seconds(2.f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Swim);
  EXPECT_NEAR(Feet().y, 1.2f - animal->settings.swimDepth, 0.05f);
  input->swim = false;
  Seconds(2.f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle);
  EXPECT_NEAR(Feet().y, 0.f, 0.03f);
}

// ---- attacks and actions ------------------------------------------------------------------

TEST_F(LocomotionTest, AnAttackSwitchesTheAttackVolumeOnForItsWindowAndRaisesTheEventOnce) {
  Animal();
  auto& bite = rt.CreateObject("bite");
  bite.Node().SetParent(&animal->Node(), false);
  // The sphere reaches from 0.35 to 0.85 m in front of the animal and the victim begins at 0.7, so
  // they overlap without anyone moving. An enter event can therefore come only from the volume
  // being switched on.
  bite.Node().SetLocalPosition({0, 0.5f, 0.6f});
  bite.AddComponent<SphereCollider>().SetRadius(0.25f);
  bite.FindComponent<SphereCollider>()->SetTrigger(true);
  bite.AddComponent<AttackVolume>();
  // Something to bite, in front of the snout.
  auto& victim = rt.CreateObject("victim");
  victim.Node().SetPosition({0, 0.5f, 1.f});
  victim.AddComponent<BoxCollider>().SetSize({1, 1, 0.6f});
  auto& hits = victim.AddComponent<HitCounter>();

  Seconds(0.2f);
  EXPECT_FALSE(bite.ActiveSelf()) << "off between attacks";
  int attacks = 0;
  animal->OnAttack.Subscribe([&] { ++attacks; });
  input->attack = true;
  // Holds attack for one physics step, enough to start an attack without asking for a second one.
  Steps(1);
  input->attack = false;
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Attack);
  EXPECT_EQ(attacks, 1);
  EXPECT_FALSE(bite.ActiveSelf()) << "the window has not opened yet";
  // Follows one attack through its times, counted from the press: the window is open at about 0.2
  // s, shut again by 0.55 s, and the animal is idle by 0.85 s.
  Seconds(0.2f);
  EXPECT_TRUE(bite.ActiveSelf());
  EXPECT_TRUE(animal->AttackWindowOpen());
  Seconds(0.35f);
  EXPECT_FALSE(bite.ActiveSelf());
  Seconds(0.3f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle);
  EXPECT_EQ(attacks, 1);
  EXPECT_EQ(hits.enters, 1);

  // Held down, the attacks follow one another, each raising the event once.
  input->attack = true;
  // Three attacks start while the button is held for 1.3 s, so one lasts roughly between 0.43 and
  // 0.65 s. The extra second lets the last one finish before counting. The victim's count rises in
  // step, as the volume goes off and on between attacks.
  Seconds(1.3f);
  input->attack = false;
  Seconds(1.f);
  EXPECT_EQ(attacks, 1 + 3);
  EXPECT_EQ(hits.enters, 1 + 3);

  // A volume that came later (a new model) with another index: attack 1 uses it alone.
  auto& claw = rt.CreateObject("claw");
  claw.Node().SetParent(&animal->Node(), false);
  claw.Node().SetLocalPosition({0, 0.5f, 0.6f});
  claw.AddComponent<BoxCollider>().SetSize({0.4f, 0.4f, 0.4f});
  claw.FindComponent<BoxCollider>()->SetTrigger(true);
  claw.AddComponent<AttackVolume>().index = 1;
  // Both volumes sit in the same place, so the checks compare which one is active. The claw is
  // created after the locomotion has been running, so volumes cannot be collected just once at the
  // start.
  animal->SetAttackIndex(1);
  input->attack = true;
  Steps(1);
  input->attack = false;
  Seconds(0.25f);
  EXPECT_TRUE(claw.ActiveSelf());
  EXPECT_FALSE(bite.ActiveSelf());
  Seconds(0.5f);
  EXPECT_FALSE(claw.ActiveSelf());
}

TEST_F(LocomotionTest, ActionTwoEntersTheActionStateAndLeavesIt) {
  Animal();
  Seconds(0.2f);
  std::vector<std::string> log;
  animal->OnActionStarted.Subscribe([&](int id) { log.push_back("start " + std::to_string(id)); });
  animal->OnActionEnded.Subscribe([&](int id) { log.push_back("end " + std::to_string(id)); });

  // The way the food does it: id, flag, play; the flag is cleared once in the action state.
  animal->SetActionId(2);
  animal->SetActionFlag(true);
  animal->PlayAction(2);
  // StepUntil gives up after the number of frames passed to it and returns whether the condition
  // was met, so the action has to begin within five frames.
  ASSERT_TRUE(rt.StepUntil([&] { return animal->InActionState(); }, 5));
  EXPECT_EQ(animal->CurrentAction(), 2);
  // Clearing the flag once the action is running does not cut it short; it plays to its own end,
  // which falls between about 1.5 and 2.1 s.
  animal->SetActionFlag(false);
  animal->SetActionId(-1);
  input->vertical = 0.2f;  // a gentle push does not cut the meal short
  Seconds(1.5f);
  EXPECT_TRUE(animal->InActionState());
  EXPECT_LT(Planar(Feet(), {0, 0, 0}), 0.01f) << "stands still while eating";
  input->vertical = 0.f;
  Seconds(0.6f);
  EXPECT_FALSE(animal->InActionState());
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle);
  EXPECT_EQ(animal->CurrentAction(), -1);
  // Id, flag and PlayAction together ask for the same action, yet it must start and end once.
  EXPECT_EQ(log, (std::vector<std::string>{"start 2", "end 2"}));

  // With the flag left set, the action goes on.
  animal->SetActionId(2);
  animal->SetActionFlag(true);
  Seconds(5.f);
  EXPECT_TRUE(animal->InActionState());
  animal->SetActionFlag(false);
  Seconds(2.1f);
  EXPECT_FALSE(animal->InActionState());

  // Asked in the air, it waits for the ground.
  input->jump = true;
  Steps(1);
  input->jump = false;
  // Takes the animal clear of the ground before the action is asked for. The request must neither
  // break off the jump nor get lost: it is still pending five frames later and is met after
  // landing, within 2 s.
  Steps(5);
  ASSERT_EQ(animal->CurrentState(), LocomotionState::Jump);
  animal->PlayAction(2);
  rt.StepFrames(5);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Jump);
  ASSERT_TRUE(rt.StepUntil([&] { return animal->InActionState(); }, 120));
  EXPECT_TRUE(animal->IsGrounded());
}

// ---- input and AI -------------------------------------------------------------------------

TEST_F(LocomotionTest, DisabledInputLeavesTheAnimalWithoutCommands) {
  Animal();
  int jumps = 0, attacks = 0;
  animal->OnJump.Subscribe([&] { ++jumps; });
  animal->OnAttack.Subscribe([&] { ++attacks; });
  input->vertical = 1.f;
  Seconds(1.f);
  // The fields keep their values while the component is disabled, with vertical still at 1 and
  // jump and attack set, so standing still shows that they are not acted on. Half a second is left
  // for braking.
  input->SetEnabled(false);
  input->jump = input->attack = true;
  Seconds(0.5f);
  const glm::vec3 stopped = Feet();
  Seconds(1.f);
  EXPECT_LT(glm::length(Feet() - stopped), 0.01f);
  EXPECT_EQ(animal->CurrentState(), LocomotionState::Idle);
  EXPECT_EQ(jumps, 0);
  EXPECT_EQ(attacks, 0);
  // Cleared before enabling, so the animal does not jump or attack at once. Vertical was left at
  // 1, which is what sets it moving again.
  input->jump = input->attack = false;
  input->SetEnabled(true);
  Seconds(1.f);
  EXPECT_GT(Feet().z, stopped.z + 2.f) << "moves again once enabled";
}

TEST_F(LocomotionTest, TheAiControlReachesItsTargetAndFollowsAMovingOne) {
  Animal();
  auto& ai = animal->Owner().AddComponent<AnimalAIControl>();
  int arrivals = 0;
  ai.OnArrived.Subscribe([&] { ++arrivals; });
  ai.SetTargetPoint({-6, 0, 9});
  // The target is about 10.8 m away, and the limit is 600 frames, or 10 s. The second that follows
  // would show overshooting, drifting off or a repeated arrival event.
  ASSERT_TRUE(rt.StepUntil([&] { return ai.Arrived(); }, 60 * 10));
  Seconds(1.f);
  EXPECT_LT(Planar(Feet(), {-6, 0, 9}), ai.stoppingDistance + 0.1f);
  EXPECT_EQ(arrivals, 1);
  EXPECT_LT(animal->PlanarSpeed(), 0.01f);

  auto& leader = rt.CreateObject("leader");
  leader.Node().SetPosition({8, 0, 2});
  // A new target has to clear the earlier arrival, or StepUntil would return at once and the
  // arrival count would stay at 1.
  ai.SetTarget(&leader);
  ASSERT_TRUE(rt.StepUntil([&] { return ai.Arrived(); }, 60 * 10));
  EXPECT_EQ(arrivals, 2);
  // A target that is gone leaves the animal standing.
  leader.Node().SetPosition({8, 0, -8});
  // After the leader moves 10 m, 0.3 s is too short to catch up, so the animal is on its way when
  // the leader is destroyed. It has to notice that the object is gone and brake, instead of
  // heading on for the last position.
  Seconds(0.3f);
  EXPECT_FALSE(ai.Arrived());
  DestroyImmediate(leader);
  Seconds(1.f);
  EXPECT_FALSE(ai.HasTarget());
  EXPECT_LT(animal->PlanarSpeed(), 0.01f);
}

TEST_F(LocomotionTest, TheAiControlJumpsOntoWhatItCannotStepOverUnlessToldNotTo) {
  struct Case {
    bool jumpWhenBlocked;
    bool reaches;
  } cases[] = {{true, true}, {false, false}};
  float x = -10.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jumpWhenBlocked ? "jumps when blocked" : "never jumps");
    // The crate covers z = 3 to 5 and is 4 m wide across the straight path to the target at z = 9.
    // It is as high as the 0.5 m step that walking does not climb, so getting there takes a jump.
    Box("crate", {x, 0.25f, 4}, {4, 0.5f, 2});  // 0.5 m high: too high to step over
    Animal({x, 0, 0});
    auto& ai = animal->Owner().AddComponent<AnimalAIControl>();
    ai.jumpWhenBlocked = c.jumpWhenBlocked;
    ai.SetTargetPoint({x, 0, 9});
    // The case that must fail runs through all 480 frames, so the animal has 8 s in which it could
    // find another way past.
    EXPECT_EQ(rt.StepUntil([&] { return ai.Arrived(); }, 60 * 8), c.reaches);
    DestroyImmediate(animal->Owner());
    x += 10.f;
  }
}

TEST_F(LocomotionTest, WithoutABodyItSaysSoOnceAndDoesNothing) {
  LogCapture log;
  auto& a = rt.CreateObject("ghost");
  // Forward input is given, so staying at the origin is due to the missing body and not to a lack
  // of commands. A second holds about 50 physics steps, yet the message may appear once.
  a.AddComponent<AnimalInput>().vertical = 1.f;
  a.AddComponent<AnimalLocomotion>();
  Seconds(1.f);
  EXPECT_EQ(log.Count("\"ghost\": the animal's locomotion needs a RigidBody"), 1);
  EXPECT_EQ(a.Node().Position(), glm::vec3(0.f));
}

TEST_F(LocomotionTest, FeedsTheAnimatorTheParametersItHas) {
  AnimatorDefinition d("fox");
  // The parameter list is partial on purpose: those the controller knows but this definition lacks
  // must be skipped quietly.
  d.Float("Speed").Trigger("Jump").Bool("Swim").Float("Gait");  // "Gait" of the wrong kind
  d.State("Idle");
  auto def = AnimatorDefinition::Compile(std::move(d));
  Animal();
  auto& anim = animal->Owner().AddComponent<AnimatorHandle>(def);
  LogCapture log;
  input->vertical = 1.f;
  Seconds(1.5f);
  // Speed is fed in metres per second, so a full run reads about 4.5, the same value the gait test
  // measures on the ground.
  EXPECT_NEAR(anim.GetFloat("Speed"), 4.5f, 0.1f);
  EXPECT_FLOAT_EQ(anim.GetFloat("Gait"), 0.f) << "a parameter of another kind is left alone";
  input->jump = true;
  // One physics step is enough for the trigger to arrive, and it is still set because the
  // definition has a single state and no transition that would use it up.
  Steps(1);
  EXPECT_TRUE(anim.IsTriggerSet("Jump"));
  EXPECT_FALSE(log.Contains("no parameter")) << "only parameters the animator has are set";
  EXPECT_FALSE(log.Contains("is a"));
}

}  // namespace
