// The car and the boat on real Bullet worlds stepped by a real runtime: the car on a street
// mesh, the boat on a water volume; and the scene controller that drives them from input.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"

using namespace engine;

namespace {

class VehicleTest : public ::testing::Test {
 protected:
  // Layers and the time scale are static state that outlives a test's runtime, so each test starts
  // by putting them back.
  void SetUp() override {
    Layers::Reset();
    Time::SetTimeScale(1.f);
  }

  // Adding 0.5 rounds to the nearest whole frame. With frames of 1/60 s, half a second could come
  // out as 29.99 and would otherwise be cut to 29.
  void Seconds(float s) { rt->StepFrames(static_cast<int>(s / rt->FixedFrameTime() + 0.5f)); }

  // A flat street of triangles, 400 m square, its top at y = 0.
  void Street() {
    auto& g = rt->CreateObject("street");
    std::vector<glm::vec3> v;
    std::vector<int> idx;
    const int n = 20;
    const float size = 400.f, step = size / n;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) v.push_back({-size / 2 + x * step, 0.f, -size / 2 + z * step});
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // The grid has 21 × 21 vertices stored row by row along x, so the next row starts n + 1
        // further on. For the first cell a = 0, b = 1, c = 21 and d = 22.
        const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        // Both triangles are wound so that their normals, by the right-hand rule, point up along
        // +y.
        idx.insert(idx.end(), {a, c, b, b, c, d});
      }
    g.AddComponent<MeshCollider>().SetMesh(std::move(v), std::move(idx));
  }

  // The box reaches from y = 0 to 0.6 above the object's origin, so the space below the origin is
  // left to the wheels. The body and collider are added before InitVehicle is called.
  Car& MakeCar(glm::vec3 at = {0.f, 1.f, 0.f}) {
    auto& o = rt->CreateObject("car");
    o.SetTag("CarPlayer");
    o.Node().SetPosition(at);
    o.AddComponent<RigidBody>();
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize({1.7f, 0.6f, 3.6f});
    box.SetCenter({0.f, 0.3f, 0.f});
    auto& car = o.AddComponent<Car>();
    car.InitVehicle();
    return car;
  }

  // Water 200 m square whose surface is at y = 0, 3 m deep.
  WaterVolume& Water() {
    auto& w = rt->CreateObject("water");
    // The volume is centred on its object: 1.5 m down with a height of 3 m puts the surface at 0
    // and the bottom at -3.
    w.Node().SetPosition({0.f, -1.5f, 0.f});
    auto& v = w.AddComponent<WaterVolume>();
    v.SetSize({200.f, 3.f, 200.f});
    return v;
  }

  // The mass is set before InitVehicle, so the vehicle is set up with the mass of the case. The
  // hull box spans y = -0.1 to 0.4 around the object's origin.
  Boat& MakeBoat(glm::vec3 at, float mass = 250.f) {
    auto& o = rt->CreateObject("boat");
    o.SetTag("CarPlayer");
    o.Node().SetPosition(at);
    o.AddComponent<RigidBody>();
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize({1.4f, 0.5f, 2.6f});
    box.SetCenter({0.f, 0.15f, 0.f});
    auto& boat = o.AddComponent<Boat>();
    boat.mass = mass;
    boat.InitVehicle();
    return boat;
  }

  // Heading in degrees: 0 looks along +z and positive values turn towards +x, so a forward of (1,
  // 0, 0) gives 90. A right turn therefore raises it, until it wraps at 180.
  static float Yaw(const SceneObject& o) {
    const glm::vec3 f = o.Node().Forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  // A fresh world (the old one goes first).
  void Fresh() {
    // Assigning the new runtime directly would construct it while the old one still lived.
    // References to objects of the old world are invalid after this, so callers make their
    // vehicles again.
    rt.reset();
    Layers::Reset();
    rt = std::make_unique<Runtime>();
  }

  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
};

