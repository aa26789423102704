/*
 * Checks that the authored town in world.json can be played, and that the layout loader refuses
 * bad files with a message naming the field. The first kind of test loads the real content and
 * measures it in the ground plane, where a 2D y stands for world z. The second writes a small JSON
 * town to a temporary folder, breaks one value at a time and looks for the expected text in the
 * ContentError. Helpers in between index path nodes by id and tell whether a point lies on a
 * street or a crossing. Each test loads its own layout, so they share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/support/TempDir.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Utils/ContentReader.h"

using Thornquill::Game::WorldLayout;

namespace {

// Tests a ground point against the house's footprint, grown by margin on all four sides. The yaw
// test folds half turns together: 90, -90 and 270 all give 90 and count as turned, while 0 and 180
// give 0 and do not.
bool InsideHouse(const WorldLayout::House& h, glm::vec2 p, float margin) {
  // Houses are turned by multiples of 90 degrees in the authored town.
  const bool turned = std::fmod(std::abs(h.yaw), 180.f) > 45.f;
  // A quarter turn swaps the two sides. A house of size x 10 and z 6 with yaw 90 and margin 0.5
  // gets hx = 3.5 and hz = 5.5.
  const float hx = (turned ? h.size.z : h.size.x) / 2 + margin, hz = (turned ? h.size.x : h.size.z) / 2 + margin;
  // Strict comparisons, so a point exactly on the grown edge counts as outside.
  return std::abs(p.x - h.position.x) < hx && std::abs(p.y - h.position.y) < hz;
}

// Sets lower bounds on the content, not exact counts, so the town can grow without an edit here.
TEST(WorldContent, TheTownIsCompleteAndPlayable) {
  const auto w = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  EXPECT_GE(w.roads.size(), 4u);
  EXPECT_GE(w.houses.size(), 20u);
  EXPECT_GE(w.trees.size(), 20u);
  EXPECT_FALSE(w.water.empty());
  EXPECT_FALSE(w.props.empty());
  // An ASSERT, because entrances[0] is read straight after and in the loop below; an empty list
  // has to end the test here.
  ASSERT_EQ(w.entrances.size(), 1u);
  EXPECT_EQ(w.entrances[0].scene, "home");
  // The spawn is a 3D point, so its z becomes the y of the ground plane used by houses and roads.
  const glm::vec2 spawn(w.spawnPosition.x, w.spawnPosition.z);
  for (auto& h : w.houses) {
    EXPECT_FALSE(InsideHouse(h, spawn, 0.5f)) << "the animal must not start inside a house";
    EXPECT_FALSE(InsideHouse(h, w.entrances[0].position, 0.2f)) << "the home's door is outside its walls";
  }
  // No house stands on a street.
  for (auto& h : w.houses)
    for (auto& r : w.roads) {
      // A road whose ends share the same z within 1 cm runs along X; any other road is taken to
      // run along Z.
      const bool alongX = std::abs(r.from.y - r.to.y) < 0.01f;
      // Distance from the house's centre to the road's centre line, measured across the road. The
      // road counts as endless here, so a house beyond its end must keep the same distance. With
      // width 8 and pavement 2 the distance has to be above 6.
      const float off = alongX ? std::abs(h.position.y - r.from.y) : std::abs(h.position.x - r.from.x);
      EXPECT_GT(off, r.width / 2 + r.pavement) << "house at " << h.position.x << "," << h.position.y;
    }
}

// Feeds the loader one faulty file after another. The expected text is searched for inside the
// message, so a case may leave out the leading file name or the end of the sentence.
TEST(WorldContent, ABadFileNamesTheFieldAndTheProblem) {
  testing_support::TempDir dir;
  // Each pair holds the file's text and a part of the message it must cause. Apart from the fault,
  // a case holds the required size and spawn, so that no other missing field is reported instead.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"spawn": {"position": [0,0,0]}})", "world.json: size: missing"},
      {R"({"size": [300], "spawn": {"position": [0,0,0]}})", "world.json: size: expected 2 numbers"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "houses": [{"position": [0,0], "size": [1,-2,3]}]})",
       "houses[0].size: every side must be positive"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "trees": [{"position": [400,0]}]})",
       "trees[0].position: lies outside the world"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "houses": [{"position": [0,0], "size": [1,2,3], "wallColor": "red"}]})",
       "houses[0].wallColor: expected a colour"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "water": [{"outline": [[0,0],[1,1]]}]})",
       "water[0].outline: an outline needs at least 3 points"},
      {"{ not json", "world.json: not valid JSON"},
  };
  // The same path is overwritten for each case, which is why the messages can all speak of
  // world.json.
  for (auto& [text, expected] : cases) {
    testing_support::WriteText(dir / "world.json", text);
    try {
      WorldLayout::Load(dir / "world.json");
      // Reached only when Load returns normally. ADD_FAILURE records the failure and lets the loop
      // go on, so one run shows every case that was wrongly accepted.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Thornquill::Utils::ContentError& e) {
      // Only ContentError is caught; an exception of another type leaves the loop and fails the
      // test.
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

using Node = WorldLayout::PathNode;

// Puts the nodes of all chains of one network into a single map, so a link can be looked up
// without knowing its chain. The map holds pointers into the chains, which must outlive it and
// stay unchanged; the callers pass members of a layout that lives for the whole test. If two nodes
// share an id, the later one replaces the earlier.
std::map<std::string, const Node*> ById(const std::vector<WorldLayout::PathChain>& chains) {
  std::map<std::string, const Node*> out;
  for (auto& c : chains)
    for (auto& n : c.nodes) out[n.id] = &n;
  return out;
}

// Tells the street's direction with 1 cm of tolerance. Across relies on it to choose the axis to
// measure on, and treats a street that is not along X as one along Z.
bool AlongX(const WorldLayout::Road& r) { return std::abs(r.from.y - r.to.y) < 0.01f; }
// Signed distance from the road's centre line, positive towards +Z / +X (the streets are straight).
float Across(const WorldLayout::Road& r, glm::vec2 p) { return AlongX(r) ? p.y - r.from.y : p.x - r.from.x; }

// Compares only the distance from the centre line, so a street counts as going on past its ends.
// The kerb line itself still belongs to the carriageway.
bool OnCarriageway(const WorldLayout& w, glm::vec2 p) {
  for (auto& r : w.roads)
    if (std::abs(Across(r, p)) <= r.width / 2) return true;
  return false;
}

// Inside the striped area of a crossing: across the whole street, 1.5 m either side of its middle.
bool OnCrossing(const WorldLayout& w, glm::vec2 p) {
  for (auto& c : w.crossings)
    for (auto& r : w.roads) {
      // A crossing stores no street. The one it spans is found by its centre lying on that
      // street's centre line, within 1 cm.
      if (std::abs(Across(r, c.position)) > 0.01f) continue;  // the street the crossing spans
      const glm::vec2 d = p - c.position;
      const float along = AlongX(r) ? d.x : d.y;
      // For a crossing of length 8 centred at (0, 20) on a street along X, the point (1, 23) has
      // along = 1 and across = 3, which is within 1.5 and 4, so it is on the stripes. At (2, 23)
      // it is not.
      if (std::abs(along) <= 1.5f && std::abs(Across(r, p)) <= c.length / 2) return true;
    }
  return false;
}

// Checks the links first, since the later steps follow next without testing it, and then the
// ground under cars, people and zones.
TEST(WorldContent, EveryWalkerCanWalkForeverOnTheRightGround) {
  const auto w = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  ASSERT_FALSE(w.footpaths.empty());
  ASSERT_FALSE(w.roadLoops.empty());
  // The two networks are indexed apart, so a footpath node linked to a road node fails the lookup
  // below.
  for (const auto* net : {&w.footpaths, &w.roadLoops}) {
    const auto nodes = ById(*net);
    for (auto& [id, n] : nodes) {
      // Has to be an ASSERT: the lines below use at(), which throws on an unknown id.
      ASSERT_TRUE(nodes.count(n->next) && nodes.count(n->previous)) << id;
      EXPECT_EQ(nodes.at(n->next)->previous, id);
      EXPECT_EQ(nodes.at(n->previous)->next, id);
      const float step = glm::length(nodes.at(n->next)->position - n->position);
      EXPECT_LE(step, 15.f) << id << " is too far from its next node";
    }
    // Following next from any node of a chain comes back to it (and so does previous).
    for (auto& c : *net) {
      // Follows next from the chain's first node until it is reached again. The k == 0 test allows
      // the first step, as the walk begins on the very node it should end on, and the limit of
      // c.nodes.size() steps ends a walk that does not come back. Addresses can be compared
      // because the map points into these same chains.
      const Node* at = &c.nodes.front();
      for (std::size_t k = 0; k < c.nodes.size() && (k == 0 || at != &c.nodes.front()); ++k) at = nodes.at(at->next);
      EXPECT_EQ(at, &c.nodes.front()) << "chain " << c.id << " is not one closed loop";
    }
  }
  // Cars keep to the carriageway, 2 m to the right of the centre line (a driver heading
  // (dx, dz) has its right at (dz, -dx)) wherever they drive straight along a street.
  const auto roadNodes = ById(w.roadLoops);
  // The lane is measured only at nodes whose stretch to the next one is parallel to an axis; being
  // on a carriageway is required of all of them.
  for (auto& [id, n] : roadNodes) {
    EXPECT_TRUE(OnCarriageway(w, n->position)) << id;
    const glm::vec2 d = roadNodes.at(n->next)->position - n->position;
    const bool alongX = std::abs(d.y) < 0.01f, alongZ = std::abs(d.x) < 0.01f;
    if (!alongX && !alongZ) continue;  // turning at a corner
    // Heading (5, 0) gives right = (0, -1). On a street with its centre at z = 0, a car at z = -2
    // then has a dot product of 2, and one at z = 2 has -2 and fails.
    const glm::vec2 right = glm::normalize(glm::vec2(d.y, -d.x));
    // Chooses the street by direction as well as by position, because at a junction the node also
    // lies on the carriageway of the street crossing it.
    const WorldLayout::Road* street = nullptr;
    for (auto& r : w.roads)
      if (AlongX(r) == alongX && std::abs(Across(r, n->position)) <= r.width / 2) street = &r;
    ASSERT_NE(street, nullptr) << id;
    // The point of the centre line level with the node, so that the difference holds only the
    // sideways offset.
    const glm::vec2 centre =
        AlongX(*street) ? glm::vec2(n->position.x, street->from.y) : glm::vec2(street->from.x, n->position.y);
    EXPECT_NEAR(glm::dot(n->position - centre, right), 2.f, 0.05f) << id << " drives on the wrong side";
  }
  // People keep to the pavements and cross streets only on the crossings, node and stretch.
  const auto footNodes = ById(w.footpaths);
  for (auto& [id, n] : footNodes) {
    const glm::vec2 a = n->position, b = footNodes.at(n->next)->position;
    // Samples 21 points, both ends included. On a stretch of 15 m, the longest accepted above,
    // they lie 0.75 m apart.
    for (int i = 0; i <= 20; ++i) {
      const glm::vec2 p = a + (b - a) * (i / 20.f);
      EXPECT_TRUE(!OnCarriageway(w, p) || OnCrossing(w, p))
          << id << " → " << n->next << " runs over the street at " << p.x << "," << p.y;
    }
  }
  // Zones hold their own network's nodes, inside the box, and every node off the street is
  // a start node of some zone.
  std::set<std::string> startable;
  for (auto& z : w.pathZones) {
    // The zone's kind selects the network its ids are looked up in, so an id from the other
    // network fails even though the node exists.
    const auto& nodes = z.kind == WorldLayout::WalkerKind::People ? footNodes : roadNodes;
    for (auto& id : z.nodes) {
      ASSERT_TRUE(nodes.count(id)) << z.id << " lists " << id;
      const glm::vec2 p = nodes.at(id)->position;
      EXPECT_TRUE(p.x >= z.min.x && p.x <= z.max.x && p.y >= z.min.y && p.y <= z.max.y) << z.id << " " << id;
      startable.insert(id);
    }
  }
  // The check in the other direction: a node that no zone lists would not show up in the loop over
  // the zones.
  for (auto& [id, n] : roadNodes) EXPECT_TRUE(startable.count(id)) << "no zone starts cars on " << id;
  for (auto& [id, n] : footNodes) {
    // Footpath nodes on a carriageway are the middle of a crossing, as checked above, and need no
    // zone to start people there.
    if (!OnCarriageway(w, n->position)) {
      EXPECT_TRUE(startable.count(id)) << "no zone starts people on " << id;
    }
  }
}

// Starts from one valid town and breaks it by a single edit per case, so each message can be
// traced to that edit.
TEST(WorldContent, BadWalkersAndSpawnersNameTheField) {
  // A small valid town: a footpath triangle, a road triangle, a zone, a spawner, a controller.
  const nlohmann::json base = nlohmann::json::parse(R"({
    "size": [300, 300], "spawn": {"position": [0, 0, 0]},
    "footpaths": [{"id": "walk", "nodes": [
      {"id": "p1", "position": [10, 10], "next": "p2", "previous": "p3"},
      {"id": "p2", "position": [20, 10], "next": "p3", "previous": "p1"},
      {"id": "p3", "position": [15, 20], "next": "p1", "previous": "p2"}]}],
    "roadLoops": [{"id": "loop", "nodes": [
      {"id": "r1", "position": [-10, 2], "next": "r2", "previous": "r3"},
      {"id": "r2", "position": [-20, 2], "next": "r3", "previous": "r1"},
      {"id": "r3", "position": [-15, 12], "next": "r1", "previous": "r2"}]}],
    "pathZones": [{"id": "z", "kind": "people", "min": [0, 0], "max": [50, 50], "height": 60, "nodes": ["p1", "p2"]}],
    "spawners": [{"id": "s", "kind": "animals", "table": "street", "maxObjectCount": 4, "spawnTime": 3,
                  "spawnMinRadius": 25, "spawnMaxRadius": 60, "spawnDestroyRadius": 90, "allowLayers": ["Ground"]}],
    "pathControllers": [{"id": "c", "kind": "cars", "table": "traffic", "maxObjectCount": 4, "spawnTime": 3,
                         "spawnMinRadius": 25, "spawnMaxRadius": 60, "spawnDestroyRadius": 90}]})");
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "world.json", base.dump());
  // The unedited town must load first. Otherwise the cases below could fail for a reason that has
  // nothing to do with their edits.
  const auto ok = WorldLayout::Load(dir / "world.json");
  ASSERT_EQ(ok.footpaths.at(0).nodes.size(), 3u);
  EXPECT_EQ(ok.pathZones.at(0).nodes, (std::vector<std::string>{"p1", "p2"}));

  using J = nlohmann::json;
  // Each edit changes a parsed document in place. A broken link may be reported at its other end:
  // when p3.previous becomes p1, the message names nodes[1].next, because p2 still points to p3
  // and p3 no longer points back.
  const std::pair<std::function<void(J&)>, const char*> cases[] = {
      {[](J& j) { j["footpaths"][0]["nodes"][1]["next"] = "p9"; },
       "world.json: footpaths[0].nodes[1].next: no footpath node \"p9\""},
      {[](J& j) { j["footpaths"][0]["nodes"][0]["next"] = "p3"; },  // p3.previous is p2
       "footpaths[0].nodes[0].next: node \"p3\" has previous \"p2\", not \"p1\": links must pair up"},
      {[](J& j) { j["footpaths"][0]["nodes"][2]["previous"] = "p1"; },  // p2.next is still p3
       "footpaths[0].nodes[1].next: node \"p3\" has previous \"p1\", not \"p2\""},
      {[](J& j) { j["roadLoops"][0]["nodes"][0]["previous"] = "p3"; },
       "roadLoops[0].nodes[0].previous: \"p3\" is a footpath node"},
      {[](J& j) { j["roadLoops"][0]["nodes"][1]["id"] = "p2"; },
       "roadLoops[0].nodes[1].id: the id \"p2\" is used by another node"},
      {[](J& j) {
         // The braces make a JSON array. An x of 200 is refused in a world of size 300, since size
         // is the full side and not the reach from the origin.
         j["footpaths"][0]["nodes"][0]["position"] = {200, 0};
       },
       "footpaths[0].nodes[0].position: lies outside the world"},
      {[](J& j) { j["pathZones"][0]["nodes"][1] = "r1"; },
       "pathZones[0].nodes[1]: \"r1\" is a road node; a people zone starts walkers on footpath nodes"},
      {[](J& j) { j["pathZones"][0]["nodes"][0] = "p7"; }, "pathZones[0].nodes[0]: no footpath node \"p7\""},
      {[](J& j) {
         // Shrinks the zone so that p1 at x = 10 stays inside and p2 at x = 20 falls out; the
         // message therefore names index 1.
         j["pathZones"][0]["max"] = {14, 50};
       },
       "pathZones[0].nodes[1]: node \"p2\" lies outside the zone"},
      {[](J& j) { j["pathZones"][0]["kind"] = "bikes"; }, "pathZones[0].kind: expected \"people\" or \"cars\""},
      {[](J& j) { j["spawners"][0]["kind"] = "birds"; }, "spawners[0].kind: expected \"animals\" or \"mate\""},
      {[](J& j) { j["spawners"][0]["spawnMinRadius"] = -1; }, "spawners[0].spawnMinRadius: must not be negative"},
      {[](J& j) { j["spawners"][0]["spawnMinRadius"] = 70; }, "spawners[0].spawnMinRadius: is above spawnMaxRadius"},
      {[](J& j) { j["pathControllers"][0]["spawnDestroyRadius"] = 50; },
       "pathControllers[0].spawnDestroyRadius: is below spawnMaxRadius"},
      {[](J& j) { j["spawners"][0]["spawnTime"] = 0; }, "spawners[0].spawnTime: must be positive"},
      {[](J& j) {
         // Ground is a known layer, so the error must point at the second entry and not at the
         // list as a whole.
         j["spawners"][0]["allowLayers"] = {"Ground", "Lava"};
       },
       "spawners[0].allowLayers[1]: no layer \"Lava\""},
      {[](J& j) { j["spawners"][0].erase("table"); }, "spawners[0].table: missing"},
  };
  for (auto& [mutate, expected] : cases) {
    // Works on a fresh copy, so that edits do not add up from case to case.
    J doc = base;
    mutate(doc);
    testing_support::WriteText(dir / "world.json", doc.dump());
    try {
      WorldLayout::Load(dir / "world.json");
      ADD_FAILURE() << "accepted, expected: " << expected;
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// One of every sized thing, each at the top of its range; the edits below push one value out.
nlohmann::json LargestTown() {
  // The roads run along the world's edges. With half a width of 20 and a pavement of 10 they reach
  // 780, past the edge at 750, and are still accepted because only their end points have to lie
  // inside. The two footpath nodes name each other as both next and previous, which closes a loop
  // of two.
  return nlohmann::json::parse(R"({
    "size": [1500, 1500], "spawn": {"position": [0, 0, 0]},
    "roads": [{"from": [-750, 750], "to": [750, 750], "width": 40, "pavement": 10},
              {"from": [750, -750], "to": [750, 750], "width": 40, "pavement": 10}],
    "crossings": [{"position": [0, 750], "length": 40}],
    "houses": [{"position": [0, 0], "size": [100, 100, 100]}],
    "gardens": [{"min": [100, 100], "max": [200, 200], "fenceHeight": 5}],
    "trees": [{"position": [-100, -100], "height": 50, "crown": 20}],
    "paths": [{"points": [[-200, -200], [-300, -200]], "width": 20}],
    "water": [{"outline": [[300, -300], [400, -300], [350, -200]], "surfaceY": -20, "depth": 50}],
    "footpaths": [{"id": "walk", "nodes": [
      {"id": "p1", "position": [10, 10], "next": "p2", "previous": "p2"},
      {"id": "p2", "position": [20, 10], "next": "p1", "previous": "p1"}]}],
    "pathZones": [{"id": "z", "kind": "people", "min": [0, 0], "max": [50, 50], "height": 1000, "nodes": ["p1"]}],
    "spawners": [{"id": "s", "kind": "animals", "table": "street", "maxObjectCount": 1000, "spawnTime": 3,
                  "spawnMinRadius": 25, "spawnMaxRadius": 60, "spawnDestroyRadius": 90, "allowLayers": ["Ground"]}]})");
}

TEST(WorldContent, ValuesThatSizeGeometryAreRangeChecked) {
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "world.json", LargestTown().dump());
  // Loading without an exception shows that the limits themselves are allowed: 1500 m for the
  // world, 40 m for a street, 1000 objects for a spawner.
  const auto largest = WorldLayout::Load(dir / "world.json");
  EXPECT_EQ(largest.size, glm::vec2(1500.f, 1500.f));
  EXPECT_EQ(largest.crossings.at(0).length, 40.f);

  using J = nlohmann::json;
  // Each edit moves one field outside its range and expects the message to state the limit.
  // minPlayerLevel is absent from the base town, so assigning it adds the key; the town loads
  // without it, which makes the field optional.
  const std::pair<std::function<void(J&)>, const char*> cases[] = {
      {[](J& j) {
         // Only the first side is too long here and only the second in the next case, so both are
         // shown to be checked.
         j["size"] = {1600, 300};
       },
       "world.json: size: the world must be from 10 m to 1500 m on each side"},
      {[](J& j) {
         j["size"] = {300, 1e6};
       },
       "size: the world must be from 10 m to 1500 m"},
      {[](J& j) { j["crossings"][0]["length"] = 8e8; }, "world.json: crossings[0].length: must be at most 40 m"},
      {[](J& j) { j["crossings"][0]["length"] = -8; }, "crossings[0].length: must be positive"},
      {[](J& j) { j["roads"][1]["width"] = 0; }, "roads[1].width: must be positive"},
      {[](J& j) { j["roads"][0]["width"] = 4000; }, "roads[0].width: must be at most 40 m"},
      {[](J& j) { j["roads"][0]["pavement"] = 25; }, "roads[0].pavement: must be from 0 m to 10 m"},
      {[](J& j) {
         // Only the height is out of range, which shows that the limit applies to each side and
         // not just to the footprint.
         j["houses"][0]["size"] = {10, 5000, 10};
       },
       "houses[0].size: every side must be at most 100 m"},
      {[](J& j) { j["gardens"][0]["fenceHeight"] = 120; }, "gardens[0].fenceHeight: must be from 0 m to 5 m"},
      {[](J& j) { j["gardens"][0]["fenceHeight"] = -1; }, "gardens[0].fenceHeight: must be from 0 m to 5 m"},
      {[](J& j) { j["trees"][0]["height"] = 1e5; }, "trees[0].height: must be at most 50 m"},
      {[](J& j) { j["trees"][0]["crown"] = 0; }, "trees[0].crown: must be positive"},
      {[](J& j) { j["paths"][0]["width"] = 2e5; }, "paths[0].width: must be at most 20 m"},
      {[](J& j) { j["water"][0]["depth"] = 900; }, "water[0].depth: must be at most 50 m"},
      {[](J& j) { j["water"][0]["surfaceY"] = -300; }, "water[0].surfaceY: must be from -20 m to 20 m"},
      {[](J& j) { j["pathZones"][0]["height"] = 6e6; }, "pathZones[0].height: must be at most 1000 m"},
      {[](J& j) { j["spawners"][0]["maxObjectCount"] = 1000000; },
       "spawners[0].maxObjectCount: expected a whole number from 0 to 1000"},
      {[](J& j) { j["spawners"][0]["minPlayerLevel"] = -1; },
       "spawners[0].minPlayerLevel: expected a whole number from 0 to 100"},
      {[](J& j) { j["spawners"][0]["minPlayerLevel"] = 101; },
       "spawners[0].minPlayerLevel: expected a whole number from 0 to 100"},
  };
  for (auto& [mutate, expected] : cases) {
    // Built anew for each case, so the edited field is the only one outside its range.
    J doc = LargestTown();
    mutate(doc);
    testing_support::WriteText(dir / "world.json", doc.dump());
    try {
      WorldLayout::Load(dir / "world.json");
      ADD_FAILURE() << "accepted, expected: " << expected;
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
