// The gardens' gates: each garden opens onto the town. In the town as the game builds it a
// walk leads from inside every fenced garden out through its gate, where nothing solid
// stands, to the nearest pavement; a garden whose gate the content does not give has it in
// the side toward the street, where the way out is open (beside its house, not against the
// house's back wall or a neighbour's fence).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/render/Renderer.h"
#include "tests/support/GameTown.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/World/WorldLayout.h"

namespace {

using namespace Thornquill::Game;

// The town as the game builds it, everyone about.
struct Game : testing_support::GameTown {
  Game() : GameTown({.quiet = false}) {}
};

// The middle of the pavement nearest to `p`, on p's side of its street.
glm::vec2 NearestPavement(const WorldLayout& layout, glm::vec2 p) {
  glm::vec2 best{0.f};
  float bestDistance = 1e9f;
  for (auto& r : layout.roads) {
    const glm::vec2 ab = r.to - r.from;
    const float t = std::clamp(glm::dot(p - r.from, ab) / glm::dot(ab, ab), 0.f, 1.f);
    const glm::vec2 foot = r.from + ab * t;
    const glm::vec2 away = glm::normalize(p - foot);
    const glm::vec2 pavement = foot + away * (r.width / 2 + r.pavement / 2);
    const float d = glm::length(p - pavement);
    if (d < bestDistance) {
      bestDistance = d;
      best = pavement;
    }
  }
  return best;
}

bool OnASide(const WorldLayout::Garden& g, glm::vec2 p) {
  const bool inX = p.x >= g.min.x - 0.01f && p.x <= g.max.x + 0.01f;
  const bool inZ = p.y >= g.min.y - 0.01f && p.y <= g.max.y + 0.01f;
  return (inX && (std::abs(p.y - g.min.y) < 0.01f || std::abs(p.y - g.max.y) < 0.01f)) ||
         (inZ && (std::abs(p.x - g.min.x) < 0.01f || std::abs(p.x - g.max.x) < 0.01f));
}

TEST(GardenGates, FromInsideEveryGardenAWalkLeadsOutToTheNearestPavement) {
  Game g;
  const WorldLayout layout = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  auto& nav = engine::NavMesh::Get();
  ASSERT_TRUE(nav.IsBuilt());
  int fenced = 0;
  for (std::size_t i = 0; i < layout.gardens.size(); ++i) {
    const auto& gd = layout.gardens[i];
    if (gd.fenceHeight <= 0.f) continue;
    ++fenced;
    const glm::vec2 c = (gd.min + gd.max) * 0.5f;
    SCOPED_TRACE("garden " + std::to_string(i) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_TRUE(OnASide(gd, gd.gate)) << "the gate is not in the fence";
    // Nothing solid stands in the gateway.
    for (auto& f : layout.furniture) {
      using K = WorldLayout::FurnitureKind;
      if (f.kind == K::FlowerBed || f.kind == K::Grass) continue;
      EXPECT_GT(glm::length(f.position - gd.gate), WorldLayout::Garden::kGateHalfWidth + f.size.x * 0.5f + 0.3f)
          << WorldLayout::FurnitureName(f.kind) << " at " << f.position.x << "," << f.position.y << " blocks the gate";
    }
    for (auto& t : layout.trees)
      EXPECT_GT(glm::length(t.position - gd.gate), WorldLayout::Garden::kGateHalfWidth + 0.6f)
          << "a tree at " << t.position.x << "," << t.position.y << " blocks the gate";
    auto inside = nav.SamplePosition({c.x, 0.f, c.y}, 3.f);
    ASSERT_TRUE(inside) << "the garden is not walkable";
    ASSERT_GT(inside->x, gd.min.x);
    ASSERT_LT(inside->x, gd.max.x);
    ASSERT_GT(inside->z, gd.min.y);
    ASSERT_LT(inside->z, gd.max.y);
    const glm::vec2 p = NearestPavement(layout, c);
    auto pavement = nav.SamplePosition({p.x, 0.f, p.y}, 1.f);
    ASSERT_TRUE(pavement) << "the pavement at " << p.x << "," << p.y << " is not walkable";
    std::vector<glm::vec3> corners;
    EXPECT_EQ(nav.CalculatePath(*inside, *pavement, corners), engine::NavPathStatus::Complete)
        << "no way out to the pavement at " << p.x << "," << p.y;
  }
  EXPECT_GT(fenced, 20);
}

// Houses in a row along a street with their gardens behind; one row faces the street at the
// south (z -20), the other the one at the north (z 20). Given no gate, each garden has it in
// the side toward its house and the street, clear of the house; a gate the content gives
// stays where it is.
TEST(GardenGates, AGardenWithoutAGateGivenHasItInTheSideTowardTheStreetBesideItsHouse) {
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "world.json", R"({"size": [100, 100], "spawn": {"position": [0, 0, -25]},
    "roads": [{"from": [-50, -30], "to": [50, -30], "width": 8, "pavement": 2},
              {"from": [-50, 30], "to": [50, 30], "width": 8, "pavement": 2}],
    "houses": [{"position": [0, -18], "size": [10, 6, 8], "yaw": 180},
               {"position": [-19, -18], "size": [10, 6, 8], "yaw": 180},
               {"position": [0, 18], "size": [10, 6, 8], "yaw": 0}],
    "gardens": [{"min": [-9, -13], "max": [9, 0]},
                {"min": [-28, -13], "max": [-10, 0], "hedge": true},
                {"min": [-9, 0], "max": [9, 13]},
                {"min": [10, 0], "max": [28, 13], "gate": [28, 6]}]})");
  const WorldLayout w = WorldLayout::Load(dir / "world.json");
  ASSERT_EQ(w.gardens.size(), 4u);
  struct Want {
    float sideZ;      // the side of the gate
    float houseHalf;  // half the width of the house in front of it, centred on houseX
    float houseX;
  };
  const Want want[] = {{-13.f, 5.f, 0.f}, {-13.f, 5.f, -19.f}, {13.f, 5.f, 0.f}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("garden " + std::to_string(i));
    const glm::vec2 gate = w.gardens[i].gate;
    EXPECT_FLOAT_EQ(gate.y, want[i].sideZ) << "not in the side toward the street";
    // Beside the house, with the gate's whole width (1.8 m) and room to pass clear of it.
    EXPECT_GT(std::abs(gate.x - want[i].houseX), want[i].houseHalf + 0.9f) << "the gate opens on the house";
    EXPECT_GT(gate.x, w.gardens[i].min.x + 0.9f);
    EXPECT_LT(gate.x, w.gardens[i].max.x - 0.9f);
  }
  EXPECT_EQ(w.gardens[3].gate, glm::vec2(28.f, 6.f));
}

}  // namespace
