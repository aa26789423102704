// The town's and the home yard's furniture as the game builds them: the solid pieces stand on
// the layers the follow camera and the bodies meet, the looked-at ones have no collider, and
// nothing stands where people walk, cars drive, the animal starts, or on the way to the home
// door; the yard keeps its ways to the plots and the door clear. Bad furniture entries are
// content errors naming the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "tests/support/GameTown.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

using namespace Thornquill::Game;

// The town as the game builds it, everyone about.
struct Game : testing_support::GameTown {
  Game() : GameTown({.quiet = false}) {}
};

// What the follow camera's sphere cast keeps in front of (as the game scene sets it up).
std::uint32_t CameraSolids() {
  PopulationLayers::Define();
  return engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding, WorldLayers::kProp, PopulationLayers::kCar);
}

// Starts inverted, lo at 1e9 and hi at -1e9, so the first point sets both corners at once. The
// second component of lo and hi holds the world's z, while top is a height in y. With no points
// added it stays inverted, and lo is then greater than hi.
struct Footprint {
  glm::vec2 lo{1e9f}, hi{-1e9f};
  float top = -1e9f;
};
// Uses just the corners of the collider's world triangles and leaves the indices aside. The
// rectangle lies along the world's axes, so a turned piece gets more ground than it covers: a box
// of 2 by 0.5 m turned 45 degrees counts as about 1.77 by 1.77 m. The clearance checks below are
// therefore stricter for turned pieces, not looser.
Footprint FootprintOf(const engine::Collider& c) {
  std::vector<glm::vec3> v;
  std::vector<int> idx;
  c.AppendWorldTriangles(v, idx);
  Footprint f;
  for (auto& p : v) {
    f.lo = glm::min(f.lo, glm::vec2(p.x, p.z));
    f.hi = glm::max(f.hi, glm::vec2(p.x, p.z));
    f.top = std::max(f.top, p.y);
  }
  return f;
}

// Projects p onto the line through a and b and clamps the result to the segment. From (0,0) to
// (10,0), the point (3,4) gives t 0.3 and distance 4, while (13,4) gives t 1.3, clamped to 1, and
// distance 5. The 1e-9 floor keeps a segment of no length from dividing by zero; t is then 0 and
// the answer is the distance to a.
float PointSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(1e-9f, glm::dot(ab, ab)), 0.f, 1.f);
  return glm::length(p - (a + ab * t));
}
// Two segments cross when c and d lie on different sides of the line ab, and a and b on different
// sides of cd; the sign of each cross product tells the side. A product of exactly zero counts as
// the negative side, so segments along one line, or one of no length, report no crossing.
// Clearance covers those cases with its distances.
bool SegmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
  const auto cross = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
  const float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}
// How far the footprint's rectangle is from the segment (0 when they touch).
float Clearance(const Footprint& f, glm::vec2 a, glm::vec2 b) {
  // The corners go round the rectangle in order, so each one and the next, wrapping from the last
  // to the first, make an edge.
  const glm::vec2 corners[4] = {f.lo, {f.hi.x, f.lo.y}, f.hi, {f.lo.x, f.hi.y}};
  const auto inside = [&](glm::vec2 p) { return p.x >= f.lo.x && p.x <= f.hi.x && p.y >= f.lo.y && p.y <= f.hi.y; };
  // A segment lying wholly inside the rectangle crosses no edge, so without this test it would be
  // given its distance to the border instead of 0.
  if (inside(a) || inside(b)) return 0.f;
  float best = 1e9f;
  // Once they are known not to touch, the shortest distance runs from a corner to the segment or
  // from an end of the segment to the rectangle. The loop measures the corners.
  for (int i = 0; i < 4; ++i) {
    if (SegmentsCross(a, b, corners[i], corners[(i + 1) % 4])) return 0.f;
    best = std::min(best, PointSegment(corners[i], a, b));
  }
  // Clamping an end into the rectangle gives the rectangle's point nearest to it. For a rectangle
  // from (0,0) to (2,1) and a segment from (5,0.5) to (9,0.5), the corners alone would give about
  // 3.04, and this step finds the true 3.
  for (glm::vec2 e : {a, b}) best = std::min(best, glm::length(e - glm::clamp(e, f.lo, f.hi)));
  return best;
}

