// The physics service on a real Bullet world, stepped by a real runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

// Writes every contact it hears of as "<own object>:<kind>:<other object>".
struct Recorder : SceneComponent {
  // Must point at a live vector before the first contact arrives, because the handlers use it
  // without a null check. Listen() sets it to the fixture's log, so several recorders write into
  // one list and keep the order of delivery across objects.
  std::vector<std::string>* log = nullptr;
  // Optional hook, run after the line is written, so an enter is on record even when the hook
  // destroys or deactivates something.
  std::function<void(Collider&)> onEnter;
  // Copies taken during the callback, so a test can look at velocity and contacts long after the
  // step that reported them.
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& other) override {
    log->push_back(Owner().Name() + ":enter:" + other.Owner().Name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerLeave(Collider& other) override { log->push_back(Owner().Name() + ":leave:" + other.Owner().Name()); }
  // Names the other side through OtherObject() rather than through a collider, so for a compound
  // body the line holds whatever object that call returns.
  void OnCollisionEnter(const Collision& c) override {
    log->push_back(Owner().Name() + ":hit:" + c.OtherObject()->Name());
    collisions.push_back(c);
  }
};

// Compares whole lines, so "zone:enter:ball" does not count "zone:enter:ball0".
int Count(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// gtest builds a new fixture for each test, so each one starts with its own runtime and an empty
// log. Layers, time scale and PhysicsWorld::Get() are reached statically instead, which is why
// SetUp() resets the first two by hand.
class PhysicsTest : public ::testing::Test {
 protected:
  // Runs after the member runtime is built and before the test body, so layer names defined by an
  // earlier test do not shift or fill the layers used here.
  void SetUp() override {
    Layers::Reset();
    Time::SetTimeScale(1.f);
  }
  // Puts the scale back even when a failed ASSERT leaves a test early with time stopped; other
  // suites in the same process read the same value.
  void TearDown() override { Time::SetTimeScale(1.f); }

  // A 40 x 1 x 40 m slab whose top is at y = 0.
  SceneObject& Ground(const char* layer = "Default") {
    auto& g = rt.CreateObject("ground");
    g.SetLayer(std::string_view(layer));
    // The centre lies half the thickness down: -0.5 + 1 / 2 = 0 for the top face.
    g.Node().SetPosition({0, -0.5f, 0});
    g.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    return g;
  }
  // A flat triangle-mesh floor at y = 0.
  SceneObject& MeshGround() {
    auto& g = rt.CreateObject("ground");
    // Four corners and two triangles sharing the edge 1-2. Both are wound so that their normals
    // point up: for 0, 2, 1 the edges (0, 0, 40) and (40, 0, 0) have a cross product along +Y.
    // Reordering the indices would turn the floor over.
    g.AddComponent<MeshCollider>().SetMesh({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}},
                                           {0, 2, 1, 1, 2, 3});
    return g;
  }
  // With the default radius a ball at y = 0.5 just touches the ground slab, so tests can start it
  // already at rest height. The runtime owns the object; the reference holds until the object is
  // destroyed.
  SceneObject& Ball(const char* name, glm::vec3 at, float r = 0.5f) {
    auto& o = rt.CreateObject(name);
    o.Node().SetPosition(at);
    o.AddComponent<SphereCollider>().SetRadius(r);
    o.AddComponent<RigidBody>();
    return o;
  }
  // The recorder hears contacts of the object it sits on. The returned reference lets a test add
  // an onEnter hook or read the stored collisions.
  Recorder& Listen(SceneObject& o) {
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    return r;
  }

  Runtime rt;
  std::vector<std::string> log;
};

TEST_F(PhysicsTest, BodiesOfEachShapeFallAndSettleOnGround) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> add;
    float restHeight;  // of the node above the ground
  };
  // The rest height is half the shape's vertical extent: sphere radius 0.5, box 0.6 / 2 = 0.3,
  // capsule 2 / 2 = 1.0.
  const Case cases[] = {
      {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>().SetRadius(0.5f); }, 0.5f},
      {"box",
       [](SceneObject& o) {
         o.AddComponent<BoxCollider>().SetSize({1, 0.6f, 1});
       },
       0.3f},
      {"capsule", [](SceneObject& o) { o.AddComponent<CapsuleCollider>().SetHeight(2.f); }, 1.0f},
  };
  // The same bodies are dropped on a box slab and on a triangle mesh, each time in a fresh
  // runtime, so nothing from the first round lies in the way of the second.
  for (bool mesh : {false, true}) {
    Runtime local;
    auto& g = local.CreateObject("ground");
    if (mesh)
      g.AddComponent<MeshCollider>().SetMesh({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}},
                                             {0, 2, 1, 1, 2, 3});
    else {
      g.Node().SetPosition({0, -0.5f, 0});
      g.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    }
    std::vector<RigidBody*> bodies;
    float x = -6;
    for (const Case& c : cases) {
      auto& o = local.CreateObject(c.name);
      // x grows before it is used, so the bodies drop at x = -2, 2 and 6, too far apart to touch
      // one another.
      o.Node().SetPosition({x += 4, 4, 0});
      c.add(o);
      auto& rb = o.AddComponent<RigidBody>();
      rb.SetConstraints(BodyConstraints::FreezeRotation);  // the capsule stays upright
      bodies.push_back(&rb);
    }
    // The longest drop, about 3.7 m, takes under a second; the rest of the 240 frames lets the
    // bounce and sliding die out.
    local.StepFrames(240);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + (mesh ? " on mesh" : " on box"));
      EXPECT_NEAR(bodies[i]->Node().Position().y, cases[i].restHeight, 0.05f);
      EXPECT_LT(glm::length(bodies[i]->Velocity()), 0.05f);
      // Compared exactly, with no tolerance: the node must hold the very position the body
      // reports, not one worked out again.
      EXPECT_EQ(bodies[i]->Node().Position(), bodies[i]->Position());  // node follows the body
    }
  }
}

