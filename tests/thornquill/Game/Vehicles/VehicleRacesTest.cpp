// The boat race's and the driving course's rules in small real worlds: real triggers passed by
// a real body tagged as the vehicle, a real car on a street mesh for the reset and the input,
// the arrow, the water, the clock, and a course without gates.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"
#include "thornquill/Game/Vehicles/VehicleRaces.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;

struct Outcome {
  int won = 0, lost = 0;
};

class VehicleRacesTest : public ::testing::Test {
 protected:
  // Layers and the time scale are set through static calls and outlive the fixture's runtime, so
  // values left by an earlier test would carry over.
  void SetUp() override {
    engine::Layers::Reset();
    engine::Time::SetTimeScale(1.f);
  }
  // Rounds to the nearest whole frame; the added 0.5 keeps a quotient such as 99.99 from being cut
  // to 99 frames instead of 100.
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s / rt.FixedFrameTime() + 0.5f)); }

  // Gates 10 m apart along +x, each a 4 m trigger, facing +x.
  template <class Gate>
  std::vector<Gate*> Gates(engine::SceneObject& setup, int n) {
    std::vector<Gate*> out;
    // Names and places count from 1: i = 0 gives "Gate1" at x = 10, its trigger spanning x = 8 to
    // 12. That leaves 6 m free before the next trigger.
    for (int i = 0; i < n; ++i) {
      auto& g = setup.CreateChild("Gate" + std::to_string(i + 1));
      g.Node().SetPosition({10.f * (i + 1), 1.f, 0.f});
      // A quarter turn about y carries local +z onto world +x. The reset test compares the car's
      // rotation with this one.
      g.Node().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
      auto& box = g.AddComponent<engine::BoxCollider>();
      box.SetSize({4.f, 4.f, 4.f});
      box.SetTrigger(true);
      out.push_back(&g.AddComponent<Gate>());
    }
    return out;
  }
  // A small body that is put where a test says (the vehicle coming through).
  engine::RigidBody& Probe(const std::string& tag) {
    auto& o = rt.CreateObject("probe");
    o.SetTag(tag);
    // Parked at y = 50, far above gates that end at y = 3, and kinematic, so it doesn't fall into
    // them.
    o.Node().SetPosition({0.f, 50.f, 0.f});
    auto& rb = o.AddComponent<engine::RigidBody>();
    rb.SetKinematic(true);
    o.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
    return rb;
  }
  // Both legs get frames of their own, so the physics sees the body inside the trigger and then
  // outside again. Without the way back, a second call for the same gate would be no new entry.
  void PassThrough(engine::RigidBody& probe, const engine::SceneObject& gate) {
    probe.MovePosition(gate.Node().Position());
    rt.StepFrames(2);
    probe.MovePosition({0.f, 50.f, 0.f});
    rt.StepFrames(2);
  }
  engine::SceneObject& Canvas() {
    auto& c = rt.CreateObject("Canvas");
    c.AddComponent<engine::ui::Canvas>();
    c.AddComponent<engine::ui::RectNode>().Stretch();
    return c;
  }
  // The handlers keep a reference to `o`, so it has to live as long as the rules can still report
  // an outcome.
  void Listen(MiniGameLogic& rules, Outcome& o) {
    rules.Finished.Subscribe([&o] { ++o.won; });
    rules.Lose.Subscribe([&o] { ++o.lost; });
  }
  // A flat street of triangles, its top at y = 0.
  void Street() {
    auto& g = rt.CreateObject("street");
    g.AddComponent<engine::MeshCollider>().SetMesh({{-200, 0, -200}, {200, 0, -200}, {-200, 0, 200}, {200, 0, 200}},
                                                   {0, 2, 1, 1, 2, 3});
  }
  engine::Car& MakeCar(engine::SceneObject& parent, const glm::vec3& at) {
    auto& o = parent.CreateChild("Car");
    o.SetTag("CarPlayer");
    o.Node().SetPosition(at);
    o.Node().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
    o.AddComponent<engine::RigidBody>();
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize({1.7f, 0.6f, 3.6f});
    // A centre at half the height puts the box's underside level with the node's origin, so a car
    // placed at y = 0.7 starts 0.7 m above the street.
    box.SetCenter({0.f, 0.3f, 0.f});
    return o.AddComponent<engine::Car>();
  }

  engine::Runtime rt;
};

