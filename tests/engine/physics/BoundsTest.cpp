// What the world finds where: statics and sleeping bodies that game code moves are found at
// their new place (the step refreshes the bounds only of what moves by physics), and a
// walker that moves a little every step still meets what it walks into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

struct Recorder : SceneComponent {
  std::vector<std::string>* log = nullptr;
  std::function<void(bool, Collider&)> onContact;
  void OnTriggerEnter(Collider& other) override {
    log->push_back(Owner().Name() + ":enter:" + other.Owner().Name());
    if (onContact) onContact(true, other);
  }
  void OnTriggerLeave(Collider& other) override {
    log->push_back(Owner().Name() + ":leave:" + other.Owner().Name());
    if (onContact) onContact(false, other);
  }
};

int Count(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

class BoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Layers::Reset();
    Time::SetTimeScale(1.f);
  }
  bool HitsAt(const glm::vec3& xz, const SceneObject& o) {
    auto hit = PhysicsWorld::Get().Raycast({xz.x, 20, xz.z}, {0, -1, 0}, 40);
    return hit && &hit->collider->Owner() == &o;
  }
  bool OverlapsAt(const glm::vec3& p, const SceneObject& o) {
    for (Collider* c : PhysicsWorld::Get().OverlapSphere(p, 0.2f))
      if (&c->Owner() == &o) return true;
    return false;
  }
  // Frames until the world has stepped once more (a frame does not always hold a step).
  static void PhysicsStep(Runtime& r) {
    const auto n = r.PhysicsStepCount();
    ASSERT_TRUE(r.StepUntil([&] { return r.PhysicsStepCount() > n; }, 10));
  }
  void PhysicsStep() { PhysicsStep(rt); }
  Runtime rt;
  std::vector<std::string> log;
};