TEST_F(PhysicsTest, RestingBodyFallsAsleepAndWakesWhenPushed) {
  Ground();
  auto& rb = *Ball("ball", {0, 0.5f, 0}).FindComponent<RigidBody>();
  // Bounded wait: a body that does not fall asleep within 600 frames fails here instead of hanging
  // the run.
  ASSERT_TRUE(rt.StepUntil([&] { return rb.IsSleeping(); }, 600));
  // The wake-up is checked before any step runs, so setting the velocity itself has to wake the
  // body. A sleeping body that merely stored the speed would stay where it is.
  rb.SetVelocity({2, 0, 0});
  EXPECT_FALSE(rb.IsSleeping());
  const float x0 = rb.Node().Position().x;
  rt.StepFrames(10);
  EXPECT_GT(rb.Node().Position().x, x0 + 0.1f);
  rb.SetCanSleep(false);
  // As many frames as the first sleep was allowed to take, so a body that ignored the flag would
  // have had time to doze off again.
  rt.StepFrames(600);
  EXPECT_FALSE(rb.IsSleeping());
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByTheirRule) {
  // The push is 10 throughout; the mode decides whether mass and step length count. Force gives 10
  // / 2 x 0.02 = 0.1 m/s, Acceleration 10 x 0.02 = 0.2, Impulse 10 / 2 = 5 and VelocityChange the
  // full 10.
  struct Case {
    ForceMode mode;
    float expectedDv;  // for a push of 10 on a 2 kg body over one 0.02 s step
  } cases[] = {{ForceMode::Force, 10.f / 2.f * 0.02f},
               {ForceMode::Acceleration, 10.f * 0.02f},
               {ForceMode::Impulse, 10.f / 2.f},
               {ForceMode::VelocityChange, 10.f}};
  for (auto c : cases) {
    Runtime local;
    auto& o = local.CreateObject("b");
    o.AddComponent<SphereCollider>();
    auto& rb = o.AddComponent<RigidBody>();
    rb.SetMass(2.f);
    rb.SetUseGravity(false);
    // Turned through the node with no step in between, so AddRelativeForce() has to use the new
    // rotation at once. With a stale one the push would show up in z, which is checked below.
    o.Node().SetEulerAngles({0, 90, 0});  // relative +Z is world +X
    rb.AddRelativeForce({0, 0, 10}, c.mode);
    // Stepped directly to get exactly one 0.02 s step; a frame at 60 a second is shorter than that
    // and need not contain one.
    PhysicsWorld::Get().OnPhysicsStep(Time::kFixedDeltaTime);
    EXPECT_NEAR(rb.Velocity().x, c.expectedDv, 1e-3f) << static_cast<int>(c.mode);
    EXPECT_NEAR(rb.Velocity().z, 0.f, 1e-4f);
  }
}

TEST_F(PhysicsTest, GravityConstraintsAndKinematicFlag) {
  auto& a = *Ball("no-gravity", {0, 5, 0}).FindComponent<RigidBody>();
  a.SetUseGravity(false);
  auto& b = *Ball("frozen-y", {3, 5, 0}).FindComponent<RigidBody>();
  // Only Y and the rotations are locked, so the push along X must get through while gravity and
  // the torque have no effect.
  b.SetConstraints(BodyConstraints::FreezePositionY | BodyConstraints::FreezeRotation);
  // Gives 1 m/s whatever the mass: after 60 frames the ball is near x = 4, and the bound of 3.5
  // leaves room for drag.
  b.AddForce({1, 0, 0}, ForceMode::VelocityChange);
  b.AddTorque({0, 5, 0}, ForceMode::VelocityChange);
  auto& k = *Ball("kinematic", {6, 5, 0}).FindComponent<RigidBody>();
  k.SetKinematic(true);
  rt.StepFrames(60);
  EXPECT_NEAR(a.Node().Position().y, 5.f, 1e-4f);
  EXPECT_NEAR(b.Node().Position().y, 5.f, 1e-4f);
  EXPECT_GT(b.Node().Position().x, 3.5f);                     // moves sideways
  EXPECT_NEAR(glm::length(b.AngularVelocity()), 0.f, 1e-5f);  // but does not turn
  EXPECT_NEAR(k.Node().Position().y, 5.f, 1e-6f);
  // Half a second of free fall is about 0.5 x 9.81 x 0.25 = 1.2 m, from 5 down to about 3.8, so 4
  // is a bound that only a really falling body passes.
  k.SetKinematic(false);
  rt.StepFrames(30);
  EXPECT_LT(k.Node().Position().y, 4.f);  // falls once released
  // Lifting the constraint has to let gravity act on a body that has been in the world for a
  // second already; the same 1.2 m drop takes it well below 4.5.
  b.SetConstraints(BodyConstraints::None);
  rt.StepFrames(30);
  EXPECT_LT(b.Node().Position().y, 4.5f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsNodeAndPushesDynamicBodies) {
  Ground();
  auto& pusher = rt.CreateObject("pusher");
  pusher.Node().SetPosition({-3, 0.5f, 0});
  pusher.AddComponent<BoxCollider>();
  auto& kin = pusher.AddComponent<RigidBody>();
  kin.SetKinematic(true);
  auto& box = rt.CreateObject("crate");
  box.Node().SetPosition({0, 0.5f, 0});
  box.AddComponent<BoxCollider>();
  auto& crate = box.AddComponent<RigidBody>();
  // Low friction lets the crate slide in front of the pusher instead of tipping or sticking to the
  // slab.
  crate.SetFriction(0.1f);
  rt.StepFrames(10);
  for (int i = 0; i < 90; ++i) {
    // Moved a little each frame, so the world sees motion and not one long jump. In all 90 x 0.05
    // = 4.5 m, which takes the pusher from -3 to 1.5, past the place where the crate stood.
    pusher.Node().Translate({0.05f, 0, 0}, true);  // 3 m/s at 60 frames a second
    rt.StepFrames(1);
  }
  EXPECT_NEAR(kin.Position().x, pusher.Node().Position().x, 1e-5f);
  EXPECT_GT(box.Node().Position().x, 1.2f);  // shoved ahead of the pusher
  // A 0.05 m move seen by one 0.02 s step reads as 2.5 m/s, not 3, hence the lower bound.
  EXPECT_GT(kin.Velocity().x, 2.f);          // the world knows how fast it moves
}

// A kinematic body put somewhere far away arrives at rest: the jump is no motion, so the
// world neither reports it as a speed nor hits what it lands next to with it. Moving its
// node a little each step still drives it.
TEST_F(PhysicsTest, TeleportedKinematicBodyArrivesAtRest) {
  // The two ways a long jump can reach a kinematic body: through the body's own MovePosition(), or
  // through the node of a body that is in the world but has not been stepped yet.
  struct Case {
    const char* name;
    bool placedBeforeItsFirstStep;  // else moved about first, then teleported with MovePosition
  };
  const Case cases[] = {
      {"MovePosition after driving about", false},
      {"node placed before its first step (a pooled car sent to its start)", true},
  };
  // Taken as motion, the jump of 50.01 m in one 0.02 s step would be about 2500 m/s, and the crate
  // would be hit with that speed.
  const glm::vec3 start{-25.f, 0.5f, 0.f};
  // The boxes are 1 m wide, so the car's front ends at 25.51 and the crate's face is at 25.5: an
  // overlap of 1 cm, enough for a contact yet too little for a hard push apart.
  const glm::vec3 there{25.01f, 0.5f, 0.f};  // 50 m on, just into the crate
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    auto& world = PhysicsWorld::Get();
    auto& ground = local.CreateObject("ground");
    ground.Node().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().SetSize({100, 1, 100});
    auto& crate = local.CreateObject("crate");
    crate.Node().SetPosition({26.f, 0.5f, 0.f});
    crate.AddComponent<BoxCollider>();
    auto& crateBody = crate.AddComponent<RigidBody>();
    // Kept awake so that the low speeds read later come from a crate that is really being
    // simulated, not from one that fell asleep.
    crateBody.SetCanSleep(false);
    // A lambda because the moment of creation is what differs: one case needs the car before the
    // settling steps, the other only after them.
    auto makeCar = [&]() -> RigidBody& {
      auto& car = local.CreateObject("car");
      car.Node().SetPosition(start);
      car.AddComponent<BoxCollider>();
      auto& body = car.AddComponent<RigidBody>();
      body.SetKinematic(true);
      return body;
    };
    RigidBody* car = nullptr;
    if (!c.placedBeforeItsFirstStep) car = &makeCar();
    // These 30 steps settle the crate in both cases. An existing car meanwhile drives 0.02 m per
    // 0.02 s step, which is 1 m/s, so the jump has a real earlier speed to get rid of.
    for (int i = 0; i < 30; ++i) {
      if (car) car->Node().Translate({0.02f, 0, 0}, true);
      world.OnPhysicsStep(Time::kFixedDeltaTime);
    }
    ASSERT_LT(glm::length(crateBody.Velocity()), 0.05f);  // the crate rests on the ground
    if (c.placedBeforeItsFirstStep) {
      car = &makeCar();
      // The body must already be in the world at its start pose; otherwise setting the node would
      // be plain first placement and no jump at all.
      ASSERT_TRUE(car->InWorld());
      car->Node().SetPosition(there);
    } else {
      EXPECT_GT(car->Velocity().x, 0.5f);  // it was driving
      // The same target as in the other case, but given to the body; the node is left alone here.
      car->MovePosition(there);
    }
    float fastestCrate = 0.f;
    for (int i = 0; i < 10; ++i) {
      world.OnPhysicsStep(Time::kFixedDeltaTime);
      // Arrival and rest are checked after the very first step, since that is the one that would
      // turn the jump into a speed.
      if (i == 0) {
        EXPECT_NEAR(glm::distance(car->Position(), there), 0.f, 1e-4f);
        EXPECT_LT(glm::length(car->Velocity()), 1e-3f);
      }
      // The highest speed over ten steps is kept because a blow may be over again by the last one.
      fastestCrate = std::max(fastestCrate, glm::length(crateBody.Velocity()));
    }
    // Not zero: pushing the crate out of the 1 cm overlap may move it a little.
    EXPECT_LT(fastestCrate, 2.f);
    // Driven by its node again, it has the speed of its moves.
    car->Node().Translate({0.05f, 0, 0}, true);
    world.OnPhysicsStep(Time::kFixedDeltaTime);
    // 0.05 m in a 0.02 s step is 2.5 m/s. It shows that arriving at rest did not switch off the
    // speed for later moves.
    EXPECT_NEAR(car->Velocity().x, 0.05f / Time::kFixedDeltaTime, 0.01f);
  }
}

