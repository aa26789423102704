// The edges of the real game's town, headless: invisible walls keep a pushed animal in, and
// an animal that got out anyway (under the ground, past the edges) is back on the
// navigation surface a second later.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Game/World/EmptyTown.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Player/PlayerRescue.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

using namespace Thornquill::Game;

// Bounds() dereferences both lookups unchecked, so it needs a scene that has a World object
// carrying a WorldBounds component.
struct Town : town_test::EmptyTown {
  WorldBounds& Bounds() { return *Find("World")->FindComponent<WorldBounds>(); }
};

TEST(WorldEdges, InvisibleWallsStandOnTheEdgesAndStopAPushedAnimal) {
  Town t;
  // HalfSize is measured from the town's centre: x is the half extent along world x, and y is the
  // half extent along world z.
  const glm::vec2 half = t.Bounds().HalfSize();
  auto* edges = t.Find("World/Edges");
  ASSERT_NE(edges, nullptr);
  ASSERT_EQ(edges->Node().ChildCount(), 4);
  const int bounds = engine::Layers::NameToLayer(WorldLayers::kBounds);
  auto& physics = engine::PhysicsWorld::Get();
  // A wall stops the animal only if the two layers collide, so the layer pair is checked before
  // the walls themselves.
  EXPECT_TRUE(physics.LayersCollide(bounds, t.Animal().Layer()));
  for (int i = 0; i < 4; ++i) {
    auto& wall = edges->Node().Child(i)->Owner();
    EXPECT_EQ(wall.Layer(), bounds);
    EXPECT_NE(wall.FindComponent<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(wall.FindComponent<engine::render::MeshRenderer>(), nullptr) << "nobody sees them";
  }

  // Pushed hard toward each edge from a few metres inside, where nothing else stands in the way.
  const std::uint32_t obstacles = engine::Layers::Mask(WorldLayers::kBuilding, WorldLayers::kProp);
  const glm::vec3 dirs[] = {{1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, -1.f}};
  for (const glm::vec3& dir : dirs) {
    SCOPED_TRACE(testing::Message() << "toward (" << dir.x << ", " << dir.z << ")");
    // A horizontal direction at right angles to the push, used to slide along the edge: pushing
    // toward (1, 0, 0) gives (0, 0, -1).
    const glm::vec3 side(dir.z, 0.f, -dir.x);
    const float edge = std::abs(dir.x) > 0.f ? half.x : half.y;
    bool placed = false;
    // Tries up to 25 places along the edge, 10 m apart, and takes the first clear one. Without
    // this a house or a prop near the edge could stop the animal before the wall does.
    for (float along = -120.f; along <= 120.f && !placed; along += 10.f) {
      glm::vec3 start = dir * (edge - 4.f) + side * along;
      start.y = t.Bounds().GroundAt(start.x, start.z) + 0.1f;
      // The ray starts 4 m inside the edge and is 8 m long, so it also looks 4 m beyond. Its mask
      // leaves out the bounds layer, because the wall under test would otherwise rule out each
      // place.
      if (physics.Raycast(start + glm::vec3(0.f, 0.5f, 0.f), dir, 8.f, obstacles)) continue;
      t.Put(start);
      placed = true;
    }
    ASSERT_TRUE(placed) << "no clear stretch of this edge";
    auto* body = t.Animal().FindComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    float farthest = 0.f;
    // The speed is set again on each frame, since contact with the wall takes it away. The
    // vertical part is kept so that the animal still falls and rests on the ground. At 15 m/s a
    // second of pushing would cover about 15 m, far more than the 4 m to the edge.
    for (int frame = 0; frame < 60; ++frame) {
      const glm::vec3 v = body->Velocity();
      body->SetVelocity(dir * 15.f + glm::vec3(0.f, v.y, 0.f));
      t.rt.StepFrames(1);
      // The dot product gives the distance outward for either sign: at x = -50, pushed toward -x,
      // it is 50. The maximum is kept so that a brief slip through the wall counts even if the
      // animal comes back.
      farthest = std::max(farthest, glm::dot(t.Animal().Node().Position(), dir));
    }
    EXPECT_LE(farthest, edge + 0.1f) << "the animal went through the edge";
    // The lower limit keeps the test honest: an animal that never moved would stay 4 m inside and
    // pass the upper limit alone.
    EXPECT_GT(farthest, edge - 1.f) << "the animal did not reach the edge";
    if (auto* rescue = t.Find("Player")->FindComponent<PlayerRescue>()) {
      EXPECT_EQ(rescue->rescues, 0) << "it never got out";
    }
  }
}

TEST(WorldEdges, AnAnimalOutOfTheTownIsBackOnTheNavigationSurfaceASecondLater) {
  Town t;
  const glm::vec2 half = t.Bounds().HalfSize();
  struct Case {
    const char* what;
    glm::vec3 at;
  };
  // The first case is wrong in height alone, the second lies past one edge, and the third is past
  // two edges and high in the air.
  const std::vector<Case> cases = {
      {"under the ground", {10.f, -6.f, 12.f}},
      {"past an edge", {half.x + 30.f, 1.f, 20.f}},
      {"far out over a corner", {-half.x - 200.f, 30.f, half.y + 150.f}},
  };
  auto* rescuer = t.Find("Player")->FindComponent<PlayerRescue>();
  ASSERT_NE(rescuer, nullptr) << "the player comes with its rescue";
  auto& rescue = *rescuer;
  auto& nav = engine::NavMesh::Get();
  ASSERT_TRUE(nav.IsBuilt());
  // The expected running total. The same rescue component serves all the cases, so its counter
  // goes 1, 2, 3 and is not reset between them.
  int rescues = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.Put(c.at);
    t.rt.StepFrames(30);  // half a second: not yet
    EXPECT_EQ(rescue.rescues, rescues);
    // This makes 75 frames since the animal was put out, or 1.25 s at 60 frames a second, so the
    // rescue has to come after frame 30 and by frame 75.
    t.rt.StepFrames(45);
    EXPECT_EQ(rescue.rescues, ++rescues);
    const glm::vec3 at = t.Animal().Node().Position();
    EXPECT_TRUE(t.Bounds().Inside(at)) << at.x << ", " << at.z;
    EXPECT_GT(at.y, t.Bounds().GroundAt(at.x, at.z) - 0.3f);
    const auto onNav = nav.SamplePosition(at, 2.f);
    ASSERT_TRUE(onNav.has_value()) << "not near the navigation surface";
    // Compares the horizontal distance alone; the height was checked against the ground above.
    EXPECT_LT(glm::length(glm::vec2(onNav->x - at.x, onNav->z - at.z)), 0.5f);
    // It stays: standing on the ground, nothing more happens.
    t.rt.StepFrames(120);
    // Two more seconds are longer than the wait before a rescue, so a landing place that itself
    // counted as outside would raise the counter again.
    EXPECT_EQ(rescue.rescues, rescues);
    EXPECT_TRUE(t.Bounds().Inside(t.Animal().Node().Position()));
  }
}

