#include "thornquill/Game/World/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <iterator>
#include <span>
#include <unordered_map>
#include <vector>

#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Game {

using Utils::ContentNode;

namespace {

// The ranges of the values that size geometry, in metres (counts are whole numbers). They
// are generous for a town but finite, so that a typo cannot ask the builder for millions
// of crossing stripes or fence posts, or for a world the navigation builder refuses: its
// grid has at most 4096 cells of 0.4 m a side (1638 m), which must also hold what reaches
// past the edge (streets, pavements), and the home yard stands at (1000, 1000).
namespace limits {
constexpr float kWorldSideMin = 10.f, kWorldSideMax = 1500.f;  // each side of the ground plane
constexpr float kRoadWidthMax = 40.f;                          // carriageway, above 0
constexpr float kPavementMax = 10.f;                           // each side, 0 for none
constexpr float kCrossingLengthMax = 40.f;                     // above 0; a stripe every 0.9 m
constexpr float kHouseSideMax = 100.f;                         // width, height and depth, each above 0
constexpr float kFenceHeightMax = 5.f;                         // 0 for no fence
constexpr float kTreeHeightMax = 50.f;                         // above 0
constexpr float kTreeCrownMax = 20.f;                          // crown radius, above 0
constexpr float kPathWidthMax = 20.f;                          // above 0
constexpr float kFurnitureSizeMax = 40.f;                      // a bed's or a patch's sides, above 0
constexpr float kWaterSurfaceLimit = 20.f;                     // surfaceY from -20 to 20
constexpr float kWaterDepthMax = 50.f;                         // above 0
constexpr float kZoneHeightMax = 1000.f;                       // above 0
constexpr int kPlayerLevelMax = 100;                           // a spawner's minPlayerLevel, from 0
constexpr int kMaxObjectCountMax = 1000;                       // walkers or animals one spawner keeps out, from 0
}  // namespace limits

std::string Metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return std::string(buf) + " m";
}

// A size above 0 and at most `max` metres.
float Size(const ContentNode& n, float max) {
  const float f = n.Float();
  if (f <= 0.f) n.Fail("must be positive");
  if (f > max) n.Fail("must be at most " + Metres(max));
  return f;
}
float Size(const ContentNode& parent, std::string_view key, float fallback, float max) {
  return parent.Has(key) ? Size(parent[key], max) : fallback;
}

// A value from `min` to `max` metres.
float Within(const ContentNode& n, float min, float max) {
  const float f = n.Float();
  if (f < min || f > max) n.Fail("must be from " + Metres(min) + " to " + Metres(max));
  return f;
}
float Within(const ContentNode& parent, std::string_view key, float fallback, float min, float max) {
  return parent.Has(key) ? Within(parent[key], min, max) : fallback;
}

// One walker network as read, with the JSON of every node for messages.
struct Network {
  const char* what;  // "footpath" or "road"
  std::vector<WorldLayout::PathChain>* chains;
  std::vector<std::pair<WorldLayout::PathNode*, ContentNode>> nodes;
  std::unordered_map<std::string, std::size_t> byId;  // id -> index in nodes
};

// A position on the ground plane; anything off it is refused.
class LayoutBounds {
 public:
  explicit LayoutBounds(glm::vec2 size) : half_(size * 0.5f) {}
  bool Contains(glm::vec2 p) const { return p.x >= -half_.x && p.x <= half_.x && p.y >= -half_.y && p.y <= half_.y; }
  glm::vec2 operator()(const ContentNode& n) const {
    const glm::vec2 p = n.Vec2();
    if (!Contains(p)) n.Fail("lies outside the world");
    return p;
  }

 private:
  glm::vec2 half_;
};