// Direct children only, gathered into a list of pointers that does not own them; it is good for as
// long as the objects live.
std::vector<engine::SceneObject*> Children(engine::SceneObject& o) {
  std::vector<engine::SceneObject*> out;
  for (int i = 0; i < o.Node().ChildCount(); ++i) out.push_back(&o.Node().Child(i)->Owner());
  return out;
}

TEST(Furniture, TheTownsPiecesAreSolidWhereTheyShouldBeAndKeepClearOfWalksRoadsTheStartAndTheHomeDoor) {
  Game g;
  // Read separately from the scene, so what was built can be held against what the content asks
  // for.
  const WorldLayout layout = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  auto* group = g.Find("World/Furniture");
  ASSERT_NE(group, nullptr);
  const int building = engine::Layers::NameToLayer(WorldLayers::kBuilding);
  const std::uint32_t solids = CameraSolids();
  // Later the pieces are required to be on the building layer and to be found by rays with this
  // mask. If the mask lacked that layer, the rays would miss them for a reason that has nothing to
  // do with the furniture.
  ASSERT_NE(solids & (1u << building), 0u);

  std::map<std::string, int> count;
  std::vector<std::pair<engine::SceneObject*, Footprint>> solid;
  for (auto* o : Children(*group)) {
    ++count[o->Name()];
    auto* c = o->FindComponent<engine::Collider>();
    // These two kinds are told apart by the object's name, so a new kind without a collider has to
    // be added here or it fails the check for one below.
    const bool looked = o->Name() == "FlowerBed" || o->Name() == "Grass";
    if (looked) {
      EXPECT_EQ(c, nullptr) << o->Name() << " at " << o->Node().Position().x << "," << o->Node().Position().z
                            << " has a collider: the animal would bump into flowers";
      continue;
    }
    ASSERT_NE(c, nullptr) << o->Name() << " has no collider";
    EXPECT_FALSE(c->IsTrigger()) << o->Name();
    EXPECT_EQ(o->Layer(), building) << o->Name();
    // Only solid pieces get this far, so flowers and grass are exempt from the ray and the
    // clearance checks that follow.
    solid.emplace_back(o, FootprintOf(*c));
  }
  for (const char* kind : {"Lamp", "Bench", "Bicycle", "Bush", "FlowerBed", "Grass"})
    EXPECT_GT(count[kind], 0) << "no " << kind << " in the town";
  // One object for each entry in the content: an entry that was skipped, or one built as two
  // children, shows up here.
  EXPECT_EQ(static_cast<std::size_t>(group->Node().ChildCount()), layout.furniture.size());

  // Each solid piece is what a ray from above meets first on the camera's layers: it is in the
  // physics world, on a layer the camera keeps in front of, and nothing else solid overlaps it.
  auto& physics = engine::PhysicsWorld::Get();
  for (auto& [o, f] : solid) {
    const glm::vec2 mid = (f.lo + f.hi) * 0.5f;
    // The ray starts 5 m above the piece's top and runs 10 m down. For a piece 1 m high it goes
    // from 6 m to -4 m, so it also meets anything solid that hangs up to 5 m over the piece.
    auto hit = physics.Raycast({mid.x, f.top + 5.f, mid.y}, {0, -1, 0}, 10.f, solids);
    ASSERT_TRUE(hit) << o->Name() << " at " << mid.x << "," << mid.y;
    // Compares the objects themselves, since many pieces share a name and a neighbouring lamp
    // would pass for this one.
    EXPECT_EQ(&hit->collider->Owner(), o)
        << o->Name() << " at " << mid.x << "," << mid.y << " lies under " << hit->collider->Owner().Name();
  }

  // Clear of the streets and their pavements, the people's walks, the cars' loops, the
  // gardens' fences, the pond's banks, the start and the way from the home door out to the
  // pavement.
  const glm::vec2 spawn(layout.spawnPosition.x, layout.spawnPosition.z);
  // The way out is worked out for entrance 0 alone, so a second entrance must fail here and not go
  // unchecked.
  ASSERT_EQ(layout.entrances.size(), 1u);
  const glm::vec2 door = layout.entrances[0].position;
  glm::vec2 doorOut = door;  // the door's foot on the nearest pavement
  float nearestRoad = 1e9f;
  for (auto& r : layout.roads) {
    // The nearest street is chosen by the distance to its centre line, whatever its width.
    const float d = PointSegment(door, r.from, r.to);
    if (d < nearestRoad) {
      nearestRoad = d;
      const glm::vec2 dir = glm::normalize(r.to - r.from);
      const glm::vec2 foot = r.from + dir * glm::dot(door - r.from, dir);
      // Goes from the centre line toward the door by half the street and half the pavement: with a
      // width of 8 and a pavement of 2 that is 4 + 1 = 5 m, the middle of the pavement on the
      // door's side. The door must lie off the centre line for this direction to exist.
      doorOut = foot + glm::normalize(door - foot) * (r.width / 2 + r.pavement * 0.5f);
    }
  }
  for (auto& [o, f] : solid) {
    const std::string where =
        o->Name() + " at " + std::to_string((f.lo.x + f.hi.x) / 2) + "," + std::to_string((f.lo.y + f.hi.y) / 2);
    // Measured from the centre line, so the limit is half the street plus one pavement: 6 m for a
    // width of 8 and a pavement of 2.
    for (auto& r : layout.roads)
      EXPECT_GT(Clearance(f, r.from, r.to), r.width / 2 + r.pavement) << where << " stands on a street or pavement";
    for (auto& chain : layout.footpaths)
      for (auto& n : chain.nodes) {
        // A node names its successor by id, so each stretch of the walk is the segment from a node
        // to the one looked up here.
        const auto* next = layout.FindFootpathNode(n.next);
        ASSERT_NE(next, nullptr);
        EXPECT_GT(Clearance(f, n.position, next->position), 0.6f)
            << where << " is in the way of the walk at node " << n.id;
      }
    for (auto& chain : layout.roadLoops)
      for (auto& n : chain.nodes) {
        // The same check as for the walks, with 1.5 m to either side of the cars' line in place of
        // 0.6 m.
        const auto* next = layout.FindRoadNode(n.next);
        ASSERT_NE(next, nullptr);
        EXPECT_GT(Clearance(f, n.position, next->position), 1.5f) << where << " is in the cars' way at node " << n.id;
      }
    for (auto& gd : layout.gardens) {
      const glm::vec2 c[4] = {gd.min, {gd.max.x, gd.min.y}, gd.max, {gd.min.x, gd.max.y}};
      // Each side is measured as a line of its own, not the garden's area, so a piece well inside
      // a garden passes and one standing across the boundary gives 0. Hedged gardens ask for the
      // wider gap.
      for (int i = 0; i < 4; ++i)
        EXPECT_GT(Clearance(f, c[i], c[(i + 1) % 4]), gd.hedge ? 0.36f : 0.07f)
            << where << " stands in a garden's fence or hedge";
    }
    for (auto& wa : layout.water)
      for (std::size_t i = 0; i < wa.outline.size(); ++i)
        EXPECT_GT(Clearance(f, wa.outline[i], wa.outline[(i + 1) % wa.outline.size()]), 2.5f)
            << where << " stands on the pond's bank";
    // The start is passed as both ends, a segment of no length, which makes this the distance from
    // the footprint to a point.
    EXPECT_GT(Clearance(f, spawn, spawn), 2.f) << where << " crowds the animal's start";
    EXPECT_GT(Clearance(f, door, doorOut), 1.f) << where << " is in the way from the home door to the pavement";
  }

  // The town still walks: from the start to the home door and into the park.
  auto& nav = engine::NavMesh::Get();
  // The path has to begin on the mesh, so the start is first moved to a walkable point within 1 m
  // of it.
  auto from = nav.SamplePosition(layout.spawnPosition, 1.f);
  ASSERT_TRUE(from);
  std::vector<glm::vec3> corners;
  EXPECT_EQ(nav.CalculatePath(*from, {door.x, 0.f, door.y}, corners), engine::NavPathStatus::Complete);
  // The goal is 1 m from the bench along z, not the bench's own position. A layout position is
  // flat, and its y is the world's z.
  const glm::vec2 bench = layout.benches[0].position;
  EXPECT_EQ(nav.CalculatePath(*from, {bench.x, 0.f, bench.y + 1.f}, corners), engine::NavPathStatus::Complete);
}

