// Sphere casts on a real Bullet world: where a moving ball first touches, on which layers.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

class SphereCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Layers::Reset();
    // A triangle-mesh floor at y = 0, a 1 m box on "Props" at x = 5 (faces at 4.5 and 5.5),
    // a thin pole on "Poles" at x = 10, z = 0.2 and a trigger ball of 0.5 m at x = 2.
    auto& floor = rt.CreateObject("floor");
    floor.SetLayer(std::string_view("Ground"));
    floor.AddComponent<MeshCollider>().SetMesh({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}},
                                               {0, 2, 1, 1, 2, 3});
    auto& box = rt.CreateObject("box");
    box.SetLayer(std::string_view("Props"));
    box.Node().SetPosition({5, 1, 0});
    box.AddComponent<BoxCollider>();
    box.AddComponent<RigidBody>().SetKinematic(true);
    auto& pole = rt.CreateObject("pole");
    pole.SetLayer(std::string_view("Poles"));
    pole.Node().SetPosition({10, 1, 0.2f});
    pole.AddComponent<BoxCollider>().SetSize({0.05f, 2, 0.05f});
    auto& zone = rt.CreateObject("zone");
    zone.Node().SetPosition({2, 1, 0});
    zone.AddComponent<SphereCollider>().SetTrigger(true);
    rt.StepFrames(1);
  }
  Runtime rt;
};

TEST_F(SphereCastTest, StopsWhereTheBallFirstTouches) {
  const std::uint32_t props = Layers::Mask("Props"), poles = Layers::Mask("Poles"), ground = Layers::Mask("Ground");
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    float radius, maxDistance;
    std::uint32_t mask;
    QueryTriggers triggers;
    const char* expect;  // nullptr: no hit
    float distance;      // of the centre when it touches
  } cases[] = {
      {"the box face at 4.5, less the radius",
       {0, 1, 0},
       {1, 0, 0},
       0.3f,
       20,
       Layers::kAll,
       QueryTriggers::Ignore,
       "box",
       4.2f},
      {"a direction of any length", {0, 1, 0}, {3, 0, 0}, 0.3f, 20, props, QueryTriggers::Ignore, "box", 4.2f},
      {"triggers only when asked", {0, 1, 0}, {1, 0, 0}, 0.3f, 20, Layers::kAll, QueryTriggers::Collide, "zone", 1.2f},
      {"too short to reach it", {0, 1, 0}, {1, 0, 0}, 0.3f, 4.f, Layers::kAll, QueryTriggers::Ignore, nullptr, 0},
      {"its layer left out", {0, 1, 0}, {1, 0, 0}, 0.3f, 20, ~props & ~ground, QueryTriggers::Ignore, "pole", 0.f},
      {"the floor below", {0, 3, 0}, {0, -1, 0}, 0.5f, 10, ground, QueryTriggers::Ignore, "floor", 2.5f},
      // The pole stands 0.2 m beside the line of the cast: a ray misses it, the ball does not.
      {"a pole beside the line", {7, 1, 0}, {1, 0, 0}, 0.3f, 10, poles, QueryTriggers::Ignore, "pole", 0.f},
      {"a thinner ball passes it", {7, 1, 0}, {1, 0, 0}, 0.1f, 10, poles, QueryTriggers::Ignore, nullptr, 0},
  };
  auto& world = PhysicsWorld::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world.SphereCast(c.origin, c.radius, c.direction, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(hit.has_value(), c.expect != nullptr);
    if (!hit) continue;
    EXPECT_EQ(hit->collider->Owner().Name(), c.expect);
    EXPECT_EQ(hit->layer, hit->collider->Owner().Layer());
    if (std::string(c.expect) == "pole") {
      // Somewhere short of the pole, with the ball's edge on it.
      const glm::vec3 centre = c.origin + glm::normalize(c.direction) * hit->distance;
      EXPECT_LT(centre.x, 10.f);
      EXPECT_NEAR(glm::length(glm::vec2(centre.x - 10.f, centre.z - 0.2f)), c.radius + 0.025f, 0.03f);
      continue;
    }
    EXPECT_NEAR(hit->distance, c.distance, 0.03f);
    EXPECT_EQ(hit->rigidBody != nullptr, std::string(c.expect) == "box");
    // The touching point is on the ball's surface, the normal points back at the ball.
    const glm::vec3 centre = c.origin + glm::normalize(c.direction) * hit->distance;
    EXPECT_NEAR(glm::length(hit->point - centre), c.radius, 0.03f);
    EXPECT_LT(glm::dot(hit->normal, glm::normalize(c.direction)), -0.9f);
  }
  // The same box seen by a ray: further, because a ray has no width.
  auto ray = world.Raycast({0, 1, 0}, {1, 0, 0}, 20, props);
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray->distance, 4.5f, 0.02f);
  EXPECT_FALSE(world.Raycast({7, 1, 0}, {1, 0, 0}, 10, poles));
}

TEST_F(SphereCastTest, BadInputHitsNothing) {
  auto& world = PhysicsWorld::Get();
  const glm::vec3 o(0, 1, 0), x(1, 0, 0);
  EXPECT_FALSE(world.SphereCast(o, 0.3f, {0, 0, 0}, 20));
  EXPECT_FALSE(world.SphereCast(o, 0.f, x, 20));
  EXPECT_FALSE(world.SphereCast(o, -1.f, x, 20));
  EXPECT_FALSE(world.SphereCast(o, std::nanf(""), x, 20));
  EXPECT_FALSE(world.SphereCast(o, 0.3f, x, std::nanf("")));
  EXPECT_FALSE(world.SphereCast(o, 0.3f, x, -1.f));
  EXPECT_FALSE(world.SphereCast({std::nanf(""), 1, 0}, 0.3f, x, 20));
  EXPECT_TRUE(world.SphereCast(o, 0.3f, x, 20));
}

}  // namespace