void ReadChains(const ContentNode& root, const char* key, Network& net,
                std::unordered_map<std::string, const char*>& allIds, const LayoutBounds& inside) {
  auto items = root.Optional(key);
  if (!items) return;
  // Read every chain first so the node pointers below stay put.
  for (auto& c : items->Items()) {
    WorldLayout::PathChain chain;
    chain.id = c.String("id", "");
    for (auto& n : c["nodes"].Items()) {
      WorldLayout::PathNode node;
      node.id = n["id"].String();
      if (node.id.empty()) n["id"].Fail("must not be empty");
      if (!allIds.emplace(node.id, net.what).second) n["id"].Fail("the id \"" + node.id + "\" is used by another node");
      node.position = inside(n["position"]);
      node.next = n["next"].String();
      node.previous = n["previous"].String();
      chain.nodes.push_back(std::move(node));
    }
    if (chain.nodes.empty()) c["nodes"].Fail("a chain needs at least one node");
    net.chains->push_back(std::move(chain));
  }
  auto chainItems = items->Items();
  for (std::size_t ci = 0; ci < net.chains->size(); ++ci) {
    auto nodeItems = chainItems[ci]["nodes"].Items();
    for (std::size_t ni = 0; ni < nodeItems.size(); ++ni) {
      net.byId.emplace((*net.chains)[ci].nodes[ni].id, net.nodes.size());
      net.nodes.emplace_back(&(*net.chains)[ci].nodes[ni], nodeItems[ni]);
    }
  }
}

// Every link names a node of the same network, and the links pair up both ways.
void CheckLinks(const Network& net, const std::unordered_map<std::string, const char*>& allIds) {
  for (auto& [node, json] : net.nodes) {
    for (const bool forward : {true, false}) {
      const std::string& target = forward ? node->next : node->previous;
      const ContentNode field = json[forward ? "next" : "previous"];
      auto it = net.byId.find(target);
      if (it == net.byId.end()) {
        auto other = allIds.find(target);
        if (other != allIds.end())
          field.Fail("\"" + target + "\" is a " + other->second + " node; " + net.what + " nodes link to " + net.what +
                     " nodes");
        field.Fail(std::string("no ") + net.what + " node \"" + target + "\"");
      }
      if (target == node->id) field.Fail("links the node to itself");
      const WorldLayout::PathNode& t = *net.nodes[it->second].first;
      const std::string& back = forward ? t.previous : t.next;
      if (back != node->id)
        field.Fail("node \"" + target + "\" has " + (forward ? "previous" : "next") + " \"" + back + "\", not \"" +
                   node->id + "\": links must pair up");
    }
  }
}

bool KnownLayer(const std::string& name) {
  for (const char* l : {"Default", WorldLayers::kGround, WorldLayers::kBuilding, WorldLayers::kWater,
                        WorldLayers::kProp, WorldLayers::kAnimal})
    if (name == l) return true;
  return false;
}

std::vector<std::string> Layers(const ContentNode& list, bool required) {
  std::vector<std::string> out;
  for (auto& n : list.Items()) {
    out.push_back(n.String());
    if (!KnownLayer(out.back()))
      n.Fail("no layer \"" + out.back() + "\" (Ground, Building, Water, Prop, Animal, Default)");
  }
  if (required && out.empty()) list.Fail("name at least one layer");
  return out;
}

WorldLayout::WalkerKind ReadWalkerKind(const ContentNode& n) {
  const std::string k = n.String();
  if (k == "people") return WorldLayout::WalkerKind::People;
  if (k == "cars") return WorldLayout::WalkerKind::Cars;
  n.Fail("expected \"people\" or \"cars\"");
}

// The fields every spawner and path controller shares; radii must be non-negative and in order.
template <class P>
void ReadSpawnRing(const ContentNode& n, P& p) {
  p.table = n["table"].String();
  if (p.table.empty()) n["table"].Fail("must name a spawn table");
  p.maxObjectCount = n["maxObjectCount"].Int(0, limits::kMaxObjectCountMax);
  p.spawnTime = n["spawnTime"].Float();
  if (p.spawnTime <= 0.f) n["spawnTime"].Fail("must be positive");
  p.spawnMinRadius = n["spawnMinRadius"].Float();
  p.spawnMaxRadius = n["spawnMaxRadius"].Float();
  p.spawnDestroyRadius = n["spawnDestroyRadius"].Float();
  for (const char* k : {"spawnMinRadius", "spawnMaxRadius", "spawnDestroyRadius"})
    if (n[k].Float() < 0.f) n[k].Fail("must not be negative");
  if (p.spawnMinRadius > p.spawnMaxRadius) n["spawnMinRadius"].Fail("is above spawnMaxRadius: nothing could spawn");
  if (p.spawnDestroyRadius < p.spawnMaxRadius)
    n["spawnDestroyRadius"].Fail("is below spawnMaxRadius: what spawns far out would be recalled at once");
}