TEST_F(PhysicsTest, GameCodeMovingADynamicBodyTeleportsIt) {
  Ground();
  auto& ball = Ball("ball", {0, 0.5f, 0});
  rt.StepFrames(30);
  // The node is written between steps, and the step must carry that pose into Bullet rather than
  // write the old resting pose back over it.
  ball.Node().SetPosition({5, 3, 5});
  PhysicsWorld::Get().OnPhysicsStep(Time::kFixedDeltaTime);
  EXPECT_NEAR(ball.Node().Position().x, 5.f, 1e-3f);
  // One step of gravity lowers the ball by only about 9.81 x 0.02 x 0.02 = 0.004 m, so anything
  // near 3 shows that it starts from its new place.
  EXPECT_GT(ball.Node().Position().y, 2.9f);
}

TEST_F(PhysicsTest, RaycastHonoursMasksDistanceAndTriggers) {
  Ground("Ground");
  auto& prop = rt.CreateObject("prop");
  prop.SetLayer(std::string_view("Props"));
  prop.Node().SetPosition({0, 1, 0});
  prop.AddComponent<BoxCollider>();
  // Kinematic, so the prop has a body for the ray to report but stays at its height.
  prop.AddComponent<RigidBody>().SetKinematic(true);
  auto& zone = rt.CreateObject("zone");
  zone.Node().SetPosition({0, 4, 0});
  zone.AddComponent<SphereCollider>().SetTrigger(true);
  const std::uint32_t ground = Layers::Mask("Ground"), props = Layers::Mask("Props");
  auto& world = PhysicsWorld::Get();

  // From y = 10 straight down: the trigger's top is at 4 + 0.5, giving 5.5; the prop's top at 1 +
  // 0.5, giving 8.5; the ground's at 0, giving 10. A reach of 8 stops short of the prop, and an
  // empty mask meets nothing whatever the trigger mode.
  struct Case {
    std::uint32_t mask;
    QueryTriggers triggers;
    float maxDistance;
    const char* expect;  // nullptr: no hit
    float distance;
  } cases[] = {
      {Layers::kAll, QueryTriggers::Ignore, 100, "prop", 8.5f},
      {Layers::kAll, QueryTriggers::Collide, 100, "zone", 5.5f},
      {ground, QueryTriggers::Collide, 100, "ground", 10.f},
      {props, QueryTriggers::Ignore, 100, "prop", 8.5f},
      {props, QueryTriggers::Ignore, 8.f, nullptr, 0},
      {0u, QueryTriggers::Collide, 100, nullptr, 0},
  };
  for (const Case& c : cases) {
    // No step has run yet, so queries must find colliders that have only just been added.
    auto hit = world.Raycast({0, 10, 0}, {0, -1, 0}, c.maxDistance, c.mask, c.triggers);
    SCOPED_TRACE(c.expect ? c.expect : "none");
    ASSERT_EQ(hit.has_value(), c.expect != nullptr);
    if (!hit) continue;
    EXPECT_EQ(hit->collider->Owner().Name(), c.expect);
    EXPECT_NEAR(hit->distance, c.distance, 0.02f);
    EXPECT_NEAR(hit->point.y, 10.f - c.distance, 0.02f);
    EXPECT_NEAR(hit->normal.y, 1.f, 1e-3f);
    EXPECT_EQ(hit->layer, hit->collider->Owner().Layer());
    // Of the three objects only the prop carries a body; ground and zone must report none.
    EXPECT_EQ(hit->rigidBody != nullptr, std::string(c.expect) == "prop");
  }
  // A direction of zero length, a NaN distance and a negative one each give an empty result
  // instead of reaching the scene as a broken ray.
  EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, 0, 0}, 100).has_value());
  EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, -1, 0}, std::nanf("")).has_value());
  EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, -1, 0}, -1).has_value());
}