TEST_F(VehicleRacesTest, BoatGatesCountOnceEachInAnyOrderAndTheFifthWins) {
  auto& setup = rt.CreateObject("BoatRace");
  auto& race = setup.AddComponent<MinigameBoat>();
  auto gates = Gates<MinigameBoatRacePoint>(setup, 5);  // found among the children
  auto& canvas = Canvas();
  race.targetTextValue = &Thornquill::Utils::MakeText(canvas, "Count", {}, "", 30.f);
  engine::RigidBody& boat = Probe("CarPlayer");
  Outcome o;
  Listen(race, o);
  race.Init();
  race.StartMiniGame();
  ASSERT_EQ(race.points.size(), 5u);
  EXPECT_EQ(race.targetTextValue->GetText(), "0/5");
  for (auto* g : gates) EXPECT_TRUE(g->IsActive()) << "all at once";

  // Gate 5 comes third, so a race that won on reaching the last gate, not on the fifth count,
  // would report too early.
  const std::vector<int> order = {3, 1, 5, 2, 4};
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int gate = order[k];
    PassThrough(boat, gates[static_cast<std::size_t>(gate - 1)]->Owner());
    EXPECT_TRUE(gates[static_cast<std::size_t>(gate - 1)]->entered);
    EXPECT_FALSE(gates[static_cast<std::size_t>(gate - 1)]->IsActive()) << "a passed gate goes";
    EXPECT_EQ(race.targetTextValue->GetText(), std::to_string(k + 1) + "/5");
    EXPECT_EQ(o.won, k + 1 == order.size() ? 1 : 0) << "after gate " << gate;
    if (k == 0) {
      // Gate 3 again, even shown again, counts no more.
      gates[2]->Owner().SetActive(true);
      // A passed gate is switched off, so it must be on again for its trigger to meet the boat.
      // What is left to keep the count at 1 is the memory of the first entry.
      PassThrough(boat, gates[2]->Owner());
      EXPECT_EQ(race.currentPlayerPointIndex, 1);
      EXPECT_EQ(race.targetTextValue->GetText(), "1/5");
    }
  }
  EXPECT_EQ(o.won, 1);
  EXPECT_EQ(o.lost, 0);
}

TEST_F(VehicleRacesTest, DrivingGatesOpenOneAtATimeInOrder) {
  auto& setup = rt.CreateObject("DriveCourse");
  auto& race = setup.AddComponent<MinigameDriver>();
  auto gates = Gates<MinigameDriverRacePoint>(setup, 3);
  engine::RigidBody& car = Probe("CarPlayer");
  Outcome o;
  Listen(race, o);
  race.Init();
  race.StartMiniGame();
  EXPECT_TRUE(gates[0]->IsActive());
  EXPECT_FALSE(gates[1]->IsActive());
  EXPECT_FALSE(gates[2]->IsActive());

  PassThrough(car, gates[1]->Owner());  // the second before the first: not there to pass
  EXPECT_FALSE(gates[1]->entered);
  EXPECT_EQ(race.currentPlayerPointIndex, 0);
  PassThrough(car, gates[0]->Owner());
  EXPECT_TRUE(gates[0]->entered);
  EXPECT_EQ(race.currentPlayerPointIndex, 1);
  EXPECT_FALSE(gates[0]->IsActive());
  EXPECT_TRUE(gates[1]->IsActive());
  PassThrough(car, gates[1]->Owner());
  EXPECT_TRUE(gates[2]->IsActive());
  EXPECT_EQ(o.won, 0);
  PassThrough(car, gates[2]->Owner());
  EXPECT_EQ(o.won, 1);
  EXPECT_EQ(o.lost, 0);
}