template <class P>
void CheckUniqueId(const ContentNode& n, const std::vector<P>& done, const std::string& id) {
  if (id.empty()) n["id"].Fail("must not be empty");
  for (auto& d : done)
    if (d.id == id) n["id"].Fail("the id \"" + id + "\" is used twice");
}

const WorldLayout::PathNode* FindIn(const std::vector<WorldLayout::PathChain>& chains, std::string_view id) {
  for (auto& c : chains)
    for (auto& n : c.nodes)
      if (n.id == id) return &n;
  return nullptr;
}

// --- the ground and the start ---------------------------------------------------------

void ReadSize(const ContentNode& root, WorldLayout& w) {
  w.size = root["size"].Vec2();
  using namespace limits;
  if (w.size.x < kWorldSideMin || w.size.y < kWorldSideMin || w.size.x > kWorldSideMax || w.size.y > kWorldSideMax)
    root["size"].Fail("the world must be from " + Metres(kWorldSideMin) + " to " + Metres(kWorldSideMax) +
                      " on each side");
  w.grassColor = root.Color("grassColor", w.grassColor);
}

void ReadSpawn(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  const ContentNode spawn = root["spawn"];
  w.spawnPosition = spawn["position"].Vec3();
  if (!inside.Contains({w.spawnPosition.x, w.spawnPosition.z})) spawn["position"].Fail("lies outside the world");
  w.spawnYaw = spawn.Float("yaw", 0.f);
}

// --- streets -------------------------------------------------------------------------------

void ReadRoads(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("roads");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Road r;
    r.from = inside(n["from"]);
    r.to = inside(n["to"]);
    r.width = Size(n, "width", r.width, limits::kRoadWidthMax);
    r.pavement = Within(n, "pavement", r.pavement, 0.f, limits::kPavementMax);
    w.roads.push_back(r);
  }
}

void ReadCrossings(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("crossings");
  if (!items) return;
  for (auto& n : items->Items())
    w.crossings.push_back(
        {inside(n["position"]), n.Float("yaw", 0.f), Size(n, "length", 8.f, limits::kCrossingLengthMax)});
}

// --- buildings and gardens -------------------------------------------------------------------

void ReadHouses(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("houses");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::House h;
    h.id = n.String("id", "");
    h.position = inside(n["position"]);
    h.size = n["size"].Vec3();
    if (h.size.x <= 0.f || h.size.y <= 0.f || h.size.z <= 0.f) n["size"].Fail("every side must be positive");
    if (h.size.x > limits::kHouseSideMax || h.size.y > limits::kHouseSideMax || h.size.z > limits::kHouseSideMax)
      n["size"].Fail("every side must be at most " + Metres(limits::kHouseSideMax));
    h.yaw = n.Float("yaw", 0.f);
    h.wallColor = n.Color("wallColor", h.wallColor);
    h.roofColor = n.Color("roofColor", h.roofColor);
    w.houses.push_back(h);
  }
}