TEST_F(PhysicsTest, RayHitsTheChildColliderOfACompoundBody) {
  auto& body = rt.CreateObject("cart");
  // Without gravity the cart stays at y = 0 while the frame runs, so the rays below can use fixed
  // places.
  body.AddComponent<RigidBody>().SetUseGravity(false);
  auto& wheel = body.CreateChild("wheel");
  wheel.SetLayer(std::string_view("Wheels"));
  wheel.Node().SetLocalPosition({2, 0, 0});
  wheel.AddComponent<SphereCollider>();
  auto& hull = body.CreateChild("hull");
  hull.AddComponent<BoxCollider>();
  rt.StepFrames(1);
  auto hit = PhysicsWorld::Get().Raycast({2, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  // Collider and layer come from the child that was struck, the body from the parent, even though
  // wheel and hull move as one.
  EXPECT_EQ(hit->collider->Owner().Name(), "wheel");
  EXPECT_EQ(hit->rigidBody, body.FindComponent<RigidBody>());
  EXPECT_EQ(hit->layer, Layers::NameToLayer("Wheels"));
  EXPECT_EQ(hit->collider->AttachedRigidBody(), body.FindComponent<RigidBody>());
  // The wheel's layer alone is left out: the ray finds nothing else there.
  EXPECT_FALSE(PhysicsWorld::Get().Raycast({2, 10, 0}, {0, -1, 0}, 100, ~Layers::Mask("Wheels")));
  // The mask works per child: with the wheels left out, the hull of the same body is still hit.
  EXPECT_TRUE(PhysicsWorld::Get().Raycast({0, 10, 0}, {0, -1, 0}, 100, ~Layers::Mask("Wheels")));
}

TEST_F(PhysicsTest, ColliderOnAChildMovesWithItsBody) {
  Ground();
  auto& cart = rt.CreateObject("cart");
  cart.Node().SetPosition({0, 3, 0});
  auto& rb = cart.AddComponent<RigidBody>();
  // The cart balances on a single sphere; free to turn, it would roll over and the heights below
  // would mean nothing.
  rb.SetConstraints(BodyConstraints::FreezeRotation);
  auto& wheel = cart.CreateChild("wheel");
  wheel.Node().SetLocalPosition({0, -1, 0});
  wheel.AddComponent<SphereCollider>().SetRadius(0.5f);
  rt.StepFrames(180);
  // Rests on the wheel: the wheel's centre half a metre up, the body a metre above it.
  EXPECT_NEAR(wheel.Node().Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(cart.Node().Position().y, 1.5f, 0.05f);
  auto hit = PhysicsWorld::Get().Raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->Owner().Name(), "wheel");
  // Wheel centre 0.5 plus radius 0.5.
  EXPECT_NEAR(hit->point.y, 1.f, 0.05f);
  // Moved out from under the body, the child becomes a static collider of its own.
  wheel.Node().SetParent(nullptr);
  // One step is enough to move the collider from the body to a static one of its own after the
  // node has lost its parent.
  PhysicsWorld::Get().OnPhysicsStep(Time::kFixedDeltaTime);
  EXPECT_EQ(wheel.FindComponent<Collider>()->AttachedRigidBody(), nullptr);
  rt.StepFrames(60);
  // The wheel was the cart's only collider, so without it the cart drops straight through the
  // ground.
  EXPECT_LT(cart.Node().Position().y, 1.f);  // nothing holds the body up now
  EXPECT_NEAR(wheel.Node().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, SphereOverlapAndCheckHonourMasksAndTriggers) {
  Ground("Ground");
  auto& a = rt.CreateObject("animal");
  a.SetLayer(std::string_view("Animal"));
  a.Node().SetPosition({1, 0.5f, 0});
  a.AddComponent<SphereCollider>();
  auto& t = rt.CreateObject("food");
  t.Node().SetPosition({-1, 0.5f, 0});
  t.AddComponent<SphereCollider>().SetTrigger(true);
  auto& w = PhysicsWorld::Get();
  // Sorted by name, so the checks depend on which colliders were found and not on the order of the
  // answer.
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->Owner().Name());
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(w.OverlapSphere({0, 0.5f, 0}, 2.f)), (V{"animal", "ground"}));
  EXPECT_EQ(names(w.OverlapSphere({0, 0.5f, 0}, 2.f, Layers::kAll, QueryTriggers::Collide)),
            (V{"animal", "food", "ground"}));
  EXPECT_EQ(names(w.OverlapSphere({0, 0.5f, 0}, 2.f, Layers::Mask("Animal"))), (V{"animal"}));
  // At radius 0.2 the sphere misses everything: the ground is 0.5 below the centre and the balls'
  // surfaces are 0.5 to either side.
  EXPECT_EQ(names(w.OverlapSphere({0, 0.5f, 0}, 0.2f)), V{});
  // The sphere's lowest point is 1.2 - 0.25 = 0.95, just inside the animal, whose top is at 1.0,
  // and far above the ground. The same sphere with the ground's mask therefore finds nothing.
  EXPECT_TRUE(w.CheckSphere({1, 1.2f, 0}, 0.25f, Layers::Mask("Animal")));
  EXPECT_FALSE(w.CheckSphere({1, 1.2f, 0}, 0.25f, Layers::Mask("Ground")));
  EXPECT_FALSE(w.CheckSphere({-1, 0.5f, 0}, 0.1f));
  EXPECT_TRUE(w.CheckSphere({-1, 0.5f, 0}, 0.1f, Layers::kAll, QueryTriggers::Collide));
  // A negative radius counts as touching nothing, although the point lies on the ground's surface.
  EXPECT_FALSE(w.CheckSphere({0, 0, 0}, -1.f));
}

// A kinematic mover crossing a static trigger, one frame at a time.
TEST_F(PhysicsTest, TriggerEnterAndLeaveArriveOncePerCrossingOnBothSides) {
  auto& zone = rt.CreateObject("zone");
  zone.AddComponent<BoxCollider>().SetTrigger(true);
  Listen(zone);
  auto& mover = rt.CreateObject("player");
  mover.Node().SetPosition({-3, 0, 0});
  mover.AddComponent<SphereCollider>().SetRadius(0.25f);
  mover.AddComponent<RigidBody>().SetKinematic(true);
  Listen(mover);
  // A trigger riding on a child of the body: both the child and the body hear of it.
  auto& nose = mover.CreateChild("nose");
  // Five metres to the side, level with the cone and clear of the zone, so each trigger has just
  // one partner to meet.
  nose.Node().SetLocalPosition({0, 0, 5});
  nose.AddComponent<SphereCollider>().SetTrigger(true);
  Listen(nose);
  auto& cone = rt.CreateObject("cone");
  cone.Node().SetPosition({0, 0, 5});
  cone.AddComponent<BoxCollider>();
  Listen(cone);

  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 60; ++i) {
      // 60 x 0.1 takes the player from x = -3 to 3, right through the 1 m zone. The moves are
      // small against the zone's width, so no step can jump over it.
      mover.Node().Translate({0.1f, 0, 0}, true);
      rt.StepFrames(1);
    }
    for (int i = 0; i < 60; ++i) {
      mover.Node().Translate({-0.1f, 0, 0}, true);
      rt.StepFrames(1);
    }
  }
  // Two passes, each there and back, make four crossings, and each crossing is one enter and one
  // leave on either side.
  EXPECT_EQ(Count(log, "zone:enter:player"), 4);
  EXPECT_EQ(Count(log, "zone:leave:player"), 4);
  EXPECT_EQ(Count(log, "player:enter:zone"), 4);
  EXPECT_EQ(Count(log, "player:leave:zone"), 4);
  EXPECT_EQ(Count(log, "nose:enter:cone"), 4);
  EXPECT_EQ(Count(log, "player:enter:cone"), 4);
  EXPECT_EQ(Count(log, "cone:enter:nose"), 4);
  EXPECT_EQ(Count(log, "cone:leave:nose"), 4);
  // Enter and leave alternate.
  std::vector<std::string> zoneLog;
  for (auto& l : log)
    if (l.rfind("zone:", 0) == 0) zoneLog.push_back(l);
  // Counts alone would also accept two enters in a row; even places must be enters and odd ones
  // leaves, beginning with an enter.
  for (std::size_t i = 0; i < zoneLog.size(); ++i)
    EXPECT_EQ(zoneLog[i], i % 2 ? "zone:leave:player" : "zone:enter:player");
}