TEST_F(VehicleRacesTest, GatesTakeAnyTagWithCarPlayerButTheWaterOnlyTheExactTag) {
  struct Case {
    const char* tag;
    bool gate, water;
  };
  // "CarPlayerBody" contains the tag without being equal to it, which separates the gate's rule
  // from the water's. "Player" is just a part of "CarPlayer" and shows that the match doesn't work
  // the other way round.
  for (Case c : {Case{"CarPlayer", true, true}, Case{"CarPlayerBody", true, false}, Case{"Player", false, false}}) {
    SCOPED_TRACE(c.tag);
    auto& setup = rt.CreateObject(std::string("DriveCourse ") + c.tag);
    auto& race = setup.AddComponent<MinigameDriver>();
    auto gates = Gates<MinigameDriverRacePoint>(setup, 2);
    auto& waterObj = setup.CreateChild("Water");
    waterObj.Node().SetPosition({0.f, 1.f, 30.f});
    auto& box = waterObj.AddComponent<engine::BoxCollider>();
    box.SetSize({10.f, 2.f, 10.f});
    box.SetTrigger(true);
    waterObj.AddComponent<MinigameDriverWater>().minigame = &race;
    engine::RigidBody& probe = Probe(c.tag);
    Outcome o;
    Listen(race, o);
    race.Init();
    race.StartMiniGame();
    // One gate of two leaves the course unfinished, so the loss in the water can't be hidden
    // behind a win that came first.
    PassThrough(probe, gates[0]->Owner());
    EXPECT_EQ(gates[0]->entered, c.gate);
    PassThrough(probe, waterObj);
    EXPECT_EQ(o.lost, c.water ? 1 : 0);
    // The next case builds its gates at the same places, so this setup and its probe have to go
    // first. `o` is still alive during the frame that follows.
    engine::Destroy(setup);
    engine::Destroy(probe.Owner());
    rt.StepFrames(1);
  }
}

TEST_F(VehicleRacesTest, TheDrivingResetGoesToTheLastGatePassedOrTheStartAndKeepsTheMotion) {
  Street();
  auto& setup = rt.CreateObject("DriveCourse");
  auto& race = setup.AddComponent<MinigameDriver>();
  auto gates = Gates<MinigameDriverRacePoint>(setup, 3);
  const glm::vec3 start{-10.f, 0.7f, 0.f};
  engine::Car& car = MakeCar(setup, start);
  race.vehicle = &car;
  auto& canvas = Canvas();
  namespace ub = Thornquill::Utils;
  race.reloadButton = &ub::MakeButton(canvas, "Reset", {}, "Reset");
  race.reloadObject = &ub::MakePanel(canvas, "Confirm", {}, {0, 0, 0, 1}).Owner();
  race.reloadAcceptButton = &ub::MakeButton(*race.reloadObject, "Yes", {}, "Yes");
  race.reloadCancelButton = &ub::MakeButton(*race.reloadObject, "No", {}, "No");
  race.reloadObject->SetActive(false);
  race.Init();
  race.StartMiniGame();
  const glm::quat startRot = car.Node().Rotation();
  // Set once and not cleared, so the car keeps driving through both resets. Two seconds must bring
  // it above 1 m/s but not to gate 1: its nose starts at x = -8.2 and the trigger begins at x = 8.
  car.SetInput({1.f, 0.f, 0.f});
  Seconds(2.f);
  auto resetNow = [&] {
    race.reloadButton->Clicked().Invoke();
    EXPECT_TRUE(race.reloadObject->ActiveInHierarchy()) << "it asks first";
    race.reloadCancelButton->Clicked().Invoke();
    EXPECT_FALSE(race.reloadObject->ActiveInHierarchy());
    race.reloadButton->Clicked().Invoke();
    // Taken right before the click with no frame in between, so a change in velocity can come only
    // from the reset.
    const glm::vec3 v = car.Body()->Velocity();
    race.reloadAcceptButton->Clicked().Invoke();
    EXPECT_FALSE(race.reloadObject->ActiveInHierarchy());
    EXPECT_LT(glm::distance(car.Body()->Velocity(), v), 1e-4f) << "the motion is kept";
    EXPECT_GT(glm::length(v), 1.f);
  };
  // Before any gate: the start.
  resetNow();
  EXPECT_LT(glm::distance(car.Body()->Position(), start), 1e-3f);
  // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
  // of 0.9999 allows about 1.6 degrees of difference.
  EXPECT_GT(std::abs(glm::dot(car.Body()->Rotation(), startRot)), 0.9999f);

  // Gates 1 and 2 passed (the car's own collider through their triggers).
  for (int i = 0; i < 2; ++i) {
    // The order matters, since gate 2 isn't active until gate 1 has been entered.
    car.Body()->MovePosition(gates[static_cast<std::size_t>(i)]->Node().Position());
    rt.StepFrames(2);
    ASSERT_TRUE(gates[static_cast<std::size_t>(i)]->entered) << i;
  }
  car.Body()->MovePosition({-30.f, 0.7f, 20.f});
  // From z = 20 a turn of -30 degrees heads the car along (-0.5, 0, 0.87), away from the gates on
  // z = 0, so it can't drive into gate 3 and change the place it returns to.
  car.Body()->MoveRotation(glm::angleAxis(glm::radians(-30.f), glm::vec3(0.f, 1.f, 0.f)));
  Seconds(3.f);  // under way again, the new way
  resetNow();
  EXPECT_LT(glm::distance(car.Body()->Position(), gates[1]->Node().Position()), 1e-3f);
  EXPECT_GT(std::abs(glm::dot(car.Body()->Rotation(), gates[1]->Node().Rotation())), 0.9999f);
}