// --- garden gates ----------------------------------------------------------------------------
// A garden whose gate the content does not give has it in the side toward the street: the
// side from which a straight way out, as wide as the gate, reaches a pavement soonest
// without crossing a house or another garden, and there in the middle of the stretch that
// has such a way (so beside the house, not against its back wall). Where no side reaches
// a pavement (a row of houses facing the edge of the world) the gate opens where the way
// runs freely soonest to the edge, along which the town is open ground.
namespace gates {

constexpr float kHalf = WorldLayout::Garden::kGateHalfWidth;
constexpr float kRoom = 0.1f;         // the way out keeps this far from houses and fences
constexpr float kStep = 0.25f;        // between the places tried along a side
constexpr float kReach = 60.f;        // further than this is no way to the street
constexpr float kSameWay = 0.5f;      // ways this much longer than the shortest count as as good
constexpr float kToTheEdge = 1000.f;  // a way to the edge counts after every way to a pavement

// A rectangle turned in the ground plane: centre, the unit direction of its first half
// size, and its half sizes.
struct Box {
  glm::vec2 centre, u, half;
};

// Where a ray from `o` along the unit `d` enters the box (0 when it starts inside), or a
// negative number when it misses it.
float Enters(const Box& b, glm::vec2 o, glm::vec2 d) {
  const glm::vec2 v(-b.u.y, b.u.x);
  const glm::vec2 rel = o - b.centre;
  const float lo[2] = {rel.x * b.u.x + rel.y * b.u.y, rel.x * v.x + rel.y * v.y};
  const float ld[2] = {d.x * b.u.x + d.y * b.u.y, d.x * v.x + d.y * v.y};
  const float half[2] = {b.half.x, b.half.y};
  float near = 0.f, far = 1e9f;
  for (int a = 0; a < 2; ++a) {
    if (std::abs(ld[a]) < 1e-6f) {
      if (std::abs(lo[a]) > half[a]) return -1.f;
      continue;
    }
    float t1 = (-half[a] - lo[a]) / ld[a], t2 = (half[a] - lo[a]) / ld[a];
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return -1.f;
  }
  return near;
}

struct Town {
  std::vector<Box> solid;     // houses and gardens, a little grown
  std::vector<int> gardenOf;  // the garden index of each solid box, -1 for a house
  std::vector<Box> pavement;  // the streets with their pavements
  glm::vec2 half;             // of the world
};

Town TownOf(const WorldLayout& w) {
  Town t;
  t.half = w.size * 0.5f;
  for (auto& h : w.houses) {
    const glm::vec3 x = glm::angleAxis(glm::radians(h.yaw), glm::vec3(0.f, 1.f, 0.f)) * glm::vec3(1.f, 0.f, 0.f);
    t.solid.push_back({h.position, glm::normalize(glm::vec2(x.x, x.z)), glm::vec2(h.size.x, h.size.z) * 0.5f + kRoom});
    t.gardenOf.push_back(-1);
  }
  for (std::size_t i = 0; i < w.gardens.size(); ++i) {
    auto& g = w.gardens[i];
    const float fence = g.fenceHeight > 0.f ? (g.hedge ? 0.35f : 0.06f) : 0.f;
    t.solid.push_back({(g.min + g.max) * 0.5f, {1.f, 0.f}, (g.max - g.min) * 0.5f + fence + kRoom});
    t.gardenOf.push_back(static_cast<int>(i));
  }
  for (auto& r : w.roads) {
    const float len = glm::length(r.to - r.from);
    if (len < 1e-3f) continue;
    t.pavement.push_back({(r.from + r.to) * 0.5f, (r.to - r.from) / len, {len * 0.5f, r.width * 0.5f + r.pavement}});
  }
  return t;
}

// How long the way out from `p` along `d` is until it reaches a pavement (or, plus
// kToTheEdge, the world's edge); a negative number when a house or a garden closes it.
// `side` runs along the fence: the way is as wide as the gate.
float WayOut(const Town& t, int self, glm::vec2 p, glm::vec2 d, glm::vec2 side) {
  float reached = 1e9f;
  for (auto& b : t.pavement)
    if (const float e = Enters(b, p, d); e >= 0.f) reached = std::min(reached, e);
  float edge = 1e9f;  // where the ray leaves the world
  for (int a = 0; a < 2; ++a)
    if (std::abs(d[a]) > 1e-6f) edge = std::min(edge, ((d[a] > 0.f ? t.half[a] : -t.half[a]) - p[a]) / d[a]);
  const float end = std::min({reached, edge, kReach});
  for (std::size_t i = 0; i < t.solid.size(); ++i) {
    if (t.gardenOf[i] == self) continue;
    for (float across : {-kHalf - kRoom, 0.f, kHalf + kRoom})
      if (const float e = Enters(t.solid[i], p + side * across, d); e >= 0.f && e < end) return -1.f;
  }
  if (reached <= end) return reached;
  if (edge <= end) return edge + kToTheEdge;
  return -1.f;
}

glm::vec2 StreetGate(const Town& t, const WorldLayout::Garden& g, int self) {
  const glm::vec2 corners[4] = {g.min, {g.max.x, g.min.y}, g.max, {g.min.x, g.max.y}};
  // Clear of the fence or hedge that meets the side at each corner.
  const float fromCorner = kHalf + (g.hedge ? 0.35f : 0.06f) + kRoom;
  float bestWay = 1e9f;
  glm::vec2 best((g.min.x + g.max.x) * 0.5f, g.min.y);  // all closed in: where it always was
  for (int s = 0; s < 4; ++s) {
    const glm::vec2 a = corners[s], b = corners[(s + 1) % 4];
    const float len = glm::length(b - a);
    const glm::vec2 along = (b - a) / len;
    glm::vec2 out(along.y, -along.x);  // away from the garden
    if (glm::dot(out, (a + b) * 0.5f - (g.min + g.max) * 0.5f) < 0.f) out = -out;
    std::vector<float> at, way;
    for (float x = fromCorner; x <= len - fromCorner + 1e-4f; x += kStep) {
      at.push_back(x);
      way.push_back(WayOut(t, self, a + along * x, out, along));
    }
    float shortest = 1e9f;
    for (float w : way)
      if (w >= 0.f) shortest = std::min(shortest, w);
    if (shortest >= bestWay - 1e-3f) continue;
    // The longest stretch of places as good as the best: its middle.
    std::size_t runStart = 0, bestStart = 0, bestLength = 0;
    for (std::size_t i = 0; i <= way.size(); ++i) {
      const bool good = i < way.size() && way[i] >= 0.f && way[i] <= shortest + kSameWay;
      if (!good) {
        if (i - runStart > bestLength) {
          bestLength = i - runStart;
          bestStart = runStart;
        }
        runStart = i + 1;
      }
    }
    bestWay = shortest;
    best = a + along * ((at[bestStart] + at[bestStart + bestLength - 1]) * 0.5f);
  }
  return best;
}

}  // namespace gates