TEST(Furniture, TreesComeInThreeKindsAndHedgedGardensAreSolid) {
  Game g;
  const WorldLayout layout = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  std::map<WorldLayout::TreeKind, int> kinds;
  // Looking up a kind that no tree has gives 0, so a missing kind fails the checks below instead
  // of throwing.
  for (auto& t : layout.trees) ++kinds[t.kind];
  EXPECT_GT(kinds[WorldLayout::TreeKind::Broadleaf], 0);
  EXPECT_GT(kinds[WorldLayout::TreeKind::Conifer], 0);
  EXPECT_GT(kinds[WorldLayout::TreeKind::Birch], 0);
  const int building = engine::Layers::NameToLayer(WorldLayers::kBuilding);
  auto* trees = g.Find("World/Trees");
  ASSERT_NE(trees, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(trees->Node().ChildCount()), layout.trees.size());
  for (auto* t : Children(*trees)) {
    auto* trunk = t->FindComponent<engine::CapsuleCollider>();
    ASSERT_NE(trunk, nullptr);
    EXPECT_EQ(t->Layer(), building);
  }
  int hedged = 0, hedges = 0;
  // Adds 1 for a garden that has both a hedge and a fence height above zero; a garden marked as
  // hedged but with no height is not expected to have any sides.
  for (auto& gd : layout.gardens) hedged += gd.hedge && gd.fenceHeight > 0.f;
  for (auto* garden : Children(*g.Find("World/Gardens")))
    for (auto* side : Children(*garden)) {
      if (side->Name() != "Hedge") continue;
      ++hedges;
      auto* c = side->FindComponent<engine::BoxCollider>();
      ASSERT_NE(c, nullptr);
      EXPECT_FALSE(c->IsTrigger());
      EXPECT_EQ(side->Layer(), building);
    }
  EXPECT_GT(hedged, 0);
  // At least, not exactly: two hedged gardens need 8 hedges, and with one side of each split in
  // two there are 10.
  EXPECT_GE(hedges, 4 * hedged) << "every side of a hedged garden is a hedge (the gate splits one)";
}

