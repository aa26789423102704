// A knocked prop in a real Bullet world: it keeps its body until five seconds after its last
// hit and until it has come down, so it never stays hanging in the air.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Items/Destructible.h"

namespace {

using Thornquill::Game::Destructible;

struct PropWorld {
  engine::Runtime rt;
  engine::PhysicsWorld& physics = rt.Service<engine::PhysicsWorld>();
  engine::SceneObject* bin = nullptr;
  Destructible* prop = nullptr;
  float now = 0.f;

  PropWorld() {
    engine::Time::SetTimeScale(1.f);
    auto& ground = rt.CreateObject("Ground");
    ground.Node().SetPosition({0.f, -2.f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({80.f, 4.f, 80.f});
    bin = &rt.CreateObject("Bin");
    auto& box = bin->AddComponent<engine::BoxCollider>();
    box.SetSize({0.5f, 1.f, 0.5f});
    box.SetCenter({0.f, 0.5f, 0.f});
    prop = &bin->AddComponent<Destructible>();
    rt.StepFrames(2);
  }
  // Runs the frames up to `t` seconds after the first hit.
  void RunTo(float t) {
    while (now + 1e-4f < t) {
      rt.StepFrames(1);
      now += rt.FixedFrameTime();
    }
  }
  // A blow from straight below: the prop goes straight up and comes down where it stood.
  void HitFromBelow(float force) { prop->Interract(bin->Node().Position() - glm::vec3(0.f, 1.f, 0.f), force); }
  engine::RigidBody* Body() { return bin->FindComponent<engine::RigidBody>(); }
  float Height() { return bin->Node().Position().y; }
};

// The props as the town builds them play no effect, so their first hit starts no reset: the
// resets come with the later hits.
TEST(KnockedProp, OnlyTheLastHitsResetTakesTheBodyAndNeverInTheAir) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> hits;  // when (s after the first) and how hard
  };
  const float hit = Destructible::kHitForce;
  const std::vector<Case> cases = {
      // Up again 0.4 s before the second hit's reset: still flying when that reset comes.
      {"bitten again just before an earlier reset", {{0.f, hit}, {2.f, hit}, {6.6f, hit}}},
      // Thrown so high that it is still on its way down when its own reset comes.
      {"still falling at its reset", {{0.f, hit}, {2.f, 1500.f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropWorld w;
    for (const auto& [at, force] : c.hits) {
      w.RunTo(at);
      w.HitFromBelow(force);
    }
    const float firstReset = c.hits[1].first + Destructible::kResetDelay;
    const float lastHit = c.hits.back().first;
    w.RunTo(firstReset + 0.05f);
    ASSERT_GT(w.Height(), 1.f) << "the case does not have the prop in the air at the first reset";
    EXPECT_NE(w.Body(), nullptr) << "a flying prop keeps its body";
    // Landed, and not yet five seconds after the last hit: the body is still there.
    if (lastHit + Destructible::kResetDelay > firstReset + 2.f) {
      w.RunTo(lastHit + Destructible::kResetDelay - 1.f);
      EXPECT_LT(w.Height(), 0.6f);
      EXPECT_NE(w.Body(), nullptr) << "an earlier hit's reset took the body of the last one";
    }
    // Well after everything: down on the ground, settled, without a body.
    w.RunTo(lastHit + Destructible::kResetDelay + 5.f);
    EXPECT_EQ(w.Body(), nullptr) << "the prop settled long ago";
    EXPECT_LT(w.Height(), 0.6f) << "the prop was frozen in the air";
    EXPECT_GT(w.Height(), -0.1f);
    EXPECT_TRUE(w.prop->destroyed);
  }
}

}  // namespace