TEST_F(PhysicsTest, RestingInsideATriggerDoesNotRepeatTheEnter) {
  Ground();
  auto& zone = rt.CreateObject("zone");
  zone.Node().SetPosition({0, 1, 0});
  zone.AddComponent<BoxCollider>().SetSize({4, 2, 4});
  zone.FindComponent<BoxCollider>()->SetTrigger(true);
  Listen(zone);
  auto& ball = Ball("ball", {0, 3, 0});
  // The zone spans y = 0 to 2 and the ball comes to rest at 0.5, inside it. Falling asleep there
  // must count neither as leaving nor, later, as entering again.
  rt.StepFrames(900);  // falls in, comes to rest, sleeps
  EXPECT_TRUE(ball.FindComponent<RigidBody>()->IsSleeping());
  EXPECT_EQ(Count(log, "zone:enter:ball"), 1);
  EXPECT_EQ(Count(log, "zone:leave:ball"), 0);
}

TEST_F(PhysicsTest, DisablingOrDestroyingAColliderInsideATriggerDeliversTheLeave) {
  // Both rounds share the fixture's runtime, so the log is cleared at the start and the zone
  // destroyed at the end; a zone left over would answer the second visitor too.
  for (int destroy = 0; destroy < 2; ++destroy) {
    log.clear();
    auto& zone = rt.CreateObject("zone");
    zone.AddComponent<SphereCollider>().SetRadius(2.f);
    zone.FindComponent<SphereCollider>()->SetTrigger(true);
    Listen(zone);
    auto& visitor = rt.CreateObject("visitor");
    visitor.AddComponent<SphereCollider>();
    visitor.AddComponent<RigidBody>().SetKinematic(true);
    Listen(visitor);
    rt.StepFrames(2);
    ASSERT_EQ(Count(log, "zone:enter:visitor"), 1);
    if (destroy)
      DestroyImmediate(visitor);
    else
      visitor.FindComponent<SphereCollider>()->SetEnabled(false);
    // No step runs between the removal and this check: the leave must be delivered from within the
    // removal itself.
    EXPECT_EQ(Count(log, "zone:leave:visitor"), 1);
    if (!destroy) {
      // Asked only of the disabled visitor, whose object and recorder live on; a destroyed one is
      // not required to hear its own leave.
      EXPECT_EQ(Count(log, "visitor:leave:zone"), 1);
    }
    rt.StepFrames(5);
    // Still one: the following steps must not find the ended pair a second time.
    EXPECT_EQ(Count(log, "zone:leave:visitor"), 1);
    if (!destroy) {
      visitor.FindComponent<SphereCollider>()->SetEnabled(true);  // back in: a fresh enter
      rt.StepFrames(2);
      EXPECT_EQ(Count(log, "zone:enter:visitor"), 2);
      DestroyImmediate(visitor);
    }
    DestroyImmediate(zone);
  }
}