TEST_F(VehicleRacesTest, TheArrowPointsAtTheNearestActiveGateAndHidesWithinFiveMetres) {
  auto& setup = rt.CreateObject("BoatRace");
  auto& race = setup.AddComponent<MinigameBoat>();
  auto gates = Gates<MinigameBoatRacePoint>(setup, 2);  // at x = 10 and 20
  auto& arrow = rt.CreateObject("Arrow");
  race.arrow = &arrow;
  struct Case {
    float x;
    bool shown;
    int target;
  };
  arrow.Node().SetPosition({-5.f, 1.f, 0.f});
  race.Init();
  race.StartMiniGame();
  // The gates' midpoint is x = 15, so 14.9 and 15.1 fall on either side of the change of target.
  // With the arrow 3 m to the side, x = 6 is exactly 5 m from gate 1 (4 along, 3 across) and still
  // counts as near; 14.9 is about 5.7 m away and brings the arrow back.
  for (Case c : {Case{-5.f, true, 0}, Case{6.f, false, 0}, Case{14.9f, true, 0}, Case{15.1f, true, 1},
                 Case{17.f, false, 1}, Case{28.f, true, 1}}) {
    SCOPED_TRACE(c.x);
    arrow.Node().SetPosition({c.x, 1.f, 3.f});
    Seconds(0.5f);  // past the next re-pick
    EXPECT_EQ(arrow.ActiveSelf(), c.shown);
    ASSERT_EQ(race.currentTarget.Get(), &gates[static_cast<std::size_t>(c.target)]->Owner());
    if (c.shown) {
      const glm::vec3 to =
          glm::normalize(gates[static_cast<std::size_t>(c.target)]->Node().Position() - arrow.Node().Position());
      EXPECT_GT(glm::dot(arrow.Node().Forward(), to), 0.999f) << "pointing at it";
    }
  }
  // Both passed: nothing to point at, the arrow goes for good.
  gates[0]->Owner().SetActive(false);
  gates[1]->Owner().SetActive(false);
  // The gates were switched off by hand, not entered, so it is their active state that decides
  // whether a target is left.
  Seconds(0.5f);
  EXPECT_FALSE(arrow.ActiveSelf());
  EXPECT_FALSE(race.hasTargets);
}