// A static collider moved by game code, in the ways game code moves one: its own node, a
// parent's node, a turn about a far-off pivot. A ray, an overlap and a falling ball find it
// at its new place and no longer at its old one.
TEST_F(BoundsTest, MovedStaticsAreFoundAtTheirNewPlace) {
  struct Case {
    const char* name;
    std::function<SceneObject&(Runtime&)> make;  // returns the object whose node is moved
    std::function<void(SceneObject&)> move;      // moves the box from x = 0 to x = 10
  };
  const Case cases[] = {
      {"own node",
       [](Runtime& r) -> SceneObject& {
         auto& o = r.CreateObject("box");
         o.AddComponent<BoxCollider>().SetSize({2, 2, 2});
         return o;
       },
       [](SceneObject& o) {
         o.Node().SetPosition({10, 0, 0});
       }},
      {"parent node",
       [](Runtime& r) -> SceneObject& {
         auto& parent = r.CreateObject("holder");
         auto& o = parent.CreateChild("box");
         o.AddComponent<BoxCollider>().SetSize({2, 2, 2});
         return parent;
       },
       [](SceneObject& o) {
         o.Node().SetPosition({10, 0, 0});
       }},
      {"turned about a pivot",
       [](Runtime& r) -> SceneObject& {
         auto& pivot = r.CreateObject("pivot");
         pivot.Node().SetPosition({5, 0, 0});
         auto& o = pivot.CreateChild("box");
         o.Node().SetLocalPosition({-5, 0, 0});
         o.AddComponent<BoxCollider>().SetSize({2, 2, 2});
         return pivot;
       },
       [](SceneObject& o) {
         o.Node().SetRotation(SceneNode::FromEuler({0, 180, 0}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    SceneObject& moved = c.make(local);
    const SceneObject& box = moved.Name() == "box" ? moved : moved.Node().Child(0)->Owner();
    local.StepFrames(5);
    ASSERT_TRUE(HitsAt({0, 0, 0}, box));
    c.move(moved);
    PhysicsStep(local);
    EXPECT_TRUE(HitsAt({10, 0, 0}, box));
    EXPECT_FALSE(HitsAt({0, 0, 0}, box));
    EXPECT_TRUE(OverlapsAt({10, 1, 0}, box));
    EXPECT_FALSE(OverlapsAt({0, 1, 0}, box));
    // A ball dropped on the new place lands on the box's top (y = 1).
    auto& ball = local.CreateObject("ball");
    ball.Node().SetPosition({10, 3, 0});
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    ball.AddComponent<RigidBody>();
    local.StepFrames(120);
    EXPECT_NEAR(ball.Node().Position().y, 1.5f, 0.05f);
  }
}

// A body asleep on the ground whose child collider game code moves (a part of the body's
// compound): the body is still found where the part is now.
TEST_F(BoundsTest, APartMovedOnASleepingBodyIsFoundAtItsNewPlace) {
  auto& ground = rt.CreateObject("ground");
  ground.Node().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().SetSize({40, 1, 40});
  auto& cart = rt.CreateObject("cart");
  cart.Node().SetPosition({0, 0.5f, 0});
  cart.AddComponent<BoxCollider>().SetSize({1, 1, 1});
  auto& flag = cart.CreateChild("flag");
  flag.Node().SetLocalPosition({0, 2, 0});
  flag.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
  auto& body = cart.AddComponent<RigidBody>();
  body.SetConstraints(BodyConstraints::FreezeRotation);
  ASSERT_TRUE(rt.StepUntil([&] { return body.IsSleeping(); }, 900));
  flag.Node().SetLocalPosition({6, 0, 0});
  PhysicsStep();
  ASSERT_TRUE(body.IsSleeping());
  const glm::vec3 at = flag.Node().Position();
  auto hit = PhysicsWorld::Get().Raycast({at.x, 10, at.z}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->Owner(), &flag);
  EXPECT_NEAR(hit->point.y, at.y + 0.25f, 1e-3f);
  EXPECT_TRUE(OverlapsAt(at, flag));
}

// A kinematic walker, as the town's people and animals move: a few centimetres a step,
// with a trigger riding on it. Its own solid meets a static trigger zone and its riding
// trigger a static solid post, each at the step where they first touch, and again each
// time it wavers back and forth across the edge by less than a step's worth of bounds.
TEST_F(BoundsTest, AWalkerMovingALittleEachStepMeetsWhatItTouches) {
  auto& zone = rt.CreateObject("zone");
  zone.Node().SetPosition({3, 0, 0});
  zone.AddComponent<BoxCollider>().SetSize({2, 2, 2});  // its face toward the walker at x = 2
  zone.FindComponent<BoxCollider>()->SetTrigger(true);
  auto& post = rt.CreateObject("post");
  post.Node().SetPosition({3, 0, 4});
  post.AddComponent<BoxCollider>().SetSize({2, 2, 2});
  auto& walker = rt.CreateObject("walker");
  constexpr float kRadius = 0.3f;
  walker.AddComponent<SphereCollider>().SetRadius(kRadius);
  walker.AddComponent<RigidBody>().SetKinematic(true);
  auto& reach = walker.CreateChild("reach");
  reach.Node().SetLocalPosition({0, 0, 4});
  reach.AddComponent<SphereCollider>().SetRadius(kRadius);
  reach.FindComponent<SphereCollider>()->SetTrigger(true);
  std::vector<float> enterGaps, leaveGaps;  // the walker's gap to the face when it heard
  for (SceneObject* o : {&walker, &reach}) {
    auto& r = o->AddComponent<Recorder>();
    r.log = &log;
    r.onContact = [&, o](bool enter, Collider& other) {
      if (o != &walker || &other.Owner() != &zone) return;
      const float gap = 2.f - (walker.Node().Position().x + kRadius);
      (enter ? enterGaps : leaveGaps).push_back(gap);
    };
  }
  constexpr float kStep = 0.03f;
  walker.Node().SetPosition({0, 0, 0});
  rt.StepFrames(2);
  // Up to the face and a little past, a step at a time.
  while (walker.Node().Position().x + kRadius < 2.f + 4 * kStep) {
    walker.Node().Translate({kStep, 0, 0}, true);
    PhysicsStep();
  }
  ASSERT_EQ(Count(log, "walker:enter:zone"), 1);
  ASSERT_EQ(Count(log, "reach:enter:post"), 1);
  // It is heard at the first step that touches: then the gap is within one step of zero.
  EXPECT_LE(enterGaps[0], 0.f + 1e-4f);
  EXPECT_GT(enterGaps[0], -kStep - 1e-4f);
  // Now waver across the edge: 4 cm out, 4 cm in, three times.
  for (int i = 0; i < 3; ++i) {
    walker.Node().SetPosition({2.f - kRadius - 0.04f, 0, 0});
    PhysicsStep();
    walker.Node().SetPosition({2.f - kRadius + 0.04f, 0, 0});
    PhysicsStep();
  }
  EXPECT_EQ(Count(log, "walker:enter:zone"), 4);
  EXPECT_EQ(Count(log, "walker:leave:zone"), 3);
  EXPECT_EQ(Count(log, "reach:enter:post"), 4);
  EXPECT_EQ(Count(log, "reach:leave:post"), 3);
  for (float g : leaveGaps) EXPECT_NEAR(g, 0.04f, 1e-4f);
  for (std::size_t i = 1; i < enterGaps.size(); ++i) EXPECT_NEAR(enterGaps[i], -0.04f, 1e-4f);
}

}  // namespace