// A food item eaten on contact: the trigger's own handler destroys the visitor (at the end of
// the frame) and adds a body to a prop; the world copes and the leave still comes.
TEST_F(PhysicsTest, CallbacksMayDestroyAndAddThingsWhileContactsAreDelivered) {
  auto& zone = rt.CreateObject("zone");
  zone.AddComponent<SphereCollider>().SetRadius(2.f);
  zone.FindComponent<SphereCollider>()->SetTrigger(true);
  auto& rec = Listen(zone);
  auto& prop = rt.CreateObject("prop");
  prop.Node().SetPosition({5, 0, 0});
  prop.AddComponent<BoxCollider>();
  // Changes the world in the middle of delivery in two ways. Destroy() acts later, so the visitor
  // stays valid for the rest of this round, while the new body takes over the prop's collider at
  // once. The check keeps a second call from adding another body.
  rec.onEnter = [&](Collider& other) {
    Destroy(other.Owner());
    if (!prop.FindComponent<RigidBody>()) prop.AddComponent<RigidBody>().SetUseGravity(false);
  };
  auto& visitor = rt.CreateObject("visitor");
  visitor.AddComponent<SphereCollider>();
  visitor.AddComponent<RigidBody>().SetKinematic(true);
  rt.StepFrames(3);
  EXPECT_EQ(Count(log, "zone:enter:visitor"), 1);
  EXPECT_EQ(Count(log, "zone:leave:visitor"), 1);
  ASSERT_NE(prop.FindComponent<RigidBody>(), nullptr);
  EXPECT_EQ(prop.FindComponent<Collider>()->AttachedRigidBody(), prop.FindComponent<RigidBody>());
  rt.StepFrames(3);
  // Only the zone has a recorder, so the enter and the leave are all there may be, with no repeats
  // after the visitor is gone.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(PhysicsTest, ObjectDeactivatedByAnEarlierContactGetsNoFurtherContacts) {
  auto& zone = rt.CreateObject("zone");
  zone.AddComponent<SphereCollider>().SetRadius(3.f);
  zone.FindComponent<SphereCollider>()->SetTrigger(true);
  auto& rec = Listen(zone);
  std::vector<SceneObject*> visitors;
  for (const char* n : {"a", "b", "c"}) {
    auto& v = rt.CreateObject(n);
    // Outside the zone's radius of 3. The three lie on top of one another, which is harmless
    // because kinematic solids do not meet each other.
    v.Node().SetPosition({10, 0, 0});
    v.AddComponent<SphereCollider>().SetRadius(0.3f);
    v.AddComponent<RigidBody>().SetKinematic(true);
    Listen(v);
    visitors.push_back(&v);
  }
  // Whoever comes first sends the others away.
  rec.onEnter = [&](Collider& first) {
    // By now the others' contacts with the zone belong to the same step and may be waiting;
    // switching the objects off must cancel those deliveries.
    for (auto* v : visitors)
      if (v != &first.Owner()) v->SetActive(false);
  };
  rt.StepFrames(1);
  // All moved before the next step, so that their enters fall together; one by one, the first
  // would have sent the others off before they ever touched the zone.
  for (auto* v : visitors) v->Node().SetPosition({0, 0, 0});
  rt.StepFrames(3);
  int enters = 0;
  for (auto& l : log) enters += l.find(":enter:") != std::string::npos;
  // Which visitor comes first is left open; only the number is fixed.
  EXPECT_EQ(Count(log, "zone:enter:a") + Count(log, "zone:enter:b") + Count(log, "zone:enter:c"), 1);
  EXPECT_EQ(enters, 2);  // the zone and the first visitor, nobody else
  for (auto& l : log) EXPECT_EQ(l.find(":leave:"), std::string::npos) << l;  // nothing left that had not entered
}

TEST_F(PhysicsTest, CollisionEnterOnceWithContactsAndRelativeVelocity) {
  auto& g = Ground();
  Listen(g);
  auto& ball = Ball("ball", {0, 2, 0});
  auto& rec = Listen(ball);
  rt.StepFrames(300);
  // One hit through 300 frames of falling, settling and lying there: contact that goes on must not
  // be told again.
  EXPECT_EQ(Count(log, "ball:hit:ground"), 1);
  EXPECT_EQ(Count(log, "ground:hit:ball"), 1);
  ASSERT_EQ(rec.collisions.size(), 1u);
  const Collision& c = rec.collisions[0];
  EXPECT_GE(c.contactCount, 1);
  EXPECT_EQ(static_cast<int>(c.contacts.size()), c.contactCount);
  // The centre falls from 2 to 0.5, so the speed at impact is sqrt(2 x 9.81 x 1.5), about 5.4 m/s.
  // The wide tolerance allows for fixed steps, which do not land exactly on the surface.
  EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.5f);  // ground minus falling ball: upwards
  EXPECT_FALSE(c.rigidBody);                                             // the ground is static
  EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 0.05f);                       // pointing at the ball
  EXPECT_EQ(c.thisCollider.Get(), ball.FindComponent<Collider>());
}

// Solids that physics does not move (static, kinematic) never meet each other; a kinematic
// body still meets dynamic ones and triggers, and one made dynamic lands on the ground.
TEST_F(PhysicsTest, KinematicSolidsMeetNeitherStaticNorKinematicSolidsButStillMeetTheRest) {
  Listen(MeshGround());
  auto kinematicBox = [&](const char* name, glm::vec3 at) -> SceneObject& {
    auto& o = rt.CreateObject(name);
    o.Node().SetPosition(at);
    o.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    o.AddComponent<RigidBody>().SetKinematic(true);
    Listen(o);
    return o;
  };
  // A box of height 1 at 0.4 reaches 0.1 below the floor, so an overlap exists from the start and
  // only the rule on unmoved solids keeps it quiet.
  auto& walker = kinematicBox("walker", {0, 0.4f, 0});  // sunk into the floor
  kinematicBox("other", {0.5f, 0.4f, 0});               // and into the walker
  auto& zone = rt.CreateObject("zone");
  zone.Node().SetPosition({0, 0.5f, 0});
  zone.AddComponent<BoxCollider>().SetTrigger(true);
  Listen(zone);
  auto& ball = Ball("ball", {0, 3, 0}, 0.3f);
  Listen(ball);
  rt.StepFrames(120);
  EXPECT_EQ(Count(log, "walker:hit:ground"), 0);
  EXPECT_EQ(Count(log, "walker:hit:other"), 0);
  EXPECT_EQ(Count(log, "zone:enter:walker"), 1) << "triggers still see kinematic bodies";
  EXPECT_EQ(Count(log, "ball:hit:walker"), 1) << "dynamic bodies still land on them";
  // The walker's top is at 0.9, so a ball that fell through it to the floor would be at 0.3.
  EXPECT_GT(ball.Node().Position().y, 0.8f);

  walker.FindComponent<RigidBody>()->SetKinematic(false);
  // Made dynamic first, then moved into free space: released while still sunk into floor and
  // neighbour, it would be pushed out instead of falling cleanly. The earlier count was 0, so the
  // one hit below belongs to this landing.
  walker.Node().SetPosition({5, 2, 0});
  rt.StepFrames(120);
  EXPECT_EQ(Count(log, "walker:hit:ground"), 1);
  EXPECT_NEAR(walker.Node().Position().y, 0.5f, 0.1f) << "a body made dynamic rests on the floor";
}