TEST(Furniture, TheHomeYardIsAGardenWithItsWaysToThePlotsAndTheDoorClear) {
  Game g;
  auto* door = g.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  // Standing the animal at the door is what brings the home in, so the scene can be fetched only
  // after the wait below. The 120 frames bound that wait.
  g.Animal().Node().SetPosition(door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(g.rt.StepUntil([&] { return g.rt.Scenes().Get("home") != nullptr; }, 120));
  g.rt.StepFrames(3);
  engine::Scene* home = g.rt.Scenes().Get("home");
  auto* yard = home->Find("HomeYard");
  ASSERT_NE(yard, nullptr);
  const int building = engine::Layers::NameToLayer(WorldLayers::kBuilding);
  auto* garden = home->Find("HomeYard/Garden");
  ASSERT_NE(garden, nullptr);
  std::map<std::string, int> count;
  const glm::vec3 middle = yard->Node().Position();
  for (auto* o : Children(*garden)) {
    ++count[o->Name()];
    const glm::vec3 at = o->Node().Position();
    // The larger of the two offsets is tested, which makes the limit a square reaching 19 m each
    // way from the yard's middle. A piece 18 m off on both axes passes, though it is about 25 m
    // away in a straight line.
    EXPECT_LT(std::max(std::abs(at.x - middle.x), std::abs(at.z - middle.z)), 19.f)
        << o->Name() << " stands at " << at.x << "," << at.z << ", outside the yard";
    auto* c = o->FindComponent<engine::Collider>();
    if (o->Name() == "FlowerBed" || o->Name() == "Grass") {
      EXPECT_EQ(c, nullptr) << o->Name();
    } else {
      ASSERT_NE(c, nullptr) << o->Name();
      EXPECT_EQ(o->Layer(), building) << o->Name();
    }
  }
  for (const char* kind : {"Shed", "Tree", "FlowerBed", "Bush", "Grass"}) EXPECT_GT(count[kind], 0) << kind;

  // The garden is merged into static batches; the plots' fences and improvements, which come
  // and go, are not.
  auto* shed = home->Find("HomeYard/Garden/Shed");
  ASSERT_NE(shed, nullptr);
  // A piece drawn as part of a batch no longer draws itself, so a renderer that is switched off is
  // the sign of merging.
  EXPECT_FALSE(shed->FindComponent<engine::render::MeshRenderer>()->IsActiveAndEnabled()) << "the shed was not merged";
  auto* fence = home->Find("HomeYard/Plot_improvementBed/Fence");
  ASSERT_NE(fence, nullptr);
  EXPECT_TRUE(fence->FindComponent<engine::render::MeshRenderer>()->Enabled()) << "a plot's fence was merged";

  // From where the animal arrives a body of its size gets to every plot and to the door out
  // without meeting anything solid of the garden.
  auto* arrival = home->Find("HomeYard/Arrival");
  auto* exit = home->Find("HomeYard/Exit");
  ASSERT_NE(arrival, nullptr);
  ASSERT_NE(exit, nullptr);
  // The ground is left out of this mask, so the yard's floor can never count as an obstacle.
  const std::uint32_t solids = engine::Layers::Mask(WorldLayers::kBuilding, WorldLayers::kProp);
  const glm::vec3 up(0.f, 0.5f, 0.f);
  std::vector<engine::SceneObject*> targets{exit};
  // Finding the prefix at position 0 picks the plots among the yard's direct children. With the
  // exit already in the list, the 11 targets are ten plots and one door.
  for (auto* o : Children(*yard))
    if (o->Name().rfind("Plot_", 0) == 0) targets.push_back(o);
  ASSERT_EQ(targets.size(), 11u);
  for (auto* t : targets) {
    // Both ends are raised by 0.5 m, so the ball of radius 0.35 m travels with its underside 0.15
    // m above them. To a plot 10 m away its centre moves 9.5 m.
    const glm::vec3 a = arrival->Node().Position() + up, b = t->Node().Position() + up;
    // up to half a metre short of it (the door stands against the house's wall)
    auto hit =
        engine::PhysicsWorld::Get().SphereCast(a, 0.35f, glm::normalize(b - a), glm::distance(a, b) - 0.5f, solids);
    // The message is put together only when the check fails, which is when there is a hit to read
    // the name from.
    EXPECT_FALSE(hit) << "the way to " << t->Name() << " is blocked by " << hit->collider->Owner().Name();
  }
}

TEST(Furniture, ABadEntryNamesTheFileTheFieldAndTheProblemOnOneLine) {
  testing_support::TempDir dir;
  // A valid beginning shared by all the cases. It ends in a comma and leaves the object open, so
  // each body has to bring its own closing brace, and what fails is the entry in the body.
  const std::string head = R"({"size": [300,300], "spawn": {"position": [0,0,0]}, )";
  // Each text is looked for as a part of the message, and indices count from 0. In a world 300 m
  // across, centred on the origin, the edge is at 150, so a bench at 151 is just outside.
  const std::pair<std::string, const char*> cases[] = {
      {R"("furniture": [{"type": "lamp", "position": [1,1]}, {"type": "lampost", "position": [0,0]}]})",
       "world.json: furniture[1].type: no furniture \"lampost\" (lamp, bench, bicycle, bush, flowerBed, grass)"},
      {R"("furniture": [{"type": "bench", "position": [0,151]}]})",
       "world.json: furniture[0].position: lies outside the world"},
      {R"("furniture": [{"type": "bench"}]})", "world.json: furniture[0].position: missing"},
      {R"("furniture": [{"type": "flowerBed", "position": [0,0], "size": [2,-1]}]})",
       "world.json: furniture[0].size: both sides must be positive"},
      {R"("furniture": [{"type": "grass", "position": [0,0], "size": [2,90]}]})",
       "world.json: furniture[0].size: both sides must be at most 40 m"},
      {R"("props": [{"type": "bin", "position": [0,0]}, {"type": "barrel", "position": [0,0]}]})",
       "world.json: props[1].type: no prop \"barrel\" (bin, crate, cone, bottle)"},
      {R"("trees": [{"position": [0,0], "kind": "palm"}]})",
       "world.json: trees[0].kind: no tree kind \"palm\" (broadleaf, conifer, birch)"},
      {R"("gardens": [{"min": [0,0], "max": [5,5], "hedge": "yes"}]})", "world.json: gardens[0].hedge: "},
  };
  for (auto& [body, expected] : cases) {
    testing_support::WriteText(dir / "world.json", head + body);
    try {
      WorldLayout::Load(dir / "world.json");
      // Reached only when loading did not throw. An error of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "accepted: " << body;
    } catch (const Thornquill::Utils::ContentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(expected), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
  // A good entry of every kind loads as written.
  testing_support::WriteText(dir / "world.json", head + R"("furniture": [
      {"type": "lamp", "position": [1,2], "yaw": 90}, {"type": "bench", "position": [3,4]},
      {"type": "bicycle", "position": [5,6]}, {"type": "bush", "position": [7,8], "size": [1.5,1]},
      {"type": "flowerBed", "position": [9,10], "size": [3,1]}, {"type": "grass", "position": [11,12]}],
      "trees": [{"position": [0,0], "kind": "birch"}], "gardens": [{"min": [0,0], "max": [5,5], "hedge": true}]})");
  const WorldLayout w = WorldLayout::Load(dir / "world.json");
  // Stops the test if the count is wrong, because the loop below reads six entries by index.
  ASSERT_EQ(w.furniture.size(), 6u);
  using K = WorldLayout::FurnitureKind;
  const K kinds[] = {K::Lamp, K::Bench, K::Bicycle, K::Bush, K::FlowerBed, K::Grass};
  // Entries must keep the order of the file. Entry i stands at (1 + 2i, 2 + 2i), so the bush,
  // entry 3, is at (7, 8); whole numbers this small are exact as floats, which allows a plain
  // comparison.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w.furniture[i].kind, kinds[i]);
    EXPECT_EQ(w.furniture[i].position, glm::vec2(1.f + 2.f * i, 2.f + 2.f * i));
  }
  EXPECT_EQ(w.furniture[0].yaw, 90.f);
  EXPECT_EQ(w.furniture[4].size, glm::vec2(3.f, 1.f));
  EXPECT_EQ(w.trees[0].kind, WorldLayout::TreeKind::Birch);
  EXPECT_TRUE(w.gardens[0].hedge);
}

}  // namespace