TEST_F(VehicleRacesTest, NoDrivingInputReachesTheCarBeforeTheCountdownHasRun) {
  Street();
  auto& setup = rt.CreateObject("DriveCourse");
  auto& race = setup.AddComponent<MinigameDriver>();
  Gates<MinigameDriverRacePoint>(setup, 2);
  engine::Car& car = MakeCar(setup, {-10.f, 0.7f, 0.f});
  auto& control = setup.AddComponent<engine::VehicleSceneController>();
  control.vehicle = &car;
  race.vehicle = &car;
  race.vehicleControl = &control;
  race.Init();
  auto& in = engine::input::Input::Get();
  // The key goes down after Init but before StartMiniGame and stays down, so the same press has to
  // be ignored first and obeyed later.
  in.KeyDown(engine::input::Key::Up);
  Seconds(3.f);  // the instructions and the countdown
  EXPECT_LT(std::abs(car.ForwardSpeed()), 0.1f);
  EXPECT_EQ(car.Input(), engine::VehicleInput{});
  race.StartMiniGame();
  Seconds(2.f);
  EXPECT_GT(car.ForwardSpeed(), 3.f) << "the held key drives once play starts";
  // The input object isn't part of the fixture, so a key left down here would still be held in the
  // next test.
  in.KeyUp(engine::input::Key::Up);
}

TEST_F(VehicleRacesTest, TheClockRunsOutToALoss) {
  auto& setup = rt.CreateObject("BoatRace");
  auto& race = setup.AddComponent<MinigameBoat>();
  Gates<MinigameBoatRacePoint>(setup, 2);
  race.timeToFinish = 3.f;
  auto& ui = setup.AddComponent<MinigameBoatUI>();
  ui.timer = &Thornquill::Utils::MakeText(Canvas(), "Time", {}, "", 30.f);
  race.minigameUI = &ui;
  Outcome o;
  Listen(race, o);
  race.Init();
  EXPECT_EQ(ui.timer->GetText(), "0:03");
  race.StartMiniGame();
  Seconds(1.5f);
  // Half of the 3 seconds is left and 1.5 shows as 0:02, so the label doesn't cut the fraction
  // off. The next stretch brings the total to 3.5 s, past the limit.
  EXPECT_EQ(ui.timer->GetText(), "0:02");
  EXPECT_EQ(o.lost, 0);
  Seconds(2.f);
  EXPECT_EQ(o.lost, 1);
  EXPECT_EQ(ui.timer->GetText(), "0:00");
}

TEST_F(VehicleRacesTest, ACourseWithoutGatesSaysSoAndEndsAsLost) {
  engine::LogCapture log;
  auto& setup = rt.CreateObject("DriveCourse");
  auto& race = setup.AddComponent<MinigameDriver>();
  race.missionName = "Mission emptyCourse";
  auto& arrow = setup.CreateChild("Arrow");
  race.arrow = &arrow;
  Outcome o;
  Listen(race, o);
  race.Init();
  EXPECT_EQ(log.Count("Mission emptyCourse"), 1);
  EXPECT_EQ(log.Count("no gates"), 1);
  EXPECT_FALSE(arrow.ActiveSelf());
  // A stray report and a reset find no gate to index.
  race.PlayerEnter(setup.CreateChild("Stray").AddComponent<MinigameDriverRacePoint>());
  race.FindReloadCheckpoint();
  race.StartMiniGame();
  EXPECT_EQ(o.lost, 0) << "not before whoever started it listens";
  // The loss isn't raised inside StartMiniGame but within the next two frames, which leaves a
  // caller time to subscribe after starting the game.
  rt.StepFrames(2);
  EXPECT_EQ(o.lost, 1);
  EXPECT_EQ(o.won, 0);
  Seconds(1.f);
  EXPECT_EQ(o.lost, 1) << "once";
}

}  // namespace