TEST_F(VehicleTest, TheCarSettlesOnItsWheelsAcceleratesBrakesAndComesToRest) {
  Street();
  Car& car = MakeCar();
  RigidBody& body = *car.Body();
  // Wheels to show: each frame puts them where the wheels are.
  for (auto& w : car.wheelVisuals) w = &rt->CreateObject("wheel");
  Seconds(2.f);
  ASSERT_TRUE(car.Built());
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(car.WheelOnGround(i)) << "wheel " << i << ", also after it was shown";
    const glm::vec3 at = car.wheelVisuals[static_cast<std::size_t>(i)]->Node().Position();
    EXPECT_NEAR(at.y, car.wheelRadius, 0.02f) << "the shown wheel stands on the street";
    EXPECT_NEAR(std::abs(at.x), car.halfTrack, 0.02f);
  }
  const float restY = body.Position().y;
  // It hangs on its springs above the street: wheel radius plus some of the spring below it.
  EXPECT_GT(restY, car.wheelRadius);
  // The upper bound is the height with the springs at full length, plus a small tolerance; a car
  // resting higher would not be carried by its wheels.
  EXPECT_LT(restY, car.wheelRadius + car.suspensionRestLength + 0.05f);
  // (Bullet's actions push after it has moved the bodies, so a car at rest reads the step's
  // gravity as upward speed: only its way along the street counts.)
  auto flat = [](glm::vec3 v) { return glm::length(glm::vec2(v.x, v.z)); };
  EXPECT_LT(flat(body.Velocity()), 0.05f);

  // The input's fields are throttle, brake and steer, in that order.
  car.SetInput({1.f, 0.f, 0.f});
  Seconds(3.f);
  const float fast = car.ForwardSpeed();
  EXPECT_GT(fast, 6.f) << "full throttle for three seconds";
  EXPECT_GT(body.Position().z, 8.f);
  EXPECT_NEAR(body.Position().x, 0.f, 0.3f) << "straight ahead";
  EXPECT_NEAR(body.Position().y, restY, 0.1f) << "still on the street";

  car.SetInput({0.f, 1.f, 0.f});
  Seconds(0.5f);
  EXPECT_LT(car.ForwardSpeed(), fast - 2.f) << "the brake bites";
  int frames = 0;
  // The cap of 200 frames ends the loop even if the car never slows down; the check after it then
  // fails instead of the test hanging.
  while (car.ForwardSpeed() > 0.3f && frames < 200) {
    rt->StepFrames(1);
    ++frames;
  }
  EXPECT_LT(frames, 100) << "stopped within two more seconds";
  car.SetInput({});
  Seconds(3.f);
  EXPECT_LT(flat(body.Velocity()), 0.05f) << "at rest";
  const glm::vec3 rest = body.Position();
  // A second look after two more seconds catches a slow creep that the speed limit above would let
  // through.
  Seconds(2.f);
  EXPECT_LT(glm::distance(body.Position(), rest), 0.05f) << "and stays there";
}

TEST_F(VehicleTest, TheCarTurnsTheWayItIsSteered) {
  struct Case {
    float steer;
    float side;  // sign of the x it ends at, and of its turn
  };
  // Multiplying by side lets one comparison serve both directions: a car steered left that ends at
  // x = -3 gives -1 × -3 = 3, which passes the limit of 2.
  for (Case c : {Case{1.f, 1.f}, Case{-1.f, -1.f}}) {
    SCOPED_TRACE(c.steer);
    Fresh();
    Street();
    Car& car = MakeCar();
    Seconds(1.f);
    car.SetInput({0.6f, 0.f, c.steer});
    Seconds(3.f);
    EXPECT_GT(c.side * car.Body()->Position().x, 2.f);
    EXPECT_GT(c.side * Yaw(car.Owner()), 30.f);
    EXPECT_GT(std::abs(car.SteerDegrees()), car.maxSteerDegrees - 0.1f);
  }
}