void ReadGardens(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("gardens");
  if (!items) return;
  std::vector<bool> gateGiven;
  for (auto& n : items->Items()) {
    WorldLayout::Garden g;
    g.min = inside(n["min"]);
    g.max = inside(n["max"]);
    if (g.min.x >= g.max.x || g.min.y >= g.max.y) n.Fail("min must be below max on both axes");
    g.fenceHeight = Within(n, "fenceHeight", g.fenceHeight, 0.f, limits::kFenceHeightMax);
    gateGiven.push_back(n.Has("gate"));
    if (gateGiven.back()) g.gate = inside(n["gate"]);
    g.color = n.Color("color", g.color);
    if (n.Has("hedge")) g.hedge = n["hedge"].Bool();
    w.gardens.push_back(g);
  }
  // Every garden is known now: each one's way out may be closed by another.
  const gates::Town town = gates::TownOf(w);
  for (std::size_t i = 0; i < w.gardens.size(); ++i)
    if (!gateGiven[i]) w.gardens[i].gate = gates::StreetGate(town, w.gardens[i], static_cast<int>(i));
}

// --- the park ------------------------------------------------------------------------------

WorldLayout::TreeKind ReadTreeKind(const ContentNode& n) {
  const std::string k = n.String();
  if (k == "broadleaf") return WorldLayout::TreeKind::Broadleaf;
  if (k == "conifer") return WorldLayout::TreeKind::Conifer;
  if (k == "birch") return WorldLayout::TreeKind::Birch;
  n.Fail("no tree kind \"" + k + "\" (broadleaf, conifer, birch)");
}

void ReadTrees(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("trees");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Tree t{inside(n["position"]), Size(n, "height", 6.f, limits::kTreeHeightMax),
                        Size(n, "crown", 2.5f, limits::kTreeCrownMax)};
    if (n.Has("kind")) t.kind = ReadTreeKind(n["kind"]);
    w.trees.push_back(t);
  }
}

void ReadBenches(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("benches");
  if (!items) return;
  for (auto& n : items->Items()) w.benches.push_back({inside(n["position"]), n.Float("yaw", 0.f)});
}

void ReadPaths(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("paths");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Path p;
    for (auto& pt : n["points"].Items()) p.points.push_back(inside(pt));
    if (p.points.size() < 2) n["points"].Fail("a path needs at least 2 points");
    p.width = Size(n, "width", p.width, limits::kPathWidthMax);
    w.paths.push_back(std::move(p));
  }
}

void ReadWater(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("water");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Water water;
    for (auto& pt : n["outline"].Items()) water.outline.push_back(inside(pt));
    if (water.outline.size() < 3) n["outline"].Fail("an outline needs at least 3 points");
    water.surfaceY = Within(n, "surfaceY", water.surfaceY, -limits::kWaterSurfaceLimit, limits::kWaterSurfaceLimit);
    water.depth = Size(n, "depth", water.depth, limits::kWaterDepthMax);
    w.water.push_back(std::move(water));
  }
}

