// The town's ground as the game builds it: a flat terrain chunk collides as its two corner
// triangles, and everything that meets the ground meets it as it met the chunk's full 2 m
// grid (rays, resting bodies, the navigation surface built from the colliders).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/thornquill/Game/World/EmptyTown.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

using namespace Thornquill::Game;

struct Sample {
  glm::vec3 at;
  float rayY = 0.f;
  glm::vec3 normal{0.f};
  float boxRest = 0.f, ballRest = 0.f;
  bool onGround = false;
};

bool Flat(const engine::MeshCollider& c) {
  const float y0 = c.Vertices().front().y;
  return std::all_of(c.Vertices().begin(), c.Vertices().end(), [&](const glm::vec3& p) { return p.y == y0; });
}

// Where a ray down meets the ground, and where a box and a ball dropped there come to rest.
void Measure(town_test::EmptyTown& town, std::vector<Sample>& samples, bool first) {
  auto& physics = engine::PhysicsWorld::Get();
  const std::uint32_t ground = engine::Layers::Mask(WorldLayers::kGround);
  std::vector<engine::SceneObject*> dropped;
  for (Sample& s : samples) {
    auto hit = physics.Raycast(s.at + glm::vec3(0, 20, 0), {0, -1, 0}, 40, ground);
    ASSERT_TRUE(hit);
    if (first) {
      s.rayY = hit->point.y;
      s.normal = hit->normal;
    } else {
      EXPECT_NEAR(hit->point.y, s.rayY, 1e-4f) << s.at.x << ", " << s.at.z;
      EXPECT_NEAR(glm::distance(hit->normal, s.normal), 0.f, 1e-4f) << s.at.x << ", " << s.at.z;
    }
    for (int kind = 0; kind < 2; ++kind) {
      auto& o = town.rt.CreateObject(kind ? "test ball" : "test box");
      o.Node().SetPosition(s.at + glm::vec3(kind ? 0.9f : -0.9f, 1.5f, 0.f));
      if (kind)
        o.AddComponent<engine::SphereCollider>().SetRadius(0.4f);
      else
        o.AddComponent<engine::BoxCollider>().SetSize({0.8f, 0.6f, 0.8f});
      auto& rb = o.AddComponent<engine::RigidBody>();
      rb.SetMass(20.f);
      rb.SetConstraints(engine::BodyConstraints::FreezeRotation);
      dropped.push_back(&o);
    }
  }
  town.rt.StepFrames(150);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Sample& s = samples[i];
    const float box = dropped[2 * i]->Node().Position().y, ball = dropped[2 * i + 1]->Node().Position().y;
    if (first) {
      s.boxRest = box;
      s.ballRest = ball;
      // On the ground, not on something small the clearance rays did not see.
      s.onGround = std::abs(box - (s.rayY + 0.3f)) < 0.05f && std::abs(ball - (s.rayY + 0.4f)) < 0.05f;
    } else if (s.onGround) {
      EXPECT_NEAR(box, s.boxRest, 2e-3f) << s.at.x << ", " << s.at.z;
      EXPECT_NEAR(ball, s.ballRest, 2e-3f) << s.at.x << ", " << s.at.z;
    }
  }
  for (engine::SceneObject* o : dropped) engine::Destroy(*o);
  town.rt.StepFrames(1);
}

TEST(TerrainColliderTest, FlatChunksCollideAsTwoTrianglesAsTheirFullGridDid) {
  town_test::EmptyTown town;
  engine::SceneObject* world = town.Find("World");
  ASSERT_NE(world, nullptr);
  std::vector<engine::MeshCollider*> flat;
  int uneven = 0;
  for (auto* c : town.Find("World/Terrain")->FindComponentsInChildren<engine::MeshCollider>()) {
    if (!Flat(*c)) {
      ++uneven;
      EXPECT_GT(c->Vertices().size(), 4u);  // the pond's banks keep their grid
      continue;
    }
    ASSERT_EQ(c->Vertices().size(), 4u);
    ASSERT_EQ(c->Indices().size(), 6u);
    flat.push_back(c);
  }
  ASSERT_GT(uneven, 0);
  ASSERT_GT(flat.size(), 20u);

  // On every flat chunk: near a corner, on the triangles' shared diagonal and at the seam with
  // the next chunk, where nothing stands on the ground.
  auto& physics = engine::PhysicsWorld::Get();
  const std::uint32_t ground = engine::Layers::Mask(WorldLayers::kGround);
  std::vector<Sample> samples;
  for (engine::MeshCollider* c : flat) {
    const glm::vec3 lo = c->Vertices()[0], hi = c->Vertices()[3];
    for (const glm::vec2 f : {glm::vec2(0.06f, 0.06f), glm::vec2(0.3f, 0.7f), glm::vec2(0.5f, 0.999f)}) {
      const glm::vec3 p(lo.x + (hi.x - lo.x) * f.x, lo.y, lo.z + (hi.z - lo.z) * f.y);
      // Clear above and around (the dropped bodies land 0.9 m either side).
      bool clear = true;
      for (float dx : {-1.4f, 0.f, 1.4f})
        for (float dz : {-0.5f, 0.5f}) {
          auto any = physics.Raycast(p + glm::vec3(dx, 20, dz), {0, -1, 0}, 40);
          clear = clear && any && engine::Layers::Bit(any->layer) == ground && any->point.y < lo.y + 0.01f;
        }
      if (clear) samples.push_back({p});
    }
  }
  ASSERT_GT(samples.size(), 30u);
  Measure(town, samples, true);
  // Nearly all of them: a body that fell through the ground or hung above it would not count.
  const auto resting = std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.onGround; });
  EXPECT_GE(resting * 10, static_cast<long>(samples.size()) * 9);
  ASSERT_TRUE(BuildWorldNavigation(*world));
  const auto twoTriangles = engine::NavMesh::Get().LastBuild();

  // The same chunks as their full 2 m grid, as they were built before.
  for (engine::MeshCollider* c : flat) {
    const glm::vec3 lo = c->Vertices()[0], hi = c->Vertices()[3];
    const int nx = static_cast<int>(std::round((hi.x - lo.x) / 2.f)),
              nz = static_cast<int>(std::round((hi.z - lo.z) / 2.f));
    std::vector<glm::vec3> v;
    std::vector<int> idx;
    for (int j = 0; j <= nz; ++j)
      for (int i = 0; i <= nx; ++i) v.push_back({lo.x + (hi.x - lo.x) * i / nx, lo.y, lo.z + (hi.z - lo.z) * j / nz});
    for (int j = 0; j < nz; ++j)
      for (int i = 0; i < nx; ++i) {
        const int a = j * (nx + 1) + i, b = a + 1, cc = a + (nx + 1), d = cc + 1;
        idx.insert(idx.end(), {a, cc, b, b, cc, d});
      }
    c->SetMesh(std::move(v), std::move(idx));
  }
  town.rt.StepFrames(1);
  Measure(town, samples, false);
  ASSERT_TRUE(BuildWorldNavigation(*world));
  const auto grid = engine::NavMesh::Get().LastBuild();
  EXPECT_EQ(twoTriangles.polygons, grid.polygons);
  EXPECT_EQ(twoTriangles.vertices, grid.vertices);
  EXPECT_EQ(twoTriangles.detailTriangles, grid.detailTriangles);
}

}  // namespace