TEST_F(VehicleTest, TheWheelsStandOnSolidGroundNotOnTriggers) {
  Street();
  // A gate's volume around the start: wheels standing on it would hold the car up in the air.
  auto& gate = rt->CreateObject("gate");
  gate.Node().SetPosition({0.f, 1.f, 0.f});
  auto& trigger = gate.AddComponent<BoxCollider>();
  trigger.SetSize({6.f, 2.f, 6.f});
  trigger.SetTrigger(true);
  // The car starts inside the gate, which fills y = 0 to 2. If the wheels took the trigger for
  // ground, the height limit below would be exceeded or the wheels would not report the street.
  Car& car = MakeCar({0.f, 1.2f, 0.f});
  Seconds(1.5f);
  EXPECT_LT(car.Body()->Position().y, car.wheelRadius + car.suspensionRestLength + 0.05f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(car.WheelOnGround(i)) << "wheel " << i;
}

TEST_F(VehicleTest, TheCarOutlivesItsBodyLeavingTheWorld) {
  Street();
  Car& car = MakeCar();
  Seconds(0.5f);
  ASSERT_TRUE(car.Built());
  car.Body()->SetEnabled(false);  // the Bullet body goes; the wheels must not drive it on
  Seconds(0.2f);
  EXPECT_FALSE(car.Built());
  // InitVehicle is not called again: enabling the body is enough for the car to build itself anew
  // during the following frames.
  car.Body()->SetEnabled(true);
  car.SetInput({1.f, 0.f, 0.f});
  Seconds(2.f);
  EXPECT_TRUE(car.Built());
  EXPECT_GT(car.ForwardSpeed(), 3.f) << "drives on with the new body";
}

TEST_F(VehicleTest, TheBoatFloatsAtItsWaterLineAndStaysThere) {
  struct Case {
    float mass;
    float startY;  // dropped from above, or let go under the surface
  };
  // The cases cover a light and a heavy boat let fall from the air and a light one released under
  // water. All must settle at the same draft, so the water line may not depend on the mass.
  for (Case c : {Case{250.f, 1.5f}, Case{600.f, 0.5f}, Case{250.f, -1.2f}}) {
    SCOPED_TRACE(c.mass);
    SCOPED_TRACE(c.startY);
    Fresh();
    Water();
    Boat& boat = MakeBoat({0.f, c.startY, 0.f}, c.mass);
    Seconds(6.f);
    RigidBody& body = *boat.Body();
    EXPECT_NEAR(body.Position().y, -boat.draft, 0.04f) << "settled at the water line";
    EXPECT_EQ(boat.PointsInWater(), 4);
    EXPECT_LT(glm::length(body.Velocity()), 0.05f);
    // w is the cosine of half the rotation angle, and squaring it ignores its sign, since q and -q
    // are the same rotation. Above 0.999 the boat is turned by less than about 3.6 degrees in
    // total.
    EXPECT_GT(body.Rotation().w * body.Rotation().w, 0.999f) << "level";
    // Watches 500 further frames, because a boat that bobs or slowly drifts could still be at the
    // right height at a single moment. The start values lie far outside, so the first sample
    // replaces both.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 500; ++i) {
      rt->StepFrames(1);
      lowest = std::min(lowest, body.Position().y);
      highest = std::max(highest, body.Position().y);
    }
    EXPECT_GT(lowest, -boat.draft - 0.04f) << "does not sink";
    EXPECT_LT(highest, -boat.draft + 0.04f) << "does not fly off";
  }
}

TEST_F(VehicleTest, TheBoatGoesForwardUnderThrustAndTurnsWithTheRudder) {
  Water();
  Boat& boat = MakeBoat({0.f, 0.f, -20.f});
  RigidBody& body = *boat.Body();
  Seconds(3.f);
  boat.SetInput({1.f, 0.f, 0.f});
  Seconds(4.f);
  EXPECT_GT(boat.ForwardSpeed(), 2.f);
  // It started at z = -20, so this asks for more than 6 m of way.
  EXPECT_GT(body.Position().z, -14.f);
  EXPECT_NEAR(body.Position().x, 0.f, 0.3f) << "straight ahead";
  EXPECT_NEAR(Yaw(boat.Owner()), 0.f, 2.f);
  EXPECT_NEAR(body.Position().y, -boat.draft, 0.15f) << "afloat while it goes";

  boat.SetInput({1.f, 0.f, 1.f});
  Seconds(2.f);
  EXPECT_GT(Yaw(boat.Owner()), 25.f) << "turned right";
  boat.SetInput({1.f, 0.f, -1.f});
  // The rudder is held left for twice as long as it was held right, so the heading has to come
  // back through 0 and not merely stop growing.
  Seconds(4.f);
  EXPECT_LT(Yaw(boat.Owner()), 0.f) << "and back to the left";
  EXPECT_TRUE(boat.Afloat());

  boat.SetInput({});
  Seconds(15.f);
  EXPECT_LT(glm::length(body.Velocity()), 0.3f) << "the water slows it to a stop";
  EXPECT_NEAR(body.Position().y, -boat.draft, 0.05f);
}