// Beyond the walls the view goes on (fields and a belt of trees) but nothing there collides,
// and none of it reaches into the town.
TEST(WorldEdges, TheOutskirtsAreSeenOnlyAndStayOutsideTheTown) {
  Town t;
  const glm::vec2 half = t.Bounds().HalfSize();
  auto* outskirts = t.Find("World/Outskirts");
  ASSERT_NE(outskirts, nullptr);
  // Counted so that the test cannot pass on empty meshes, for which the loop over positions would
  // check nothing.
  int vertices = 0;
  for (auto* child : outskirts->Node().Children()) {
    EXPECT_EQ(child->Owner().FindComponentInChildren<engine::Collider>(true), nullptr) << child->Owner().Name();
    auto* r = child->Owner().FindComponent<engine::render::MeshRenderer>();
    ASSERT_NE(r, nullptr) << child->Owner().Name();
    ASSERT_TRUE(r->mesh);
    for (const glm::vec3& p : r->mesh->positions) {
      // Mesh positions are local to the child, while the town's half size is in world space.
      const glm::vec3 w = child->TransformPoint(p);
      ++vertices;
      // Being beyond one axis is enough, as a field past the x edge may have any z. The small
      // tolerance admits vertices lying exactly on the edge.
      ASSERT_TRUE(std::abs(w.x) >= half.x - 1e-3f || std::abs(w.z) >= half.y - 1e-3f)
          << child->Owner().Name() << " reaches into the town at (" << w.x << ", " << w.z << ")";
    }
  }
  EXPECT_GT(vertices, 1000) << "fields and trees";
  // Above the fields and the tree belt nothing stops a ray: there is nothing to bump into.
  auto& physics = engine::PhysicsWorld::Get();
  // Each ray falls from y = 30 to y = -30 with every layer in its mask, so it also finds colliders
  // that do not belong to the Outskirts object.
  for (const glm::vec3& at : {glm::vec3(half.x + 12.f, 30.f, 0.f), glm::vec3(0.f, 30.f, -half.y - 12.f),
                              glm::vec3(-half.x - 60.f, 30.f, 40.f)})
    EXPECT_FALSE(physics.Raycast(at, {0.f, -1.f, 0.f}, 60.f, 0xFFFFFFFFu).has_value());
}

}  // namespace
