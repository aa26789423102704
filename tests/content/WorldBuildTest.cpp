#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"

using namespace Thornquill::Game;

namespace {

struct BuiltTown {
  engine::Runtime rt;
  WorldLayout layout = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  WorldBuildStats stats;
  engine::SceneObject* root = nullptr;
  BuiltTown() {
    rt.Service<engine::render::Renderer>();  // the null backend
    root = &BuildWorld(*rt.Scenes().Active(), layout, &stats);
    rt.StepFrames(1);
  }
  int Layer(const char* name) const { return engine::Layers::NameToLayer(name); }
  std::optional<engine::RaycastHit> Down(float x, float z) const {
    return engine::PhysicsWorld::Get().Raycast({x, 50.f, z}, {0, -1, 0}, 100.f);
  }
};

TEST(WorldBuild, TheTownStandsWhereTheLayoutSays) {
  BuiltTown t;
  EXPECT_GT(t.stats.colliders, 300u);
  EXPECT_GT(t.stats.batches, 0);
  EXPECT_LT(t.stats.batches, 400) << "static scenery is merged";
  // The animal starts on a pavement, just above the street.
  const auto spawn = t.Down(t.layout.spawnPosition.x, t.layout.spawnPosition.z);
  ASSERT_TRUE(spawn);
  EXPECT_EQ(spawn->layer, t.Layer(WorldLayers::kGround));
  EXPECT_NEAR(spawn->point.y, 0.15f, 0.02f);
  // Streets are at ground level, houses stand on them, the pond is dug into the ground.
  const auto& road = t.layout.roads[0];
  const glm::vec2 mid = (road.from + road.to) * 0.5f + glm::vec2(3.f, 0.f);
  auto street = t.Down(mid.x, mid.y);
  ASSERT_TRUE(street);
  EXPECT_NEAR(street->point.y, 0.f, 0.02f);
  const auto& house = t.layout.houses[0];
  auto roof = t.Down(house.position.x, house.position.y);
  ASSERT_TRUE(roof);
  EXPECT_EQ(roof->layer, t.Layer(WorldLayers::kBuilding));
  EXPECT_GT(roof->point.y, house.size.y);
  glm::vec2 pondCentre(0.f);
  for (auto& p : t.layout.water[0].outline) pondCentre += p / float(t.layout.water[0].outline.size());
  auto bed = t.Down(pondCentre.x, pondCentre.y);
  ASSERT_TRUE(bed);
  EXPECT_LT(bed->point.y, t.layout.water[0].surfaceY - 1.f);
  // The water volume is a trigger: ray casts that include triggers meet its surface.
  auto surface = engine::PhysicsWorld::Get().Raycast({pondCentre.x, 50.f, pondCentre.y}, {0, -1, 0}, 100.f,
                                                     engine::Layers::Bit(t.Layer(WorldLayers::kWater)),
                                                     engine::QueryTriggers::Collide);
  ASSERT_TRUE(surface);
  EXPECT_NEAR(surface->point.y, t.layout.water[0].surfaceY, 0.05f);
  // Props are there, each on the prop layer.
  auto props = t.root->Node().Find("Props");
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->ChildCount(), static_cast<int>(t.layout.props.size()));
}

TEST(WorldBuild, TheNavigationSurfaceCoversStreetsButNotHouses) {
  BuiltTown t;
  ASSERT_TRUE(t.root->FindComponent<WorldFinisher>()->navigationBuilt);
  auto& nav = engine::NavMesh::Get();
  const auto& sp = t.layout.spawnPosition;
  auto onPavement = nav.SamplePosition(sp, 1.f);
  ASSERT_TRUE(onPavement);
  EXPECT_LT(glm::distance(*onPavement, sp), 0.6f);
  // Inside a house there is nothing to stand on: the nearest point is outside its walls.
  const auto& h = t.layout.houses[0];
  const glm::vec3 inside(h.position.x, 0.f, h.position.y);
  auto near = nav.SamplePosition(inside, 2.f);
  EXPECT_FALSE(near) << "no walkable surface within 2 m of a house's middle";
  // Nothing on the roofs.
  EXPECT_FALSE(nav.SamplePosition({h.position.x, h.size.y + 1.f, h.position.y}, 1.5f));
  // From the spawn to the far corner of the park there is a whole path.
  std::vector<glm::vec3> corners;
  const auto& park = t.layout.benches[0].position;
  EXPECT_EQ(nav.CalculatePath(*onPavement, {park.x, 0.f, park.y}, corners), engine::NavPathStatus::Complete);
}

// The largest world the layout accepts, with the widest streets along its edges (reaching
// past it), still fits the navigation builder.
TEST(WorldBuild, TheLargestAcceptedWorldGetsItsNavigation) {
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "world.json", R"({
    "size": [1500, 1500], "spawn": {"position": [0, 0, 0]},
    "roads": [{"from": [-750, 750], "to": [750, 750], "width": 40, "pavement": 10},
              {"from": [-750, -750], "to": [750, -750], "width": 40, "pavement": 10},
              {"from": [750, -750], "to": [750, 750], "width": 40, "pavement": 10},
              {"from": [-750, -750], "to": [-750, 750], "width": 40, "pavement": 10}],
    "houses": [{"position": [0, 60], "size": [100, 100, 100]}]})");
  engine::Runtime rt;
  rt.Service<engine::render::Renderer>();
  const WorldLayout layout = WorldLayout::Load(dir / "world.json");
  auto& root = BuildWorld(*rt.Scenes().Active(), layout, nullptr);
  rt.StepFrames(1);
  ASSERT_TRUE(root.FindComponent<WorldFinisher>()->navigationBuilt);
  EXPECT_TRUE(engine::NavMesh::Get().SamplePosition({745.f, 0.f, 745.f}, 2.f)) << "the far corner is walkable";
}

}  // namespace

namespace {

// How much the vertex colours of a renderer's mesh vary: the spread of their brightness.
struct Spread {
  float lo = 1e9f, hi = -1e9f;
  float below = 1e9f;  // only colours darker than this (the asphalt, not its white lines)
  void Add(const engine::render::Mesh& m) {
    for (const auto& c : m.colors) {
      const float b = c.r + c.g + c.b;
      if (b >= below) continue;
      lo = std::min(lo, b);
      hi = std::max(hi, b);
    }
  }
};

}  // namespace

TEST(WorldBuild, GrassAndAsphaltAreShadedInPatchesNotOneFlatColour) {
  BuiltTown t;
  const struct {
    const char* group;
    const char* child;
    float below;
  } cases[] = {{"Streets", "Road", 1.5f}, {"Terrain", "Chunk", 1e9f}};
  for (const auto& c : cases) {
    auto* group = t.root->Node().Find(c.group);
    ASSERT_NE(group, nullptr) << c.group;
    int pieces = 0;
    Spread s;
    s.below = c.below;
    for (auto* child : group->Children()) {
      if (child->Owner().Name() != c.child) continue;
      auto* r = child->Owner().FindComponent<engine::render::MeshRenderer>();
      ASSERT_NE(r, nullptr);
      // One road alone already varies (not only road against road, or grass against sand).
      Spread one;
      one.below = c.below;
      one.Add(*r->mesh);
      if (pieces == 0) {
        EXPECT_GT(one.hi - one.lo, 0.05f) << c.child << " is one flat colour";
      }
      s.Add(*r->mesh);
      ++pieces;
    }
    EXPECT_GT(pieces, 0) << c.child;
    EXPECT_GT(s.hi - s.lo, 0.05f) << c.group;
  }
}