TEST_F(PhysicsTest, CollisionMatrixKeepsLayersApart) {
  Ground("Ground");
  auto& ghost = Ball("ghost", {0, 1, 0});
  // The layer changes after collider and body are already in the world, so the matrix must follow
  // the new layer and not the one they were added with.
  ghost.SetLayer(std::string_view("Ghost"));
  Listen(ghost);
  auto& w = PhysicsWorld::Get();
  const int g = Layers::NameToLayer("Ghost"), gr = Layers::NameToLayer("Ground");
  w.SetLayersCollide(g, gr, false);
  // Set as (ghost, ground) and read as (ground, ghost): the order of the two layers must not
  // matter.
  EXPECT_FALSE(w.LayersCollide(gr, g));
  rt.StepFrames(60);
  EXPECT_LT(ghost.Node().Position().y, -1.f);  // fell through
  EXPECT_TRUE(log.empty());
  w.SetLayersCollide(g, gr, true);
  // A fresh ball on the same layer, because the ghost is already below the slab and could not land
  // on it any more.
  auto& ball = Ball("ball", {5, 1, 0});
  ball.SetLayer(std::string_view("Ghost"));
  rt.StepFrames(60);
  EXPECT_NEAR(ball.Node().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, BodyAddedToAPropAndRemovedLater) {
  Ground();
  auto& prop = rt.CreateObject("prop");
  prop.Node().SetPosition({0, 3, 0});
  auto& col = prop.AddComponent<BoxCollider>();
  rt.StepFrames(30);
  // Compared exactly: a collider without a body is not moved by physics.
  EXPECT_EQ(prop.Node().Position().y, 3.f);  // static until hit
  EXPECT_EQ(col.AttachedRigidBody(), nullptr);
  auto& rb = prop.AddComponent<RigidBody>();
  rb.SetMass(50);
  rb.AddForce({200, 0, 0}, ForceMode::Impulse);
  // Holds without a step: adding the body takes over the collider already on the object.
  EXPECT_EQ(col.AttachedRigidBody(), &rb);
  rt.StepFrames(60);
  const glm::vec3 resting = prop.Node().Position();
  EXPECT_LT(resting.y, 1.f);
  // The impulse gives 200 / 50 = 4 m/s sideways, and the fall takes about 0.7 s, so the prop
  // travels well over a metre before friction stops it.
  EXPECT_GT(resting.x, 1.f);
  DestroyImmediate(rb);
  // Removing the body hands the collider back to the world as a static one at once, at the place
  // where the prop lay.
  EXPECT_EQ(col.AttachedRigidBody(), nullptr);
  rt.StepFrames(30);
  EXPECT_EQ(prop.Node().Position(), resting);  // stays where it lies
  auto hit = PhysicsWorld::Get().Raycast(resting + glm::vec3(0, 5, 0), {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &col);
  EXPECT_EQ(hit->rigidBody, nullptr);
}

TEST_F(PhysicsTest, PointJointHoldsABalloonOnItsString) {
  auto& balloon = Ball("balloon", {0, 1, 0}, 0.3f);
  auto& rb = *balloon.FindComponent<RigidBody>();
  auto& j = balloon.AddComponent<PointJoint>();
  // Given in the balloon's own space: (0, 1, 0) + (0, 2, 0) is the fixed world point. No connected
  // body is set, so the joint holds to the world.
  j.SetAnchor({0, 2, 0});  // the string's end, 2 m above
  rb.SetVelocity({3, 0, 0});
  rb.SetDrag(0.3f);
  // Swings about the world point (0, 3, 0), always at the string's length.
  float worst = 0, swing = 0;
  for (int i = 0; i < 300; ++i) {
    rt.StepFrames(1);
    // How far the distance to the point strays from 2 m, checked each frame, so a short stretch in
    // mid-swing counts as well.
    worst = std::max(worst, std::fabs(glm::distance(balloon.Node().Position(), glm::vec3(0, 3, 0)) - 2.f));
    swing = std::max(swing, balloon.Node().Position().x);
  }
  EXPECT_LT(worst, 0.05f);
  // At 3 m/s the balloon can rise 9 / (2 x 9.81) = 0.46 m, which on a 2 m string is about 1.27 m
  // sideways; drag takes some of that, hence 0.8.
  EXPECT_GT(swing, 0.8f);
  EXPECT_LT(balloon.Node().Position().y, 1.5f);  // hangs below the point
  EXPECT_TRUE(j.IsActive());
}

TEST_F(PhysicsTest, FixedJointHitchesACartToItsPuller) {
  Ground();
  auto& puller = rt.CreateObject("puller");
  puller.Node().SetPosition({0, 0.5f, 0});
  puller.AddComponent<BoxCollider>();
  auto& prb = puller.AddComponent<RigidBody>();
  prb.SetKinematic(true);
  auto& cart = rt.CreateObject("cart");
  cart.Node().SetPosition({0, 0.5f, -2});
  cart.AddComponent<BoxCollider>();
  cart.AddComponent<RigidBody>().SetMass(5);
  auto& hitch = cart.AddComponent<FixedJoint>();
  // Turned off before the connected body is set, so the anchor given by hand is used rather than
  // one worked out from the current poses.
  hitch.SetAutoConfigureConnectedAnchor(false);
  // In the puller's space this is exactly where the cart already stands, so the joint starts
  // without strain and gives no jerk.
  hitch.SetConnectedAnchor({0, 0, -2});
  hitch.SetConnectedBody(&prb);
  rt.StepFrames(2);
  for (int i = 0; i < 120; ++i) {
    puller.Node().Translate({0, 0, 0.05f}, true);
    rt.StepFrames(1);
  }
  const glm::vec3 gap = cart.Node().Position() - puller.Node().Position();
  EXPECT_NEAR(gap.z, -2.f, 0.1f);
  EXPECT_NEAR(gap.x, 0.f, 0.1f);
  // Dropping the connected body ends the joint; it comes back with a new one.
  DestroyImmediate(*puller.FindComponent<RigidBody>());
  rt.StepFrames(1);
  // The hitch itself still exists on the cart; only its constraint ends with the body it was tied
  // to.
  EXPECT_FALSE(hitch.IsActive());
}

TEST_F(PhysicsTest, HingeTurnsWithinItsLimits) {
  auto& door = rt.CreateObject("door");
  door.Node().SetPosition({0.5f, 1, 0});
  door.AddComponent<BoxCollider>().SetSize({1, 2, 0.1f});
  auto& rb = door.AddComponent<RigidBody>();
  rb.SetUseGravity(false);
  auto& hinge = door.AddComponent<HingeJoint>();
  // The left edge of the 1 m door: (0.5, 1, 0) + (-0.5, 0, 0) = (0, 1, 0), the point that must not
  // move while the door turns.
  hinge.SetAnchor({-0.5f, 0, 0});
  hinge.SetAxis({0, 1, 0});
  hinge.SetLimits(-30, 45);
  rt.StepFrames(1);
  float most = 0, least = 0;
  for (int i = 0; i < 120; ++i) {
    // A second of pushing one way, then a second the other, so that the door reaches both stops.
    rb.AddTorque({0, i < 60 ? 1.f : -1.f, 0});
    rt.StepFrames(1);
    most = std::max(most, hinge.Angle());
    least = std::min(least, hinge.Angle());
  }
  // Being near the limit proves two things at once: the door got that far, and it was stopped
  // there. Three degrees allow for some give at the stop.
  EXPECT_NEAR(most, 45.f, 3.f);
  EXPECT_NEAR(least, -30.f, 3.f);
  // The hinge's pivot stays put.
  const glm::vec3 pivot = door.Node().TransformPoint({-0.5f, 0, 0});
  EXPECT_NEAR(glm::distance(pivot, glm::vec3(0, 1, 0)), 0.f, 0.02f);
}

TEST_F(PhysicsTest, TimeScaleZeroRunsNoStep) {
  auto& ball = Ball("ball", {0, 5, 0});
  // Frames still run but no physics time passes, so even the position must be exactly unchanged.
  Time::SetTimeScale(0.f);
  rt.StepFrames(60);
  EXPECT_EQ(ball.Node().Position().y, 5.f);
  Time::SetTimeScale(1.f);
  rt.StepFrames(30);
  EXPECT_LT(ball.Node().Position().y, 5.f);
}

TEST_F(PhysicsTest, BadMeshIsRefusedWithAClearMessage) {
  LogCapture cap;
  auto& o = rt.CreateObject("broken");
  // Two vertices but an index of 2, one past the last valid index.
  o.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
  EXPECT_TRUE(cap.Contains("Mesh collider on 'broken' refused"));
  // The refused mesh must leave nothing behind that a ray could hit.
  EXPECT_FALSE(PhysicsWorld::Get().Raycast({0.2f, 1, 0.1f}, {0, -1, 0}, 5));
  rt.StepFrames(2);  // a collider without a shape is harmless
}

}  // namespace

// Where the colliders lie in memory must not decide the order of what the game hears: a
// replay in another process, or the same seed run again, plays the game the same.
TEST_F(PhysicsTest, LeavesOfOneStepAreToldInTheOrderTheCollidersCameIntoTheWorld) {
  auto& zone = rt.CreateObject("zone");
  auto& box = zone.AddComponent<BoxCollider>();
  box.SetSize({10, 10, 10});
  box.SetTrigger(true);
  Listen(zone);
  // Made in one order, brought into the world in another.
  const int comeIn[] = {5, 2, 7, 0, 3, 6, 1, 4};
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 8; ++i) {
    auto& o = rt.CreateObject("ball" + std::to_string(i));
    // From x = -3 to 2.6 in steps of 0.8: all inside the 10 m box, and with radius 0.2 none
    // touches its neighbour.
    o.Node().SetPosition({-3.f + 0.8f * static_cast<float>(i), 0, 0});
    auto& c = o.AddComponent<SphereCollider>();
    c.SetRadius(0.2f);
    // Disabled before anything is stepped, so that the order in which the colliders are switched
    // on later, not the order of creation, is their order of arrival.
    c.SetEnabled(false);
    o.AddComponent<RigidBody>().SetKinematic(true);
    Listen(o);
    balls.push_back(&o);
  }
  for (int i : comeIn) balls[static_cast<std::size_t>(i)]->FindComponent<SphereCollider>()->SetEnabled(true);
  rt.StepFrames(3);
  ASSERT_EQ(Count(log, "zone:enter:ball0"), 1);
  std::vector<std::string> want;
  // Arrival order, not creation order: ball5 first, then ball2, and so on to ball4.
  for (int i : comeIn) want.push_back("zone:leave:ball" + std::to_string(i));

  // All out in the same step.
  log.clear();
  // All nodes move before the next step, so the eight leaves fall into one step and their order is
  // the world's own choice.
  for (auto* b : balls) b->Node().SetPosition(b->Node().Position() + glm::vec3(0, 50, 0));
  rt.StepFrames(2);
  std::vector<std::string> zoneLeaves;
  for (const auto& line : log)
    if (line.starts_with("zone:leave:")) zoneLeaves.push_back(line);
  // Comparing whole lists checks order and number together: a missing or doubled leave fails as
  // well.
  EXPECT_EQ(zoneLeaves, want);

  // And the same when the zone goes: each ball hears of it in that order.
  for (auto* b : balls) b->Node().SetPosition(b->Node().Position() - glm::vec3(0, 50, 0));
  rt.StepFrames(2);
  log.clear();
  // The leaves come from within this call, with no step after it, so the order must also hold on
  // the path that removes a collider.
  zone.FindComponent<BoxCollider>()->SetEnabled(false);
  std::vector<std::string> wantBalls;
  for (int i : comeIn) wantBalls.push_back("ball" + std::to_string(i) + ":leave:zone");
  std::vector<std::string> ballLeaves;
  for (const auto& line : log)
    if (line.find(":leave:zone") != std::string::npos) ballLeaves.push_back(line);
  EXPECT_EQ(ballLeaves, wantBalls);
}