TEST_F(VehicleTest, TheControllerHandsOnNoDrivingInputUntilTheMinigameIsInitialized) {
  Street();
  Car& car = MakeCar();
  auto& ctl = car.Owner().AddComponent<VehicleSceneController>();
  ctl.vehicle = &car;
  ctl.Init();
  auto& in = input::Input::Get();
  ASSERT_TRUE(in.HasAxis(vehicle_input::kThrottle));
  Seconds(1.f);
  // Both keys stay down across the change of minigameInitialized. Input held from before must take
  // effect once the flag is set, without a new press.
  in.KeyDown(input::Key::W);
  in.KeyDown(input::Key::D);
  Seconds(2.f);
  EXPECT_EQ(car.Input(), VehicleInput{});
  EXPECT_LT(std::abs(car.ForwardSpeed()), 0.1f) << "W held, but not yet";

  ctl.minigameInitialized = true;
  Seconds(2.f);
  EXPECT_EQ(car.Input().throttle, 1.f);
  EXPECT_EQ(car.Input().steer, 1.f);
  EXPECT_GT(car.ForwardSpeed(), 3.f);
  // Each source is let go before the next is tried, so that a value on an axis can only come from
  // the source under test.
  in.KeyUp(input::Key::W);
  in.KeyUp(input::Key::D);
  // The arrows, the pad's triggers and an on-screen pedal feed the same axes.
  in.KeyDown(input::Key::Down);
  rt->StepFrames(2);
  EXPECT_EQ(car.Input().brake, 1.f);
  EXPECT_EQ(car.Input().throttle, 0.f);
  in.KeyUp(input::Key::Down);
  in.PadConnected(0);
  in.PadAxisMoved(0, input::PadAxis::RightTrigger, 0.8f);
  in.PadAxisMoved(0, input::PadAxis::LeftX, -1.f);
  rt->StepFrames(2);
  EXPECT_GT(car.Input().throttle, 0.7f);
  EXPECT_LT(car.Input().steer, -0.9f);
  in.PadAxisMoved(0, input::PadAxis::RightTrigger, 0.f);
  in.PadAxisMoved(0, input::PadAxis::LeftX, 0.f);
  auto& pedalObj = rt->CreateObject("pedal");
  auto& pedal = pedalObj.AddComponent<Pedal>();
  // The axis name decides what the pedal feeds. Its pointer handlers are called directly, so no
  // canvas or raycast is needed here.
  pedal.axis = vehicle_input::kBrake;
  pedal.OnPointerDown({});
  rt->StepFrames(2);
  EXPECT_EQ(car.Input().brake, 1.f);
  pedal.OnPointerUp({});
  rt->StepFrames(2);
  EXPECT_EQ(car.Input().brake, 0.f);
}

TEST_F(VehicleTest, TheChaseCameraEndsUpBehindAndAboveItsVehicle) {
  Street();
  Car& car = MakeCar();
  auto& camObj = rt->CreateObject("camera");
  auto& cam = camObj.AddComponent<ChaseCamera>();
  cam.target = &car.Owner();
  cam.Snap();
  // Drives a curve, brakes and then waits, so the camera has to follow a changed heading and gets
  // time to settle before it is measured.
  car.SetInput({0.8f, 0.f, 0.4f});
  Seconds(4.f);
  car.SetInput({0.f, 1.f, 0.f});
  Seconds(1.5f);
  car.SetInput({});
  Seconds(3.f);
  const glm::vec3 at = car.Body()->Position();
  const glm::vec3 camAt = camObj.Node().Position();
  glm::vec3 back = -car.Node().Forward();
  // Only the horizontal direction counts: a car pitched on its springs would otherwise tilt the
  // expected place. Normalizing afterwards restores the full length, so distance is measured along
  // the ground and height straight up.
  back.y = 0.f;
  back = glm::normalize(back);
  EXPECT_NEAR(glm::distance(camAt, at + back * cam.distance + glm::vec3(0.f, cam.height, 0.f)), 0.f, 0.3f);
  // A dot product of 0.97 between unit vectors allows about 14 degrees between the view direction
  // and the line to the car.
  EXPECT_GT(glm::dot(camObj.Node().Forward(), glm::normalize(at - camAt)), 0.97f) << "looking at it";
}

}  // namespace