// --- props and the doors to the areas -----------------------------------------------------

std::string Listed(std::span<const char* const> names) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

void ReadFurniture(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("furniture");
  if (!items) return;
  using Kind = WorldLayout::FurnitureKind;
  static constexpr Kind kinds[] = {Kind::Lamp, Kind::Bench, Kind::Bicycle, Kind::Bush, Kind::FlowerBed, Kind::Grass};
  for (auto& n : items->Items()) {
    WorldLayout::Furniture f;
    const std::string type = n["type"].String();
    const Kind* kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](Kind k) { return type == WorldLayout::FurnitureName(k); });
    if (kind == std::end(kinds)) {
      std::vector<const char*> names;
      for (Kind k : kinds) names.push_back(WorldLayout::FurnitureName(k));
      n["type"].Fail("no furniture \"" + type + "\" (" + Listed(names) + ")");
    }
    f.kind = *kind;
    f.position = inside(n["position"]);
    f.yaw = n.Float("yaw", 0.f);
    if (n.Has("size")) {
      f.size = n["size"].Vec2();
      if (f.size.x <= 0.f || f.size.y <= 0.f) n["size"].Fail("both sides must be positive");
      if (f.size.x > limits::kFurnitureSizeMax || f.size.y > limits::kFurnitureSizeMax)
        n["size"].Fail("both sides must be at most " + Metres(limits::kFurnitureSizeMax));
    }
    w.furniture.push_back(f);
  }
}

void ReadProps(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("props");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Prop p;
    p.type = n["type"].String();
    if (p.type.empty()) n["type"].Fail("must name a prop");
    if (std::find(std::begin(WorldLayout::kPropTypes), std::end(WorldLayout::kPropTypes), p.type) ==
        std::end(WorldLayout::kPropTypes))
      n["type"].Fail("no prop \"" + p.type + "\" (" + Listed(WorldLayout::kPropTypes) + ")");
    p.position = inside(n["position"]);
    p.yaw = n.Float("yaw", 0.f);
    w.props.push_back(std::move(p));
  }
}

void ReadEntrances(const ContentNode& root, const LayoutBounds& inside, WorldLayout& w) {
  auto items = root.Optional("entrances");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::Entrance e;
    e.scene = n["scene"].String();
    if (e.scene.empty()) n["scene"].Fail("must name the area scene");
    e.position = inside(n["position"]);
    e.yaw = n.Float("yaw", 0.f);
    w.entrances.push_back(std::move(e));
  }
}

// --- walkers: the networks, their spawn zones, the spawners and path controllers ---------

// Both networks as read, with every node id of either (ids are unique over both).
struct Networks {
  std::unordered_map<std::string, const char*> allIds;  // id -> "footpath" or "road"
  Network foot, road;
  explicit Networks(WorldLayout& w) : foot{"footpath", &w.footpaths, {}, {}}, road{"road", &w.roadLoops, {}, {}} {}
};

void ReadWalkerNetworks(const ContentNode& root, const LayoutBounds& inside, Networks& nets) {
  ReadChains(root, "footpaths", nets.foot, nets.allIds, inside);
  ReadChains(root, "roadLoops", nets.road, nets.allIds, inside);
  CheckLinks(nets.foot, nets.allIds);
  CheckLinks(nets.road, nets.allIds);
}

void ReadPathZones(const ContentNode& root, const LayoutBounds& inside, const Networks& nets, WorldLayout& w) {
  auto items = root.Optional("pathZones");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::PathZone z;
    z.id = n.String("id", "");
    z.kind = ReadWalkerKind(n["kind"]);
    z.min = inside(n["min"]);
    z.max = inside(n["max"]);
    if (z.min.x >= z.max.x || z.min.y >= z.max.y) n.Fail("min must be below max on both axes");
    z.height = Size(n, "height", z.height, limits::kZoneHeightMax);
    const bool people = z.kind == WorldLayout::WalkerKind::People;
    const Network& net = people ? nets.foot : nets.road;
    for (auto& item : n["nodes"].Items()) {
      std::string id = item.String();
      auto it = net.byId.find(id);
      if (it == net.byId.end()) {
        auto other = nets.allIds.find(id);
        if (other != nets.allIds.end())
          item.Fail("\"" + id + "\" is a " + other->second + " node; a " + (people ? "people" : "cars") +
                    " zone starts walkers on " + net.what + " nodes");
        item.Fail(std::string("no ") + net.what + " node \"" + id + "\"");
      }
      const glm::vec2 p = net.nodes[it->second].first->position;
      if (p.x < z.min.x || p.x > z.max.x || p.y < z.min.y || p.y > z.max.y)
        item.Fail("node \"" + id + "\" lies outside the zone");
      z.nodes.push_back(std::move(id));
    }
    if (z.nodes.empty()) n["nodes"].Fail("a zone needs at least one node to start walkers on");
    w.pathZones.push_back(std::move(z));
  }
}

