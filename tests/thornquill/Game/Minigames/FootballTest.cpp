// Football in a small real world: targets put on free paths and moved along them, knocked
// away by a ball (the exact tag), counting once, the win at the goal, and the clock.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Text.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Minigames/BallToTarget.h"
#include "thornquill/Game/Minigames/Football.h"
#include "thornquill/Utils/UiBuild.h"

namespace {

using namespace Thornquill::Data::Levels;

// Counts physics steps.
class StepCounter : public engine::SceneComponent {
 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

struct Pitch : character_test::CharacterWorld {
  engine::SceneObject& setup = rt.CreateObject("Pitch");
  MinigameFootball& rules = setup.AddComponent<MinigameFootball>();
  MinigameFootballUI& ui = setup.AddComponent<MinigameFootballUI>();
  engine::SceneObject& targets = setup.CreateChild("Targets");
  MinigameTargetSpawner& spawner = targets.AddComponent<MinigameTargetSpawner>();
  std::vector<MinigamePath*> paths;
  int wins = 0, loses = 0;

  // `paths` closed routes of two points each, 4 m apart, one above the other.
  explicit Pitch(int pathCount, bool moving = true) {
    rt.RegisterPrefab("TestTarget", [](engine::SceneObject& t) {
      auto& body = t.AddComponent<engine::RigidBody>();
      body.SetKinematic(true);
      t.AddComponent<engine::BoxCollider>().SetSize({0.7f, 0.7f, 0.12f});
      t.AddComponent<MinigameTarget>();
    });
    spawner.itemTemplate = "TestTarget";
    spawner.spawnTime = 1.f;
    for (int i = 0; i < pathCount; ++i) {
      auto& po = targets.CreateChild("Path" + std::to_string(i));
      auto& path = po.AddComponent<MinigamePath>();
      path.moveTarget = moving;
      for (float x : {-2.f, 2.f}) {
        auto& point = po.CreateChild("Point");
        point.Node().SetPosition({x, 1.f + 1.f * static_cast<float>(i), 6.f});
        path.path.emplace_back(&point);
      }
      spawner.paths.emplace_back(&path);
      paths.push_back(&path);
    }
    rules.targetSpawner = &spawner;
    rules.minigameUI = &ui;
    rules.timeToFinish = 600.f;
    rules.Finished.Subscribe([this] { ++wins; });
    rules.Lose.Subscribe([this] { ++loses; });
    rt.StepFrames(1);
  }
  int Occupied() const {
    int n = 0;
    for (auto* p : paths) n += p->activePath ? 0 : 1;
    return n;
  }
  MinigameTarget* TargetOn(int path) {
    engine::SceneObject* o = paths[static_cast<std::size_t>(path)]->target.Get();
    return o ? o->FindComponent<MinigameTarget>() : nullptr;
  }
  // A dynamic ball tagged `tag`, flying at `at` from 1.5 m before it.
  engine::RigidBody& Shoot(const glm::vec3& at, const std::string& tag = "Ball") {
    auto& b = rt.CreateObject("Ball");
    b.SetTag(tag);
    b.Node().SetPosition(at - glm::vec3(0.f, 0.f, 1.5f));
    auto& body = b.AddComponent<engine::RigidBody>();
    body.SetMass(0.45f);
    body.SetUseGravity(false);
    b.AddComponent<engine::SphereCollider>().SetRadius(0.11f);
    body.SetVelocity({0.f, 0.f, 8.f});
    return body;
  }
};

TEST(Football, ThreePathsCarryAtMostThreeTargetsAndAFreedPathTakesTheNextOne) {
  Pitch t(3);
  t.rules.Init();
  EXPECT_EQ(t.Occupied(), 1) << "the first one at once, during the instructions";
  EXPECT_EQ(t.spawner.activePath.Get(), t.paths[0]);
  t.Run(1.05f);
  EXPECT_EQ(t.Occupied(), 2);
  t.Run(1.f);
  EXPECT_EQ(t.Occupied(), 3);
  EXPECT_EQ(t.spawner.activePath.Get(), t.paths[2]);
  t.Run(3.f);
  EXPECT_EQ(t.Occupied(), 3) << "no path takes two";
  EXPECT_EQ(t.spawner.spawnedObj.size(), 3u);
  EXPECT_EQ(t.rt.FindAll<MinigameTarget>().size(), 3u);
  // The middle path's target is hit: the path is free at once, and the next attempt fills it
  // (at its start) while the hit one is still about.
  MinigameTarget* hit = t.TargetOn(1);
  ASSERT_NE(hit, nullptr);
  engine::Ref<engine::SceneObject> hitObj(&hit->Owner());
  t.paths[1]->TargetHit(*hit);
  EXPECT_TRUE(t.paths[1]->activePath);
  EXPECT_EQ(t.paths[1]->currentTargetPathPointIndex, 0);
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
  t.Run(1.f);
  EXPECT_EQ(t.Occupied(), 3);
  EXPECT_EQ(t.spawner.activePath.Get(), t.paths[1]);
  MinigameTarget* fresh = t.TargetOn(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(&fresh->Owner(), hitObj.Get());
  EXPECT_TRUE(hitObj) << "the hit one goes three seconds after the hit";
  EXPECT_EQ(t.spawner.spawnedObj.size(), 4u);
  t.Run(2.1f);
  EXPECT_FALSE(hitObj);
  EXPECT_EQ(t.spawner.spawnedObj.size(), 3u);
  // Switched off: every listed target goes with it.
  t.targets.SetActive(false);
  t.rt.StepFrames(1);
  EXPECT_TRUE(t.spawner.spawnedObj.empty());
  EXPECT_TRUE(t.rt.FindAll<MinigameTarget>(true).empty());
}

TEST(Football, APathMovesItsTargetASmoothStepTowardsItsPointAndTurnsWithinHalfAMetre) {
  Pitch t(1);
  t.rules.Init();
  MinigameTarget* target = t.TargetOn(0);
  ASSERT_NE(target, nullptr);
  const glm::vec3 start = t.paths[0]->path[0]->Node().Position();
  const glm::vec3 other = t.paths[0]->path[1]->Node().Position();
  EXPECT_LT(glm::distance(target->Node().Position(), start), 1e-4f) << "made at point 0";
  // On point 0 already: it makes for point 1 at once, a fiftieth of a second over three
  // seconds of the way each step.
  auto& counter = t.rt.CreateObject("Steps").AddComponent<StepCounter>();
  t.rt.StepFrames(1);
  const int first = counter.steps;
  t.rt.StepFrames(10);
  const int steps = counter.steps - first + 1;
  ASSERT_GT(steps, 5);
  glm::vec3 expected = start;
  for (int i = 0; i < steps; ++i) expected += (other - expected) * (0.02f / 3.f);
  EXPECT_EQ(t.paths[0]->currentTargetPathPointIndex, 1);
  EXPECT_LT(glm::distance(target->Node().Position(), expected), 1e-3f);
  // It never quite arrives, but within half a metre turns back to point 0 (the route is closed).
  int turnedAt = -1;
  for (int i = 0; i < 1500 && turnedAt < 0; ++i) {
    const float before = glm::distance(target->Node().Position(), other);
    t.rt.StepFrames(1);
    if (t.paths[0]->currentTargetPathPointIndex == 0) {
      turnedAt = i;
      EXPECT_LT(before, 0.5f);
    }
  }
  ASSERT_GE(turnedAt, 0);
  EXPECT_GT(glm::distance(target->Node().Position(), other), 0.45f);
  t.Run(3.f);
  EXPECT_LT(target->Node().Position().x, other.x - 1.f) << "on its way back";
}

TEST(Football, OnlyABallTaggedExactlyBallKnocksATargetAndItCountsOnce) {
  struct Case {
    const char* tag;
    bool knocks;
  };
  const Case cases[] = {{"Ball", true}, {"BallMarker", false}, {"Player", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Pitch t(1, false);
    t.rules.Init();
    MinigameTarget* target = t.TargetOn(0);
    ASSERT_NE(target, nullptr);
    auto* body = target->FindComponent<engine::RigidBody>();
    const glm::vec3 at = target->Node().Position();
    t.Shoot(at, c.tag);
    t.Run(0.3f);
    EXPECT_EQ(t.rules.CurrentCorrectTargets(), c.knocks ? 1 : 0);
    EXPECT_EQ(target->activeTarget, !c.knocks);
    EXPECT_EQ(body->IsKinematic(), !c.knocks);
    EXPECT_EQ(t.paths[0]->activePath, c.knocks);
    if (!c.knocks) continue;
    // Knocked the way the ball flew, and falling.
    EXPECT_GT(body->Velocity().z, 3.f);
    t.Run(0.3f);
    EXPECT_LT(target->Node().Position().y, at.y);
    // A second ball at the falling target counts nothing.
    t.Shoot(target->Node().Position());
    t.Run(0.3f);
    EXPECT_EQ(t.rules.CurrentCorrectTargets(), 1);
    // The fallen target goes four seconds after the hit at the latest.
    engine::Ref<engine::SceneObject> obj(&target->Owner());
    t.Run(3.5f);
    EXPECT_FALSE(obj);
  }
}

TEST(Football, TheFiftiethHitWinsAtOnce) {
  Pitch t(1, false);
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  t.ui.correctTargetsText = &Thornquill::Utils::MakeText(canvas, "Hits", {}, "");
  t.ui.wrongTargetsText = &Thornquill::Utils::MakeText(canvas, "Lives", {}, "");
  ASSERT_EQ(t.rules.needCorrectTargets, 50);
  t.rules.Init();
  EXPECT_EQ(t.ui.correctTargetsText->GetText(), "0/50");
  EXPECT_EQ(t.ui.wrongTargetsText->GetText(), "3/3");
  int changes = 0;
  t.rules.CurrentTargetsChanged.Subscribe([&] { ++changes; });
  for (int hit = 1; hit <= 50; ++hit) {
    // Each hit frees the path; the next spawn attempt puts a new target on it.
    MinigameTarget* target = t.TargetOn(0);
    ASSERT_NE(target, nullptr) << hit;
    ASSERT_FALSE(t.paths[0]->activePath);
    t.paths[0]->TargetHit(*target);
    EXPECT_EQ(t.wins, hit == 50 ? 1 : 0) << hit;
    if (hit == 50) break;
    ASSERT_NE(t.spawner.SpawnTarget(), nullptr);
  }
  EXPECT_EQ(t.rules.CurrentCorrectTargets(), 50);
  EXPECT_EQ(changes, 50);
  EXPECT_EQ(t.ui.correctTargetsText->GetText(), "50/50");
  EXPECT_EQ(t.loses, 0);
}

TEST(Football, TheClockLosesWhenItRunsOut) {
  Pitch t(1);
  auto& canvas = Thornquill::Utils::MakeCanvas(*t.rt.Scenes().Active(), "Overlay");
  t.ui.timer = &Thornquill::Utils::MakeText(canvas, "Time", {}, "");
  t.rules.timeToFinish = 65.f;
  t.rules.Init();
  EXPECT_EQ(t.ui.timer->GetText(), "1:05");
  t.rules.StartMiniGame();
  t.Run(64.5f);
  EXPECT_EQ(t.loses, 0);
  EXPECT_EQ(t.ui.timer->GetText(), "0:01");
  t.Run(1.f);
  EXPECT_EQ(t.loses, 1);
  EXPECT_EQ(t.ui.timer->GetText(), "0:00");
  EXPECT_EQ(t.wins, 0);
}

TEST(Football, ThePlainerSwipeThrowsOnEverySwipeThatStartsOnItsBall) {
  Pitch t(1);
  auto& camObj = t.rt.CreateObject("Camera");
  camObj.Node().SetPosition({0.f, 1.f, -4.f});
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  auto& ball = t.rt.CreateObject("Ball");
  ball.Node().SetPosition({0.f, 1.f, 0.f});
  auto& body = ball.AddComponent<engine::RigidBody>();
  body.SetMass(0.5f);
  body.SetKinematic(true);
  body.SetUseGravity(false);
  ball.AddComponent<engine::SphereCollider>().SetRadius(0.15f);
  auto& swipe = ball.AddComponent<SwipeFootball>();
  swipe.ForceMultiplier = 0.5f;
  swipe.Init(&cam);
  t.rt.StepFrames(1);
  auto& in = engine::input::Input::Get();
  const auto drag = [&](glm::vec2 from) {
    in.MouseMoved(from);
    in.MouseButtonDown(0, from);
    in.MouseMoved(from + glm::vec2(0.f, -200.f));
    in.MouseButtonUp(0, from + glm::vec2(0.f, -200.f));
    t.rt.StepFrames(2);
  };
  const glm::vec2 screen = in.ScreenSize();
  const auto onBall = [&] {
    const glm::vec3 v = cam.WorldToViewport(ball.Node().Position(), screen.x / screen.y);
    return glm::vec2(v.x * screen.x, v.y * screen.y);
  };
  drag(onBall() + glm::vec2(120.f, 0.f));
  EXPECT_TRUE(body.IsKinematic()) << "beside it: nothing";
  drag(onBall());
  ASSERT_FALSE(body.IsKinematic());
  const glm::vec3 once = body.Velocity();
  EXPECT_GT(once.z, 0.5f);
  // One multiplier for every axis: straight up gives as much up as forward (less what gravity,
  // now on, took over the two frames since).
  EXPECT_LT(once.y, once.z);
  EXPECT_GT(once.y, once.z - 0.5f);
  drag(onBall());
  EXPECT_NEAR(body.Velocity().z, 2.f * once.z, 0.05f) << "no single-throw guard";
}

}  // namespace