void ReadSpawners(const ContentNode& root, WorldLayout& w) {
  auto items = root.Optional("spawners");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::SpawnerPlacement s;
    s.id = n["id"].String();
    CheckUniqueId(n, w.spawners, s.id);
    const std::string kind = n["kind"].String();
    if (kind == "animals")
      s.kind = WorldLayout::SpawnerPlacement::Kind::Animals;
    else if (kind == "mate")
      s.kind = WorldLayout::SpawnerPlacement::Kind::Mate;
    else
      n["kind"].Fail("expected \"animals\" or \"mate\"");
    ReadSpawnRing(n, s);
    s.allowLayers = Layers(n["allowLayers"], true);
    if (auto on = n.Optional("onLayers")) s.onLayers = Layers(*on, false);
    if (auto m = n.Optional("minPlayerLevel")) s.minPlayerLevel = m->Int(0, limits::kPlayerLevelMax);
    w.spawners.push_back(std::move(s));
  }
}

void ReadPathControllers(const ContentNode& root, WorldLayout& w) {
  auto items = root.Optional("pathControllers");
  if (!items) return;
  for (auto& n : items->Items()) {
    WorldLayout::PathControllerPlacement c;
    c.id = n["id"].String();
    CheckUniqueId(n, w.pathControllers, c.id);
    c.kind = ReadWalkerKind(n["kind"]);
    ReadSpawnRing(n, c);
    c.dontSpawnIfCloserThen = n.Float("dontSpawnIfCloserThen", c.dontSpawnIfCloserThen);
    if (c.dontSpawnIfCloserThen < 0.f) n["dontSpawnIfCloserThen"].Fail("must not be negative");
    w.pathControllers.push_back(std::move(c));
  }
}

}  // namespace

const char* WorldLayout::FurnitureName(FurnitureKind kind) {
  switch (kind) {
    case FurnitureKind::Lamp:
      return "lamp";
    case FurnitureKind::Bench:
      return "bench";
    case FurnitureKind::Bicycle:
      return "bicycle";
    case FurnitureKind::Bush:
      return "bush";
    case FurnitureKind::FlowerBed:
      return "flowerBed";
    case FurnitureKind::Grass:
      return "grass";
  }
  return "?";
}

const WorldLayout::PathNode* WorldLayout::FindFootpathNode(std::string_view id) const { return FindIn(footpaths, id); }
const WorldLayout::PathNode* WorldLayout::FindRoadNode(std::string_view id) const { return FindIn(roadLoops, id); }

WorldLayout WorldLayout::Load(const std::filesystem::path& file) {
  const nlohmann::json doc = ContentNode::ParseFile(file);
  const ContentNode root(doc, file.filename().string(), "");
  WorldLayout w;
  ReadSize(root, w);
  const LayoutBounds inside(w.size);
  ReadSpawn(root, inside, w);
  ReadRoads(root, inside, w);
  ReadCrossings(root, inside, w);
  ReadHouses(root, inside, w);
  ReadGardens(root, inside, w);
  ReadTrees(root, inside, w);
  ReadBenches(root, inside, w);
  ReadPaths(root, inside, w);
  ReadWater(root, inside, w);
  ReadFurniture(root, inside, w);
  ReadProps(root, inside, w);
  ReadEntrances(root, inside, w);
  Networks nets(w);
  ReadWalkerNetworks(root, inside, nets);
  ReadPathZones(root, inside, nets, w);
  ReadSpawners(root, w);
  ReadPathControllers(root, w);
  return w;
}

}  // namespace Thornquill::Game
