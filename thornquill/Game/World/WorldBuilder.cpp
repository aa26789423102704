/*
 * Turns a WorldLayout into scene objects, colliders and a navigation mesh. BuildWorld() defines
 * the layers and prop prefabs, then runs the Builder's steps one after another under a single root
 * and adds a WorldFinisher, which merges the static meshes and builds the navigation from the
 * colliders the steps left behind. The layer given to an object therefore matters beyond drawing:
 * ground colliders become walkable surface, building colliders become obstacles, and the rest is
 * left out. GroundHeight() is the common source of height for the terrain and for what stands on
 * it. Random-looking detail is computed from positions, so the same layout gives the same town.
 */
#include "thornquill/Game/World/WorldBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/StaticBatch.h"
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {
namespace {

namespace shapes = engine::render::shapes;
using engine::render::Material;
using engine::render::MaterialPtr;
using engine::render::Mesh;
using engine::render::MeshPtr;
using engine::render::MeshRenderer;

constexpr float kKerb = 0.15f;       // pavements stand this high above the street
constexpr float kGrid = 2.f;         // terrain grid spacing
constexpr float kChunk = 50.f;       // terrain render/collision chunk size
constexpr float kOutskirts = 500.f;  // how far the fields beyond the walls reach
constexpr float kShore = 2.5f;       // the bank slopes down over this distance outside the water

glm::vec4 Rgb(float r, float g, float b) { return {r, g, b, 1.f}; }
const glm::vec4 kAsphalt = Rgb(0.25f, 0.26f, 0.28f);
const glm::vec4 kPavement = Rgb(0.68f, 0.67f, 0.64f);
const glm::vec4 kStripe = Rgb(0.93f, 0.93f, 0.9f);
const glm::vec4 kSand = Rgb(0.78f, 0.71f, 0.52f);
const glm::vec4 kPathColor = Rgb(0.74f, 0.64f, 0.46f);
const glm::vec4 kWood = Rgb(0.55f, 0.38f, 0.22f);
const glm::vec4 kFence = Rgb(0.92f, 0.9f, 0.84f);
const glm::vec4 kTrunk = Rgb(0.42f, 0.3f, 0.2f);
const glm::vec4 kLeaves = Rgb(0.25f, 0.5f, 0.22f);
const glm::vec4 kDoor = Rgb(0.38f, 0.25f, 0.18f);
const glm::vec4 kGlass = Rgb(0.55f, 0.72f, 0.85f);
const glm::vec4 kHedge = Rgb(0.2f, 0.42f, 0.18f);
const glm::vec4 kConifer = Rgb(0.14f, 0.36f, 0.2f);
const glm::vec4 kBirchBark = Rgb(0.9f, 0.89f, 0.84f);
const glm::vec4 kBirchLeaves = Rgb(0.5f, 0.68f, 0.3f);
const glm::vec4 kIron = Rgb(0.2f, 0.22f, 0.24f);
const glm::vec4 kLampGlow = Rgb(1.f, 0.93f, 0.7f);
const glm::vec4 kSoil = Rgb(0.36f, 0.25f, 0.16f);
const glm::vec4 kBedEdge = Rgb(0.6f, 0.58f, 0.55f);
const glm::vec4 kStem = Rgb(0.22f, 0.48f, 0.2f);
const std::array<glm::vec4, 6> kBlossoms{Rgb(0.93f, 0.3f, 0.35f), Rgb(0.98f, 0.85f, 0.25f), Rgb(0.95f, 0.95f, 0.95f),
                                         Rgb(0.65f, 0.4f, 0.85f), Rgb(0.98f, 0.55f, 0.2f),  Rgb(0.95f, 0.55f, 0.75f)};
const std::array<glm::vec4, 4> kBikeFrames{Rgb(0.75f, 0.15f, 0.15f), Rgb(0.15f, 0.35f, 0.7f), Rgb(0.2f, 0.55f, 0.35f),
                                           Rgb(0.85f, 0.8f, 0.75f)};

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// A repeatable value in -1 … 1 for a point of the ground: patchy shading of grass and asphalt.
float Speckle(float x, float z) {
  // Unsigned arithmetic: the products wrap (a signed product would overflow).
  const auto cell = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(v * 1.7f))); };
  // Points in the same cell of about 0.59 m (1 / 1.7) share a value. The cell number goes through
  // a signed integer first, because converting a negative float straight to unsigned is undefined.
  const std::uint32_t h = (cell(x) * 73856093u) ^ (cell(z) * 19349663u);
  std::uint32_t v = h * 2654435761u;
  // Only the low 16 bits are used below, so the high bits are folded into them first.
  v ^= v >> 15;
  // Maps 0 to -1 and 65535 to 1.
  return static_cast<float>(v & 0xffffu) / 32767.5f - 1.f;
}

// A road's surface: a grid a few metres square along it, each corner a little lighter or darker.
Mesh RoadSurface(float width, float len, const glm::vec2& mid, const glm::vec2& dir, const glm::vec4& color) {
  Mesh m;
  // Rows are at most 3 m long: a 10 m road gets 4 rows of 2.5 m, and a very short one still gets
  // 1.
  const int across = 3, along = std::max(1, static_cast<int>(std::ceil(len / 3.f)));
  for (int j = 0; j <= along; ++j)
    for (int i = 0; i <= across; ++i) {
      const float x = (static_cast<float>(i) / across - 0.5f) * width;
      const float z = (static_cast<float>(j) / along - 0.5f) * len;
      m.positions.push_back({x, 0, z});
      // The mesh stays in the road's own space, but the shading is looked up at the point where
      // the vertex will end up. Local +X maps to (dir.y, -dir.x), which has to agree with the yaw
      // the caller places the mesh with.
      const glm::vec2 world = mid + dir * z + glm::vec2(dir.y, -dir.x) * x;
      const float n = 0.07f * Speckle(world.x, world.y);
      m.colors.push_back(glm::vec4(glm::vec3(color) * (1.f + n), color.a));
    }
  m.normals.assign(m.positions.size(), glm::vec3(0, 1, 0));
  for (int j = 0; j < along; ++j)
    for (int i = 0; i < across; ++i) {
      // a and b are neighbours across the road, c and d the same pair one row further on. The
      // order a, c, b makes the triangles face up.
      const auto a = static_cast<std::uint32_t>(j * (across + 1) + i), b = a + 1, c = a + (across + 1), d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

glm::mat4 Pose(const glm::vec3& p, float yawDeg = 0.f, const glm::vec3& scale = glm::vec3(1.f)) {
  // Applied right to left: scale, then turn, then move. The scale thus works along the piece's own
  // axes, and the turn does not shift its position.
  return glm::translate(glm::mat4(1.f), p) * glm::mat4_cast(Yaw(yawDeg)) * glm::scale(glm::mat4(1.f), scale);
}

// A small repeatable random sequence for the details of one piece (blossoms, tufts, shades).
struct Scatter {
  std::uint32_t state;
  // Seeds from the position in 10 cm steps plus a salt, so the same spot always yields the same
  // details and different salts give different sequences there. With x, z and salt all 0 the first
  // three terms vanish and the last constant alone supplies the state; a state of 0 would make
  // Next() return 0 for ever.
  Scatter(float x, float z, std::uint32_t salt)
      : state((static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(x * 10.f))) * 73856093u) ^
              (static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(z * 10.f))) * 19349663u) ^
              (salt * 83492791u) ^ 0x9e3779b9u) {}
  // A xorshift step, of which the low 24 bits are used, as many as a float holds exactly. Both
  // ends can occur, so code that picks an array index has to allow for a result of exactly 1.
  float Next() {  // 0 … 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xffffffu) / 16777215.f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Alpha is kept as it is. The clamp matters for factors above 1: 0.95 * 1.1 = 1.045 becomes 1.
glm::vec4 Shade(const glm::vec4& c, float f) { return glm::vec4(glm::clamp(glm::vec3(c) * f, 0.f, 1.f), c.a); }

// A wooden bench, the seat facing local +Z.
Mesh BenchMesh() {
  Mesh m;
  // Shapes are centred on their origin, so parts are placed by their middle: this seat, 0.08 thick
  // at 0.45, has its top at 0.49.
  shapes::Append(m, shapes::Box({1.8f, 0.08f, 0.5f}), Pose({0.f, 0.45f, 0.f}), kWood);
  shapes::Append(m, shapes::Box({1.8f, 0.4f, 0.06f}), Pose({0.f, 0.75f, -0.25f}), kWood);
  for (float x : {-0.8f, 0.8f}) shapes::Append(m, shapes::Box({0.08f, 0.45f, 0.45f}), Pose({x, 0.22f, 0.f}), kTrunk);
  return m;
}
// The collision box for both ways a bench is placed, in Vegetation() and in BuildFurniture(). It
// is separate from the mesh, so changed bench measures have to be carried over by hand.
constexpr glm::vec3 kBenchSize{1.8f, 0.9f, 0.6f};

// A street lamp: a tapered post, its arm and lantern reaching over local +Z.
constexpr float kLampHeight = 4.2f;
Mesh LampMesh() {
  Mesh m;
  shapes::Append(m, shapes::Cylinder(0.17f, 0.3f, 6), Pose({0.f, 0.15f, 0.f}), kIron);
  shapes::Append(m, shapes::Frustum(0.09f, 0.055f, kLampHeight, 6), Pose({0.f, kLampHeight / 2, 0.f}), kIron);
  shapes::Append(m, shapes::Box({0.08f, 0.08f, 0.9f}), Pose({0.f, kLampHeight - 0.1f, 0.42f}), kIron);
  shapes::Append(m, shapes::Frustum(0.26f, 0.08f, 0.22f, 6), Pose({0.f, kLampHeight - 0.2f, 0.85f}), kIron);
  // Sits flush under the lantern's hood: the hood's lower edge is at 4.2 - 0.2 - 0.11 = 3.89, and
  // so is the top of the glow, 4.2 - 0.38 + 0.07.
  shapes::Append(m, shapes::Cylinder(0.16f, 0.14f, 6), Pose({0.f, kLampHeight - 0.38f, 0.85f}), kLampGlow);
  return m;
}

// A parked bicycle along local X: two wheels, a frame in its colour, saddle and handlebar.
Mesh BicycleMesh(const glm::vec4& frame) {
  Mesh m;
  const float r = 0.34f, wheelBase = 1.05f;
  // Turns a shape's axis from up to sideways (+Y to +Z), so that wheels and hubs stand in the
  // bicycle's XY plane. It is multiplied on the right of Pose and so acts before the move.
  const glm::mat4 upright = glm::rotate(glm::mat4(1.f), glm::radians(90.f), glm::vec3(1, 0, 0));
  for (float x : {-wheelBase / 2, wheelBase / 2}) {
    shapes::Append(m, shapes::Torus(r, 0.035f, 10, 3), Pose({x, r, 0.f}) * upright, kIron);
    shapes::Append(m, shapes::Cylinder(0.04f, 0.1f, 5), Pose({x, r, 0.f}) * upright, Rgb(0.7f, 0.7f, 0.72f));
  }
  // The frame (in the bicycle's XY plane): the down tube and top tube to the seat post, the
  // chain stays, the fork.
  const auto tube = [&](glm::vec3 a, glm::vec3 b, const glm::vec4& c) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    // The box is long in Y; turning it about Z by this angle points it from a to b. With d = (1,
    // 0, 0) the angle is -90° and +Y becomes +X. The turn ignores d.z, so both ends must share the
    // same z.
    const glm::mat4 turn = glm::rotate(glm::mat4(1.f), -std::atan2(d.x, d.y), glm::vec3(0, 0, 1));
    shapes::Append(m, shapes::Box({0.05f, len, 0.05f}), glm::translate(glm::mat4(1.f), (a + b) * 0.5f) * turn, c);
  };
  const glm::vec3 rear(-wheelBase / 2, r, 0.f), front(wheelBase / 2, r, 0.f);
  const glm::vec3 crank(-0.05f, r, 0.f), seat(-0.2f, 0.86f, 0.f), head(0.38f, 0.86f, 0.f);
  tube(crank, seat, frame);
  tube(crank, head, frame);
  tube(seat, head, frame);
  tube(rear, crank, frame);
  tube(rear, seat, frame);
  tube(front, head + glm::vec3(0.02f, 0.1f, 0.f), frame);
  shapes::Append(m, shapes::Box({0.26f, 0.06f, 0.12f}), Pose(seat + glm::vec3(-0.03f, 0.06f, 0.f)), kIron);
  shapes::Append(m, shapes::Box({0.05f, 0.05f, 0.55f}), Pose(head + glm::vec3(0.03f, 0.13f, 0.f)), kIron);
  return m;
}
// The box is 0.3 deep while the handlebar is 0.55 wide, so the ends of the handlebar do not
// collide.
constexpr glm::vec3 kBicycleSize{1.75f, 1.f, 0.3f};

// A bush about `width` across: a few overlapping flat-shaded blobs.
float BushHeight(float width) { return width * 0.55f + 0.25f; }
Mesh BushMesh(float width, Scatter& rnd) {
  Mesh m;
  // The same function sizes the collider in BuildFurniture(), which keeps mesh and collision in
  // step; a bush 1 m wide is 0.8 m high.
  const float h = BushHeight(width);
  const int blobs = 3;
  for (int i = 0; i < blobs; ++i) {
    const float a = rnd.Range(0.f, 6.2832f), off = width * 0.18f;
    const float rad = width * rnd.Range(0.3f, 0.42f);
    // The vertical scale makes each blob 0.9 * h tall whatever its radius. For width 1 (h = 0.8)
    // and rad 0.4, the centre is at min(0.48, 0.36) + 0.05 = 0.41 and the blob spans 0.05 to 0.77.
    shapes::Append(m, shapes::Sphere(rad, 7, 4),
                   Pose({std::cos(a) * off, std::min(h - rad * 0.8f, rad * 0.9f) + 0.05f, std::sin(a) * off}, 0.f,
                        {1.f, h / (2.f * rad) * 0.9f, 1.f}),
                   Shade(kHedge, rnd.Range(0.85f, 1.2f)));
  }
  return m;
}

// A flower bed of size (x, z): a dark soil bed with a stone edge and rows of flowers.
Mesh FlowerBedMesh(glm::vec2 size, Scatter& rnd) {
  Mesh m;
  // The layers overlap a little so no gap shows: edge 0 to 0.1, soil 0.09 to 0.13, leaves 0.12 to
  // 0.28.
  shapes::Append(m, shapes::Box({size.x + 0.16f, 0.1f, size.y + 0.16f}), Pose({0.f, 0.05f, 0.f}), kBedEdge);
  shapes::Append(m, shapes::Box({size.x, 0.04f, size.y}), Pose({0.f, 0.11f, 0.f}), kSoil);
  // a low mass of leaves over the soil, the blossoms on short stems above it
  shapes::Append(m, shapes::Box({std::max(0.02f, size.x - 0.1f), 0.16f, std::max(0.02f, size.y - 0.1f)}),
                 Pose({0.f, 0.2f, 0.f}), kStem);
  // One flower per full half metre, and at least one: a side of 1.2 m gives 2, a side of 0.3 m
  // gives 1.
  const int nx = std::max(1, static_cast<int>(size.x / 0.5f)), nz = std::max(1, static_cast<int>(size.y / 0.5f));
  // Next() can return exactly 1, so the factor is 5.99 and not 6: the index then stops at 5, the
  // last blossom. The two picks are independent and may be the same colour.
  const glm::vec4 main = kBlossoms[static_cast<std::size_t>(rnd.Next() * 5.99f)];
  const glm::vec4 second = kBlossoms[static_cast<std::size_t>(rnd.Next() * 5.99f)];
  const Mesh stem = shapes::Cone(0.03f, 1.f, 3), blossom = shapes::Cone(0.15f, 0.12f, 5);
  // Puts a cone on its tip, which makes an open blossom. Its tip ends 0.04 below the top of the
  // stem, so the two join.
  const glm::mat4 upsideDown = glm::rotate(glm::mat4(1.f), glm::radians(180.f), glm::vec3(1, 0, 0));
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      // The middle of cell i, moved to coordinates around the bed's centre and then shifted by up
      // to 8 cm so the rows look planted by hand.
      const float x = (static_cast<float>(i) + 0.5f) / nx * size.x - size.x / 2 + rnd.Range(-0.08f, 0.08f);
      const float z = (static_cast<float>(j) + 0.5f) / nz * size.y - size.y / 2 + rnd.Range(-0.08f, 0.08f);
      const float h = rnd.Range(0.12f, 0.3f);
      // The stem cone is 1 high, so the Y scale h is its length in metres; it starts at 0.28, the
      // top of the leaves.
      shapes::Append(m, stem, Pose({x, 0.28f + h / 2, z}, 0.f, {1.f, h, 1.f}), kStem);
      // Every third diagonal takes the second colour.
      const glm::vec4 c = (i + j) % 3 == 0 ? second : main;
      shapes::Append(m, blossom, Pose({x, 0.3f + h, z}, rnd.Range(0.f, 90.f)) * upsideDown,
                     Shade(c, rnd.Range(0.9f, 1.1f)));
    }
  return m;
}

// A patch of grass tufts over size (x, z): a few thin blades each, some darker, some lighter.
Mesh GrassMesh(glm::vec2 size, const glm::vec4& grass, Scatter& rnd) {
  Mesh m;
  // About 0.3 tufts per square metre, within limits: 2 x 3 m gives 1, while 10 x 10 m would give
  // 30 and is held at 24.
  const int tufts = std::clamp(static_cast<int>(size.x * size.y * 0.3f), 1, 24);
  const Mesh blade = shapes::Cone(0.05f, 1.f, 3);
  for (int t = 0; t < tufts; ++t) {
    const glm::vec3 at(rnd.Range(-size.x / 2, size.x / 2), 0.f, rnd.Range(-size.y / 2, size.y / 2));
    const glm::vec4 c = Shade(grass, rnd.Range(0.8f, 1.25f));
    for (int b = 0; b < 2; ++b) {
      const float h = rnd.Range(0.2f, 0.4f);
      const glm::mat4 lean = glm::rotate(glm::mat4(1.f), glm::radians(rnd.Range(-20.f, 20.f)), glm::vec3(1, 0, 0)) *
                             glm::rotate(glm::mat4(1.f), glm::radians(rnd.Range(-20.f, 20.f)), glm::vec3(0, 0, 1));
      // Read from the right: stretch the blade to h, raise it so its foot is at the origin, lean
      // it, then move it to its tuft. Leaning before raising would swing the foot off the ground.
      shapes::Append(m, blade,
                     glm::translate(glm::mat4(1.f), at + glm::vec3(rnd.Range(-0.08f, 0.08f), 0.f, 0.f)) * lean *
                         glm::translate(glm::mat4(1.f), {0.f, h / 2, 0.f}) * glm::scale(glm::mat4(1.f), {1.f, h, 1.f}),
                     c);
    }
  }
  return m;
}

// Materials by colour: the static batcher bakes colours into the merged vertices.
struct Materials {
  std::map<std::array<int, 4>, MaterialPtr> byColor;
  MaterialPtr white = Material::Make(glm::vec4(1.f));
  MaterialPtr water = Material::MakeWater();
  MaterialPtr Get(const glm::vec4& c) {
    // Colours are compared in steps of 1/255, cut off and not rounded, so nearly equal colours
    // share one material. Channels outside 0 to 1 still make valid keys.
    const std::array<int, 4> key{int(c.r * 255), int(c.g * 255), int(c.b * 255), int(c.a * 255)};
    auto& m = byColor[key];
    // operator[] has just inserted an empty pointer for a new colour; it is filled here on first
    // use.
    if (!m) m = Material::Make(c);
    return m;
  }
};

// Carries what the building steps share: the scene, the layout, the running counts, the materials
// and the root they attach to. It holds the scene and the layout by reference and so must not
// outlive them. BuildWorld() fills it by position, so the order of the members is part of how it
// is used.
struct Builder {
  engine::Scene& scene;
  const WorldLayout& w;
  WorldBuildStats stats;
  Materials mats;
  // Four layer numbers of the same type, set by position in BuildWorld(): swapping two here would
  // still compile but put objects on the wrong layers, and with that change the navigation.
  int ground, building, water, prop;
  // Set by BuildWorld() before the first step, as the steps attach their groups to it without
  // checking.
  engine::SceneObject* root = nullptr;

  // Creates a child and counts it. Objects made in another way, such as furniture and props, have
  // to be added to stats.objects by their own step.
  engine::SceneObject& Child(engine::SceneObject& parent, const std::string& name, int layer) {
    auto& o = parent.CreateChild(name);
    o.SetLayer(layer);
    ++stats.objects;
    return o;
  }

  // Takes the mesh by value so the caller can move it in. One colour serves the whole mesh here,
  // with the material shared among equal colours.
  void Render(engine::SceneObject& o, Mesh mesh, const glm::vec4& color, bool isStatic = true) {
    mesh.MarkChanged();
    auto& r = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), mats.Get(color));
    r.isStatic = isStatic;
  }
  // For meshes that bring a colour per vertex: they share the one white material whatever their
  // colours.
  void RenderColored(engine::SceneObject& o, Mesh mesh, bool isStatic = true) {
    mesh.MarkChanged();
    auto& r = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), mats.white);
    r.isStatic = isStatic;
  }
  // The centre is in the object's own space; objects stand with their origin on the ground, so
  // callers pass half the height as y. The collider is returned so that it can be made a trigger.
  engine::BoxCollider& Box(engine::SceneObject& o, const glm::vec3& size, const glm::vec3& center) {
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.SetSize(size);
    c.SetCenter(center);
    ++stats.colliders;
    return c;
  }

  // --- terrain -------------------------------------------------------------------------
  void Terrain() {
    const glm::vec2 half = w.size * 0.5f;
    // Rounded up, so a size that is no multiple of 50 ends in a smaller chunk. 120 m gives 3
    // chunks from -60, the last running from 40 to 60 because x1 is held at the edge.
    const int chunksX = static_cast<int>(std::ceil(w.size.x / kChunk));
    const int chunksZ = static_cast<int>(std::ceil(w.size.y / kChunk));
    auto& terrain = Child(*root, "Terrain", ground);
    for (int cz = 0; cz < chunksZ; ++cz)
      for (int cx = 0; cx < chunksX; ++cx) {
        const float x0 = -half.x + cx * kChunk, z0 = -half.y + cz * kChunk;
        const float x1 = std::min(x0 + kChunk, half.x), z1 = std::min(z0 + kChunk, half.y);
        // The cell count is rounded and the cells stretched to fit, so the last vertex falls on
        // the chunk's edge: 25 m becomes 13 cells of about 1.92 m.
        const int nx = static_cast<int>(std::round((x1 - x0) / kGrid)),
                  nz = static_cast<int>(std::round((z1 - z0) / kGrid));
        Mesh m;
        for (int j = 0; j <= nz; ++j)
          for (int i = 0; i <= nx; ++i) {
            const float x = x0 + (x1 - x0) * i / nx, z = z0 + (z1 - z0) * j / nz;
            const float y = GroundHeight(w, x, z);
            m.positions.push_back({x, y, z});
            glm::vec4 c = w.grassColor;
            // Sand starts just below street level. Under -0.4 it turns gradually to mud, half way
            // at -1.15 and fully from -1.9 down.
            if (y < -0.02f)
              c = y < -0.4f ? glm::mix(kSand, Rgb(0.35f, 0.33f, 0.25f), std::min(1.f, (-y - 0.4f) / 1.5f)) : kSand;
            // a little variation so the grass is not one flat colour
            const float n = std::sin(x * 0.37f) * std::cos(z * 0.29f) * 0.04f + Speckle(x, z) * 0.05f;
            // The two waves add up to 9% either way, applied to the colour but not to alpha.
            m.colors.push_back(glm::vec4(glm::vec3(c) * (1.f + n), 1.f));
          }
        for (int j = 0; j < nz; ++j)
          for (int i = 0; i < nx; ++i) {
            const std::uint32_t a = j * (nx + 1) + i, b = a + 1, c = a + (nx + 1), d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
          }
        m.RecalculateNormals();
        auto& chunk = Child(terrain, "Chunk", ground);
        // A chunk that is flat throughout (everywhere but the pond's banks) collides as its
        // two corner triangles: the same surface, a fraction of the contact work.
        const float y0 = m.positions.front().y;
        // An exact comparison is enough, since GroundHeight() returns exactly 0 away from the
        // water.
        const bool flat =
            std::all_of(m.positions.begin(), m.positions.end(), [&](const glm::vec3& p) { return p.y == y0; });
        std::vector<glm::vec3> verts;
        std::vector<int> idx;
        if (flat) {
          verts = {{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}};
          // The same winding as the grid above, so the two big triangles face up as well.
          idx = {0, 2, 1, 1, 2, 3};
        } else {
          // Copied, because m itself is moved into the renderer below.
          verts = m.positions;
          idx.assign(m.indices.begin(), m.indices.end());
        }
        auto& col = chunk.AddComponent<engine::MeshCollider>();
        col.SetMesh(std::move(verts), std::move(idx));
        ++stats.colliders;
        RenderColored(chunk, std::move(m));
      }
  }

  // --- streets ---------------------------------------------------------------------------
  void Streets() {
    auto& streets = Child(*root, "Streets", ground);
    for (std::size_t ri = 0; ri < w.roads.size(); ++ri) {
      const auto& r = w.roads[ri];
      const glm::vec2 d = r.to - r.from;
      const float len = glm::length(d);
      // Too short to have a usable direction; this also keeps the division by len below away from
      // 0.
      if (len < 0.1f) continue;
      const glm::vec2 dir = d / len;
      const float yaw = glm::degrees(std::atan2(dir.x, dir.y));  // local +Z along the road
      const glm::vec2 mid = (r.from + r.to) * 0.5f;
      auto& road = Child(streets, "Road", ground);
      Mesh asphalt;
      shapes::Append(asphalt, RoadSurface(r.width, len, mid, dir, kAsphalt), Pose({mid.x, 0.02f, mid.y}, yaw));
      // dashed centre line
      for (float t = -len / 2 + 2.f; t < len / 2 - 2.f; t += 6.f)
        shapes::Append(asphalt, shapes::Plane(0.15f, 2.5f),
                       Pose({mid.x + dir.x * (t + 1.25f), 0.03f, mid.y + dir.y * (t + 1.25f)}, yaw), kStripe);
      RenderColored(road, std::move(asphalt));

      // Pavements on both sides, broken where another road crosses this one.
      std::vector<std::pair<float, float>> gaps;  // along the road, in [0, len]
      for (std::size_t oi = 0; oi < w.roads.size(); ++oi) {
        if (oi == ri) continue;
        const auto& o = w.roads[oi];
        const glm::vec2 od = o.to - o.from;
        const float denom = dir.x * od.y - dir.y * od.x;
        if (std::abs(denom) < 1e-4f) continue;  // parallel
        const glm::vec2 rel = o.from - r.from;
        // Where the two centre lines meet. dir has length 1, so t is in metres along this road; od
        // keeps its full length, so u runs from 0 to 1 along the other one. That is why the test
        // below compares t with len but u with 1.
        const float t = (rel.x * od.y - rel.y * od.x) / denom;
        const float u = (rel.x * dir.y - rel.y * dir.x) / denom;
        if (t < 0.f || t > len || u < 0.f || u > 1.f) continue;
        // The gap is as wide as the other road. An 8 m road crossing at 40 m opens 36 to 44, which
        // leaves a 100 m road with pavements 0 to 36 and 44 to 100.
        gaps.push_back({t - o.width / 2, t + o.width / 2});
      }
      // The sweep below goes along the road once and needs the gaps in order of their start.
      std::sort(gaps.begin(), gaps.end());
      std::vector<std::pair<float, float>> pieces;
      float at = 0.f;
      for (auto& g : gaps) {
        // Pieces of half a metre or less are dropped. A junction at the very start gives a gap
        // from below 0, which adds no piece and just moves `at` forward.
        if (g.first > at + 0.5f) pieces.push_back({at, g.first});
        // max, because a gap may lie inside the one before: after 36 to 44, a gap of 38 to 40 must
        // not pull the position back.
        at = std::max(at, g.second);
      }
      if (len > at + 0.5f) pieces.push_back({at, len});
      for (int side = -1; side <= 1; side += 2) {
        // side flips the normal, so the same pieces are laid left and right of the road.
        const glm::vec2 normal(dir.y * side, -dir.x * side);
        // From the road's centre line to the middle of the pavement: 8 m wide with 2 m pavements
        // gives 5.
        const float off = r.width / 2 + r.pavement / 2;
        for (auto& [a, b] : pieces) {
          const float plen = b - a, pmid = (a + b) / 2;
          const glm::vec2 c = r.from + dir * pmid + normal * off;
          auto& pave = Child(streets, "Pavement", ground);
          pave.Node().SetPosition({c.x, 0.f, c.y});
          pave.Node().SetRotation(Yaw(yaw));
          // On the ground layer, so BuildWorldNavigation() takes the slab as walkable surface and
          // not as an obstacle.
          Box(pave, {r.pavement, kKerb, plen}, {0.f, kKerb / 2, 0.f});
          Mesh slab = shapes::Box({r.pavement, kKerb, plen});
          for (auto& p : slab.positions) p.y += kKerb / 2;  // stands on the street
          Render(pave, std::move(slab), kPavement);
        }
      }
    }
    for (auto& c : w.crossings) {
      auto& cross = Child(streets, "Crossing", ground);
      Mesh m;
      const float step = 0.9f;
      // As many whole steps as fit, each a 0.45 m stripe and an equal gap: 4 m gives 4 stripes.
      // They are set out along local X and are 3 m long in Z.
      const int n = static_cast<int>(c.length / step);
      for (int i = 0; i < n; ++i) {
        const float t = -c.length / 2 + (i + 0.5f) * step;
        shapes::Append(m, shapes::Plane(0.45f, 3.f),
                       Pose({0.f, 0.035f, 0.f}, 0.f) * glm::translate(glm::mat4(1.f), {t, 0.f, 0.f}), kStripe);
      }
      cross.Node().SetPosition({c.position.x, 0.f, c.position.y});
      cross.Node().SetRotation(Yaw(c.yaw));
      RenderColored(cross, std::move(m));
    }
  }

  // --- houses ------------------------------------------------------------------------------
  void Houses() {
    auto& houses = Child(*root, "Houses", building);
    for (auto& h : w.houses) {
      auto& house = Child(houses, h.id.empty() ? "House" : h.id, building);
      house.Node().SetPosition({h.position.x, 0.f, h.position.y});
      house.Node().SetRotation(Yaw(h.yaw));
      const float wdt = h.size.x, hgt = h.size.y, dep = h.size.z;
      // The roof rises with the width up to a limit: 8 m wide gives 2.8 m, anything from 10 m up
      // gives 3.5 m.
      const float roofH = std::min(3.5f, wdt * 0.35f);
      // One box covers walls and half the roof's height, a compromise for the sloping sides: with
      // 5 m walls and a 2.8 m roof it ends at 6.4 m.
      Box(house, {wdt, hgt + roofH * 0.5f, dep}, {0.f, (hgt + roofH * 0.5f) / 2, 0.f});
      Mesh walls;
      shapes::Append(walls, shapes::Box({wdt, hgt, dep}), Pose({0.f, hgt / 2, 0.f}), h.wallColor);
      // gable roof: a triangle outline extruded along the house's depth
      const std::array<glm::vec2, 3> tri{glm::vec2(-wdt / 2 - 0.4f, 0.f), glm::vec2(wdt / 2 + 0.4f, 0.f),
                                         glm::vec2(0.f, roofH)};
      const Mesh roof = shapes::Extrusion(tri, dep + 0.6f);
      // The turn about X takes +Z to up and +Y to -Z, so the outline's second coordinate becomes
      // the height and the extrusion runs from front to back. Starting at half the roof's depth
      // centres it, with 0.3 m of overhang at each end.
      const glm::mat4 roofPose = glm::translate(glm::mat4(1.f), {0.f, hgt, (dep + 0.6f) / 2}) *
                                 glm::rotate(glm::mat4(1.f), glm::radians(-90.f), glm::vec3(1, 0, 0));
      shapes::Append(walls, roof, roofPose, h.roofColor);
      // door and windows on the front (+Z, the side that faces the street)
      shapes::Append(walls, shapes::Box({1.2f, 2.2f, 0.12f}), Pose({0.f, 1.1f, dep / 2 + 0.04f}), kDoor);
      const int floors = hgt > 6.f ? 2 : 1;
      for (int f = 0; f < floors; ++f)
        for (float x : {-wdt / 2 + 1.6f, wdt / 2 - 1.6f}) {
          // Window centres are at 1.6 m and, for walls over 6 m, also at 4.4 m.
          const float y = 1.6f + f * 2.8f;
          // Centred 4 cm outside a wall and 10 cm thick, so the back of the pane is sunk 1 cm into
          // the wall and no gap can show.
          shapes::Append(walls, shapes::Box({1.1f, 1.1f, 0.1f}), Pose({x, y, dep / 2 + 0.04f}), kGlass);
          shapes::Append(walls, shapes::Box({1.1f, 1.1f, 0.1f}), Pose({x, y, -dep / 2 - 0.04f}), kGlass);
        }
      RenderColored(house, std::move(walls));
    }
  }

  void Gardens() {
    auto& gardens = Child(*root, "Gardens", building);
    for (auto& g : w.gardens) {
      auto& garden = Child(gardens, "Garden", building);
      // The lawn is built in world coordinates on an object left at the origin; fences and hedges
      // below get positions of their own.
      const glm::vec2 c = (g.min + g.max) * 0.5f, sz = g.max - g.min;
      Mesh m;
      shapes::Append(m, shapes::Plane(sz.x, sz.y), Pose({c.x, 0.015f, c.y}), g.color);
      // A height of 0 means an open garden: just the coloured ground.
      if (g.fenceHeight > 0.f) {
        const float gateHalf = WorldLayout::Garden::kGateHalfWidth;
        // four sides: (from, to)
        const std::array<std::pair<glm::vec2, glm::vec2>, 4> sides{
            std::pair{g.min, glm::vec2(g.max.x, g.min.y)}, std::pair{glm::vec2(g.max.x, g.min.y), g.max},
            std::pair{g.max, glm::vec2(g.min.x, g.max.y)}, std::pair{glm::vec2(g.min.x, g.max.y), g.min}};
        for (auto& [a, b] : sides) {
          const glm::vec2 d = b - a;
          const float len = glm::length(d);
          const glm::vec2 dir = d / len;
          // the gate cuts the side it lies on
          const glm::vec2 rel = g.gate - a;
          // Splits the gate's offset into metres along the side and distance from its line; the
          // sides form a closed loop, each starting where the last one ended.
          const float along = glm::dot(rel, dir);
          const float across = std::abs(rel.x * dir.y - rel.y * dir.x);
          std::vector<std::pair<float, float>> runs;
          // The gate must lie within 0.3 m of this side and far enough from both corners to leave
          // fence on either hand; otherwise the side is closed in one run. On a 10 m side with the
          // gate at 4 the runs are 0 to 4 - gateHalf and 4 + gateHalf to 10.
          if (across < 0.3f && along > gateHalf && along < len - gateHalf)
            runs = {{0.f, along - gateHalf}, {along + gateHalf, len}};
          else
            runs = {{0.f, len}};
          const float yaw = glm::degrees(std::atan2(dir.x, dir.y));
          for (auto& [s, e] : runs) {
            const float rl = e - s;
            const glm::vec2 mid = a + dir * ((s + e) / 2);
            if (g.hedge) {
              auto& hedge = Child(garden, "Hedge", building);
              hedge.Node().SetPosition({mid.x, 0.f, mid.y});
              hedge.Node().SetRotation(Yaw(yaw));
              const float hh = g.fenceHeight + 0.3f, hw = 0.7f;
              // Collision is one plain box at the nominal height; the uneven blocks below are for
              // the eye only.
              Box(hedge, {hw, hh, rl}, {0.f, hh / 2, 0.f});
              Mesh hm;
              // clipped blocks a little uneven in height and shade
              Scatter rnd(mid.x, mid.y, 7u);
              // Blocks of roughly 1.6 m that divide the run evenly: 10 m gives 6 blocks of about
              // 1.67 m.
              const int blocks = std::max(1, static_cast<int>(std::round(rl / 1.6f)));
              const float bl = rl / blocks;
              for (int k = 0; k < blocks; ++k) {
                const float bh = hh * rnd.Range(0.94f, 1.04f);
                // The extra 2 cm lets neighbouring blocks overlap, so no light shows between them.
                shapes::Append(hm, shapes::Box({hw * rnd.Range(0.92f, 1.f), bh, bl + 0.02f}),
                               Pose({0.f, bh / 2, -rl / 2 + (k + 0.5f) * bl}), Shade(kHedge, rnd.Range(0.88f, 1.12f)));
              }
              RenderColored(hedge, std::move(hm));
              // A hedge replaces the fence for this run, so the posts and rails below are skipped.
              continue;
            }
            auto& fence = Child(garden, "Fence", building);
            fence.Node().SetPosition({mid.x, 0.f, mid.y});
            fence.Node().SetRotation(Yaw(yaw));
            Box(fence, {0.12f, g.fenceHeight, rl}, {0.f, g.fenceHeight / 2, 0.f});
            Mesh fm;
            // A post every 2 m, so a 6 m run has them at -3, -1, 1 and 3. The added centimetre
            // keeps the last one when rounding errors have pushed t slightly past the end.
            for (float t = -rl / 2; t <= rl / 2 + 0.01f; t += 2.f)
              shapes::Append(fm, shapes::Box({0.1f, g.fenceHeight, 0.1f}), Pose({0.f, g.fenceHeight / 2, t}), kFence);
            for (float y : {g.fenceHeight * 0.35f, g.fenceHeight * 0.8f})
              shapes::Append(fm, shapes::Box({0.05f, 0.1f, rl}), Pose({0.f, y, 0.f}), kFence);
            RenderColored(fence, std::move(fm));
          }
        }
      }
      RenderColored(garden, std::move(m));
    }
  }

  // --- park --------------------------------------------------------------------------------
  void Vegetation() {
    auto& trees = Child(*root, "Trees", building);
    for (auto& t : w.trees) {
      auto& tree = Child(trees, "Tree", building);
      const float y = GroundHeight(w, t.position.x, t.position.y);
      tree.Node().SetPosition({t.position.x, y, t.position.y});
      float trunkH = 0.f, trunkR = 0.f;
      // Must come before the collider is set up, since it fills in trunkH and trunkR, which depend
      // on the kind of tree.
      Mesh m = TreeLook(t, trunkH, trunkR);
      auto& cap = tree.AddComponent<engine::CapsuleCollider>();
      cap.SetRadius(trunkR);
      // The height includes both round ends, so the straight part spans exactly the trunk, 0 to
      // trunkH. The crown does not collide.
      cap.SetHeight(trunkH + 2.f * trunkR);
      cap.SetCenter({0.f, trunkH / 2, 0.f});
      ++stats.colliders;
      RenderColored(tree, std::move(m));
    }
    auto& benches = Child(*root, "Benches", building);
    for (auto& b : w.benches) {
      auto& bench = Child(benches, "Bench", building);
      bench.Node().SetPosition({b.position.x, GroundHeight(w, b.position.x, b.position.y), b.position.y});
      bench.Node().SetRotation(Yaw(b.yaw));
      Box(bench, kBenchSize, {0.f, kBenchSize.y / 2, 0.f});
      RenderColored(bench, BenchMesh());
    }
    auto& paths = Child(*root, "Paths", ground);
    // All paths go into one mesh in world coordinates, without a collider of their own.
    Mesh pm;
    for (auto& p : w.paths)
      for (std::size_t i = 0; i + 1 < p.points.size(); ++i) {
        const glm::vec2 a = p.points[i], b = p.points[i + 1], d = b - a;
        const float len = glm::length(d);
        if (len < 0.01f) continue;
        const glm::vec2 mid = (a + b) * 0.5f;
        const float yaw = glm::degrees(std::atan2(d.x, d.y));
        // Each piece is lengthened by a quarter of the width at both ends, so the corners of a
        // bend overlap. Its height is taken at the middle of the segment.
        shapes::Append(pm, shapes::Plane(p.width, len + p.width * 0.5f),
                       Pose({mid.x, GroundHeight(w, mid.x, mid.y) + 0.025f, mid.y}, yaw), kPathColor);
      }
    RenderColored(paths, std::move(pm));
  }

  // --- furniture ------------------------------------------------------------------------
  void Furniture() {
    auto& group = Child(*root, "Furniture", building);
    for (auto& f : w.furniture) {
      // BuildFurniture() knows nothing of the Builder, so its object and any collider are counted
      // here. Flower beds and grass come back without one.
      auto& o = BuildFurniture(group, f, w.grassColor, GroundHeight(w, f.position.x, f.position.y));
      ++stats.objects;
      if (o.FindComponent<engine::Collider>()) ++stats.colliders;
    }
  }

  void Water() {
    for (std::size_t i = 0; i < w.water.size(); ++i) {
      const auto& wa = w.water[i];
      auto& pond = Child(*root, "Water", water);
      pond.SetTag(Tags::kWater);
      Mesh surface;
      // The surface is in world coordinates and the pond object stays at the origin, so the
      // volumes below can be placed with world positions.
      for (auto& p : wa.outline) surface.positions.push_back({p.x, wa.surfaceY, p.y});
      surface.indices = shapes::Triangulate(wa.outline);
      // make every triangle face up
      shapes::OrientTriangles(surface, [](const glm::vec3&) { return glm::vec3(0, 1, 0); });
      surface.RecalculateNormals();
      surface.MarkChanged();
      pond.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(surface)), mats.water).castShadows = false;
      // The volumes use the outline's bounding box, not its shape. Starting from the first point
      // requires an outline that is not empty.
      glm::vec2 lo = wa.outline[0], hi = wa.outline[0];
      for (auto& p : wa.outline) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      const glm::vec2 c = (lo + hi) * 0.5f;
      auto& vol = Child(pond, "Volume", water);
      vol.Node().SetPosition({c.x, wa.surfaceY, c.y});
      // Hangs down from the surface and reaches half a metre below the bed: with a depth of 2 the
      // box is 2.5 high and its centre lies 1.25 below the surface.
      auto& t = Box(vol, {hi.x - lo.x, wa.depth + 0.5f, hi.y - lo.y}, {0.f, -(wa.depth + 0.5f) / 2, 0.f});
      t.SetTrigger(true);
      // Where animals swim: the same box, its top face the surface.
      auto& swim = Child(pond, "Swim", water);
      // WaterVolume is given a size but no centre, so the object itself moves down by half the
      // height to cover the same space as the trigger.
      swim.Node().SetPosition({c.x, wa.surfaceY - (wa.depth + 0.5f) / 2, c.y});
      swim.AddComponent<engine::WaterVolume>().SetSize({hi.x - lo.x, wa.depth + 0.5f, hi.y - lo.y});
    }
  }

  void Props() {
    auto& props = Child(*root, "Props", prop);
    auto& rt = scene.OwnerRuntime();
    for (auto& p : w.props) {
      const std::string name = PropPrefabName(p.type);
      // An unknown type costs only that prop: it is logged and the rest of the town is still
      // built.
      if (!rt.HasPrefab(name)) {
        engine::Log::Warning("world.json: no prop called '{}'; it was left out", p.type);
        continue;
      }
      // Props stand on pavements where there is one.
      float y = GroundHeight(w, p.position.x, p.position.y);
      for (auto& r : w.roads) {
        const glm::vec2 d = r.to - r.from;
        const float len = glm::length(d);
        const glm::vec2 dir = d / len, rel = p.position - r.from;
        // Distance along the road, and sideways distance from its centre line on either side.
        const float along = glm::dot(rel, dir), across = std::abs(rel.x * dir.y - rel.y * dir.x);
        // In the strip beyond the road's edge: with 8 m of road and 2 m of pavement that is more
        // than 4 and up to 6 m from the centre line. The prop then stands at kerb height.
        if (along >= 0 && along <= len && across > r.width / 2 && across <= r.width / 2 + r.pavement) y = kKerb;
      }
      // The runtime creates the object, so it bypasses Child() and is counted by hand below.
      rt.Instantiate(name, {p.position.x, y, p.position.y}, Yaw(p.yaw), &props.Node());
      ++stats.objects;
    }
  }

  // --- edges ------------------------------------------------------------------------------
  // Four walls nobody sees, their inner faces on the edges of the ground: nothing thrown
  // about (the animal, a wrecked car, a prop) leaves the town.
  void Edges() {
    // Copies what later questions need (size, water, spawn point), so WorldBounds::GroundAt() can
    // work from the root without the layout being kept.
    auto& bounds = root->AddComponent<WorldBounds>();
    bounds.ground.size = w.size;
    bounds.ground.water = w.water;
    bounds.ground.spawnPosition = w.spawnPosition;
    auto& edges = Child(*root, "Edges", engine::Layers::NameToLayer(WorldLayers::kBounds));
    const glm::vec2 half = w.size * 0.5f;
    const float t = WorldBounds::kWallThickness, h = WorldBounds::kWallTop - WorldBounds::kWallBottom;
    const float y = (WorldBounds::kWallTop + WorldBounds::kWallBottom) / 2;
    for (int side = 0; side < 4; ++side) {
      // Sides 0 and 1 are the walls at +x and -x, 2 and 3 those at +z and -z.
      const float sign = side % 2 == 0 ? 1.f : -1.f;
      const bool acrossX = side < 2;  // the walls at ±x
      auto& wall = Child(edges, "Wall", edges.Layer());
      // Moved out by half the thickness, which puts the inner face exactly on the edge.
      wall.Node().SetPosition(acrossX ? glm::vec3(sign * (half.x + t / 2), y, 0.f)
                                      : glm::vec3(0.f, y, sign * (half.y + t / 2)));
      // Longer than the ground by one thickness at each end, so neighbouring walls overlap and
      // close the corners.
      Box(wall, acrossX ? glm::vec3(t, h, w.size.y + 2 * t) : glm::vec3(w.size.x + 2 * t, h, t), glm::vec3(0.f));
    }
  }

  // --- beyond the edges ---------------------------------------------------------------
  // The town stops at its walls, but the view does not: fields run on into the haze and a
  // belt of trees stands just outside, so an animal at the edge looks out at countryside,
  // not at the sky's underside. Seen only: nothing here collides, and the walls keep
  // everyone inside.
  void Outskirts() {
    auto& outskirts = Child(*root, "Outskirts", ground);
    const glm::vec2 half = w.size * 0.5f;
    const float reach = kOutskirts;
    Mesh fields;
    const glm::vec4 field = glm::vec4(glm::vec3(w.grassColor) * 0.9f, 1.f);
    // four strips around the town, the corners belonging to the strips at ±z
    shapes::Append(fields, shapes::Plane(w.size.x + 2 * reach, reach), Pose({0.f, 0.f, half.y + reach / 2}), field);
    // For a town of 200 x 200 m the strips at ±z are 1200 x 500 m and those at ±x 500 x 200 m, so
    // they meet without overlapping.
    shapes::Append(fields, shapes::Plane(w.size.x + 2 * reach, reach), Pose({0.f, 0.f, -half.y - reach / 2}), field);
    shapes::Append(fields, shapes::Plane(reach, w.size.y), Pose({half.x + reach / 2, 0.f, 0.f}), field);
    shapes::Append(fields, shapes::Plane(reach, w.size.y), Pose({-half.x - reach / 2, 0.f, 0.f}), field);
    // This local hides the member `ground`, so the layer is taken from the parent, which has the
    // same one.
    auto& ground = Child(outskirts, "Fields", outskirts.Layer());
    RenderColored(ground, std::move(fields));
    if (auto* r = ground.FindComponent<MeshRenderer>()) r->castShadows = false;

    // the tree belt: two staggered rows a few metres beyond each wall
    Mesh belt;
    const float spacing = 9.f;
    for (int side = 0; side < 4; ++side) {
      const bool alongX = side < 2;
      const float sign = side % 2 == 0 ? 1.f : -1.f;
      // 20 m more at each end, so the rows run past the corners and leave no opening there.
      const float length = (alongX ? w.size.x : w.size.y) + 40.f;
      for (int row = 0; row < 2; ++row)
        for (float t = -length / 2; t <= length / 2; t += spacing) {
          // The second row is shifted by half a step and fills the gaps of the first.
          const float along = t + (row == 1 ? spacing / 2 : 0.f);
          // One repeatable value per tree; distance, kind, height and crown below all follow from
          // it, so the belt looks the same on each build.
          const float jitter = Speckle(along * 1.7f + side * 31.f, row * 11.f);  // -1 … 1
          // The first row ends up 5.5 to 10.5 m beyond the wall, the second 14.5 to 19.5 m, so the
          // rows never mix.
          const float out = 8.f + row * 9.f + jitter * 2.5f;
          const glm::vec2 at =
              alongX ? glm::vec2(along, sign * (half.y + out)) : glm::vec2(sign * (half.x + out), along);
          WorldLayout::Tree tree;
          tree.position = at;
          tree.kind = jitter > 0.2f
                          ? WorldLayout::TreeKind::Conifer
                          : (jitter < -0.6f ? WorldLayout::TreeKind::Birch : WorldLayout::TreeKind::Broadleaf);
          // Heights run from 7 to 13 m and crowns from 2.6 to 4.2 m. Being tied to the same value,
          // the conifers are the tallest and the birches the smallest.
          tree.height = 7.f + 3.f * (jitter + 1.f);
          tree.crown = 2.6f + 0.8f * (jitter + 1.f);
          float trunkH = 0.f, trunkR = 0.f;
          // TreeLook() has to return the trunk's measures, but nothing uses them here, as these
          // trees have no colliders. The yaw varies with the position so that neighbours do not
          // look alike.
          shapes::Append(belt, TreeLook(tree, trunkH, trunkR), Pose({at.x, 0.f, at.y}, 47.f * along));
        }
    }
    auto& trees = Child(outskirts, "TreeBelt", outskirts.Layer());
    RenderColored(trees, std::move(belt));
  }

  void Markers() {
    auto& sun = Child(*root, "Sun", 0);
    sun.Node().SetEulerAngles({50.f, 35.f, 0.f});
    sun.AddComponent<engine::render::DirectionalLight>();
    auto& spawn = Child(*root, "PlayerSpawn", 0);
    spawn.Node().SetPosition(w.spawnPosition);
    spawn.Node().SetRotation(Yaw(w.spawnYaw));
    for (auto& e : w.entrances) {
      auto& ent = Child(*root, "Entrance_" + e.scene, 0);
      ent.Node().SetPosition({e.position.x, 0.f, e.position.y});
      ent.Node().SetRotation(Yaw(e.yaw));
      // A box standing on the ground, 2.5 m high. As a trigger it blocks nobody, and
      // BuildWorldNavigation() skips it.
      Box(ent, {2.f, 2.5f, 1.2f}, {0.f, 1.25f, 0.f}).SetTrigger(true);
    }
  }
};

// Distance from p to the polygon's boundary, and whether p is inside.
float EdgeDistance(const std::vector<glm::vec2>& poly, glm::vec2 p, bool& inside) {
  inside = false;
  float best = 1e9f;
  // j trails one behind i and starts at the last point, which closes the polygon. With no points
  // the loop does not run and the result is "outside, very far away".
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const glm::vec2 a = poly[j], b = poly[i];
    // Even-odd rule: each edge crossed by a ray towards +x flips the answer. The first test also
    // rules out level edges, so the division cannot be by 0.
    if (((a.y > p.y) != (b.y > p.y)) && (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)) inside = !inside;
    const glm::vec2 ab = b - a;
    // The nearest point of the edge, held between its ends. The lower bound on the divisor covers
    // two equal points in a row, where the edge has no length.
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(1e-6f, glm::dot(ab, ab)), 0.f, 1.f);
    best = std::min(best, glm::length(p - (a + ab * t)));
  }
  return best;
}

}  // namespace

// Builds a tree standing at the origin and returns the trunk's height and radius through the last
// two parameters, for the caller's collider. The position of `t` affects only the shade; placing
// the mesh is up to the caller.
engine::render::Mesh TreeLook(const WorldLayout::Tree& t, float& trunkH, float& trunkR) {
  // Between 0.85 and 1.15 from the position: at (10, 5) the sum is 169.5, its fraction 0.5 and the
  // shade 1.
  const float shade = 0.85f + 0.3f * std::fmod(std::abs(t.position.x * 13.1f + t.position.y * 7.7f), 1.f);
  Mesh m;
  // Starting values that the broadleaf tree keeps; the conifer replaces the height and the birch
  // both. A tree of height 10 gets a trunk of 4.5, 2 or 6.
  trunkH = t.height * 0.45f;
  trunkR = 0.28f;
  switch (t.kind) {
    case WorldLayout::TreeKind::Broadleaf: {
      shapes::Append(m, shapes::Cylinder(0.25f, trunkH, 7), Pose({0.f, trunkH / 2, 0.f}), kTrunk);
      // The crown reaches down over the top of the trunk: with a trunk of 4.5 and a crown of 3 it
      // spans 3.15 to 10.05.
      const float crownY = trunkH + t.crown * 0.7f;
      shapes::Append(m, shapes::Sphere(t.crown, 8, 5), Pose({0.f, crownY, 0.f}, 0.f, {1.f, 1.15f, 1.f}),
                     glm::vec4(glm::vec3(kLeaves) * shade, 1.f));
      break;
    }
    case WorldLayout::TreeKind::Conifer: {
      // a short trunk under three stacked cones narrowing to the tip
      trunkH = t.height * 0.2f;
      // The trunk goes 0.4 m up into the lowest cone, so no gap shows between them.
      shapes::Append(m, shapes::Frustum(0.26f, 0.18f, trunkH + 0.4f, 7), Pose({0.f, (trunkH + 0.4f) / 2, 0.f}), kTrunk);
      const float tiers = 3.f, span = t.height - trunkH;
      for (int k = 0; k < 3; ++k) {
        const float f = static_cast<float>(k) / tiers;
        const float r = t.crown * (1.f - 0.28f * static_cast<float>(k)), h = span * 0.5f;
        // Each cone is half the span high and starts about 27% of it above the one before, so they
        // overlap. For a height of 10 they start at about 2, 4.1 and 6.3 and are 4 high, with
        // radii of 1, 0.72 and 0.44 times the crown.
        shapes::Append(m, shapes::Cone(r, h, 8), Pose({0.f, trunkH + span * f * 0.8f + h / 2, 0.f}, 22.f * k),
                       Shade(kConifer, shade * (1.f + 0.06f * k)));
      }
      break;
    }
    case WorldLayout::TreeKind::Birch: {
      // a tall thin pale trunk with dark marks, a narrow light crown of two blobs
      trunkH = t.height * 0.6f;
      trunkR = 0.18f;
      shapes::Append(m, shapes::Frustum(0.15f, 0.1f, trunkH + t.crown * 0.5f, 6),
                     Pose({0.f, (trunkH + t.crown * 0.5f) / 2, 0.f}), kBirchBark);
      for (int k = 0; k < 4; ++k)
        shapes::Append(m, shapes::Box({0.16f, 0.07f, 0.05f}), Pose({0.f, 0.7f + k * trunkH * 0.22f, 0.12f}, 70.f * k),
                       Rgb(0.15f, 0.14f, 0.13f));
      const float r = t.crown * 0.75f;
      shapes::Append(m, shapes::Sphere(r, 7, 4), Pose({0.f, trunkH + r * 0.9f, 0.f}, 0.f, {1.f, 1.5f, 1.f}),
                     Shade(kBirchLeaves, shade));
      shapes::Append(m, shapes::Sphere(r * 0.7f, 7, 4),
                     Pose({r * 0.35f, trunkH + r * 2.1f, -r * 0.2f}, 30.f, {1.f, 1.4f, 1.f}),
                     Shade(kBirchLeaves, shade * 1.08f));
      break;
    }
  }
  return m;
}

// Makes one piece of furniture under `parent` and returns it. All it needs comes in as parameters,
// so it works without a Builder; in exchange it adds nothing to the stats. The position is local
// to the parent, and groundY is the height the caller has worked out.
engine::SceneObject& BuildFurniture(engine::SceneObject& parent, const WorldLayout::Furniture& f,
                                    const glm::vec4& grassColor, float groundY) {
  using Kind = WorldLayout::FurnitureKind;
  // Indexed by the kind's number, so the order has to follow FurnitureKind, and a new kind needs a
  // name here.
  static const char* const names[] = {"Lamp", "Bench", "Bicycle", "Bush", "FlowerBed", "Grass"};
  auto& o = parent.CreateChild(names[static_cast<int>(f.kind)]);
  o.SetLayer(engine::Layers::NameToLayer(WorldLayers::kBuilding));
  o.Node().SetLocalPosition({f.position.x, groundY, f.position.y});
  o.Node().SetLocalRotation(Yaw(f.yaw));
  // The kind goes into the seed, so two different pieces on one spot do not share their random
  // details.
  Scatter rnd(f.position.x, f.position.y, static_cast<std::uint32_t>(f.kind) + 1u);
  // A collider standing on the ground. Kinds that do not call it, flower beds and grass, can be
  // walked through and leave no hole in the navigation.
  const auto box = [&](const glm::vec3& size) {
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.SetSize(size);
    c.SetCenter({0.f, size.y / 2, 0.f});
  };
  Mesh m;
  switch (f.kind) {
    case Kind::Lamp:
      box({0.3f, kLampHeight, 0.3f});
      m = LampMesh();
      break;
    case Kind::Bench:
      box(kBenchSize);
      m = BenchMesh();
      break;
    case Kind::Bicycle:
      box(kBicycleSize);
      // 3.99 for the same reason as with the blossoms: a value of exactly 1 must still give index
      // 3, the last frame colour.
      m = BicycleMesh(kBikeFrames[static_cast<std::size_t>(rnd.Next() * 3.99f)]);
      break;
    case Kind::Bush:
      // Narrower than the leaves, so one can brush through the outer edge. A bush uses only
      // size.x, for both directions.
      box({f.size.x * 0.8f, BushHeight(f.size.x), f.size.x * 0.8f});
      m = BushMesh(f.size.x, rnd);
      break;
    case Kind::FlowerBed:
      m = FlowerBedMesh(f.size, rnd);
      break;
    case Kind::Grass:
      m = GrassMesh(f.size, grassColor, rnd);
      break;
  }
  m.MarkChanged();
  auto& r = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(m)), Material::Make(glm::vec4(1.f)));
  r.isStatic = true;
  return o;
}

void WorldLayers::Define() {
  // Runs before any NameToLayer() in this code. RegisterWorldPrefabs() calls it as well, so the
  // same names may be defined more than once.
  for (const char* n : {kGround, kBuilding, kWater, kProp, kAnimal, kBounds}) engine::Layers::Define(n);
}

bool WorldBounds::Inside(const glm::vec3& p, float margin) const {
  // A positive margin widens the area and a negative one narrows it: with 50 m from centre to
  // edge, -2 accepts up to 48. Height is not looked at.
  const glm::vec2 half = HalfSize() + glm::vec2(margin);
  return std::abs(p.x) <= half.x && std::abs(p.z) <= half.y;
}

float WorldBounds::GroundAt(float x, float z) const { return GroundHeight(ground, x, z); }

// The one place that forms the name: registration and lookup both go through it, so they cannot
// drift apart.
std::string PropPrefabName(const std::string& type) { return "Prop/" + type; }

void RegisterWorldPrefabs() {
  WorldLayers::Define();
  auto& rt = engine::Runtime::Current();
  struct PropLook {
    const char* type;
    glm::vec3 size;
    glm::vec4 color;
    int shape;  // 0 box, 1 cylinder, 2 cone
  };
  static const PropLook looks[] = {
      {"bin", {0.55f, 0.9f, 0.55f}, Rgb(0.2f, 0.45f, 0.25f), 1},
      {"crate", {0.7f, 0.7f, 0.7f}, Rgb(0.66f, 0.5f, 0.3f), 0},
      {"cone", {0.4f, 0.7f, 0.4f}, Rgb(0.95f, 0.45f, 0.1f), 2},
      {"bottle", {0.12f, 0.32f, 0.12f}, Rgb(0.3f, 0.6f, 0.4f), 1},
  };
  // These types are the ones a layout's props can name; Props() leaves others out unless something
  // else has registered them.
  for (const auto& look : looks) {
    const PropLook l = look;
    // The look is captured by value, because the function runs later, at each Instantiate().
    rt.RegisterPrefab(PropPrefabName(l.type), [l](engine::SceneObject& o) {
      o.SetLayer(engine::Layers::NameToLayer(WorldLayers::kProp));
      o.SetTag(Tags::kDestructible);
      Mesh m = l.shape == 0   ? shapes::Box(l.size)
               : l.shape == 1 ? shapes::Cylinder(l.size.x / 2, l.size.y, 9)
                              : shapes::Cone(l.size.x / 2, l.size.y, 9);
      // Lifts the centred shape by half its height, matching the centre of the collider below. The
      // collider is a box for the round shapes too.
      for (auto& p : m.positions) p.y += l.size.y / 2;  // stands on its base
      m.MarkChanged();
      o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(m)), Material::Make(l.color));
      auto& c = o.AddComponent<engine::BoxCollider>();
      c.SetSize(l.size);
      c.SetCenter({0.f, l.size.y / 2, 0.f});
      // A bite knocks it flying.
      o.AddComponent<Destructible>();
    });
  }
}

// The ground is flat at 0 except in and near water. Each pond can only lower it, so where two
// overlap the deeper one counts. The terrain grid samples this function at its vertices, and the
// placing steps use it for heights, so a change here moves both together.
float GroundHeight(const WorldLayout& layout, float x, float z) {
  float y = 0.f;
  for (auto& wa : layout.water) {
    bool inside = false;
    const float d = EdgeDistance(wa.outline, {x, z}, inside);
    const float edgeY = wa.surfaceY - 0.12f;  // the bank meets the water a little below its surface
    if (inside) {
      // Falls over the first 5 m from the bank along a smooth curve, level at both ends. With
      // surfaceY -0.3 and depth 2 the edge is at -0.42, 2.5 m in it is -1.36, and from 5 m on it
      // is -2.3, which is surfaceY - depth.
      const float t = std::clamp(d / 5.f, 0.f, 1.f);
      y = std::min(y, edgeY - (wa.depth - 0.12f) * (t * t * (3 - 2 * t)));
    } else if (d < kShore) {
      // Outside, a straight slope from edgeY at the water's edge up to 0 at 2.5 m, so both
      // branches agree at the edge: with edgeY -0.42 the ground 1.25 m away lies at -0.21.
      y = std::min(y, edgeY * (1.f - d / kShore));
    }
  }
  return y;
}

// Sorts the world's colliders into walkable triangles and solid volumes and hands both to the
// navigation mesh. It reads colliders, not drawn meshes, so it must run after they have been
// created; returns whether the build succeeded.
bool BuildWorldNavigation(engine::SceneObject& worldRoot) {
  const int groundLayer = engine::Layers::NameToLayer(WorldLayers::kGround);
  const int buildingLayer = engine::Layers::NameToLayer(WorldLayers::kBuilding);
  engine::NavSource src;
  std::vector<glm::vec3> v;
  std::vector<int> idx;
  for (auto* c : worldRoot.FindComponentsInChildren<engine::Collider>()) {
    if (c->IsTrigger() || !c->IsActiveAndEnabled()) continue;
    const int layer = c->Owner().Layer();
    // Props, water and the outer walls are left out: props can be knocked about, so a hole at
    // their starting place would soon be wrong.
    if (layer != groundLayer && layer != buildingLayer) continue;
    // The two buffers are reused for each collider and the call below appends to them, so they
    // must be emptied first.
    v.clear();
    idx.clear();
    c->AppendWorldTriangles(v, idx);
    if (v.empty()) continue;
    if (layer == groundLayer) {
      const int base = static_cast<int>(src.vertices.size());
      src.vertices.insert(src.vertices.end(), v.begin(), v.end());
      // Indices count from this collider's first vertex: with 100 vertices already collected, its
      // index 2 becomes 102.
      for (int i : idx) src.indices.push_back(base + i);
      continue;
    }
    // Solid: the footprint is the hull of the lowest points (a turned box gives its four
    // bottom corners); round things get their bounding square.
    engine::NavSolidVolume solid;
    // Reading v[0] relies on the check for an empty list above.
    solid.bmin = solid.bmax = v[0];
    for (auto& p : v) {
      solid.bmin = glm::min(solid.bmin, p);
      solid.bmax = glm::max(solid.bmax, p);
    }
    if (dynamic_cast<engine::BoxCollider*>(c)) {
      std::vector<glm::vec3> bottom;
      for (auto& p : v)
        if (p.y < solid.bmin.y + 0.01f && std::none_of(bottom.begin(), bottom.end(), [&](const glm::vec3& q) {
              // A corner can appear several times in the triangles; points closer than 1 mm seen
              // from above count as one.
              return glm::length(glm::vec2(q.x - p.x, q.z - p.z)) < 1e-3f;
            }))
          bottom.push_back(p);
      // A box that is tilted has fewer than four points at its lowest level; it then gets no
      // footprint and is described by its bounds alone.
      if (bottom.size() == 4) {
        // order them around their centre
        glm::vec3 mid(0.f);
        for (auto& p : bottom) mid += p / 4.f;
        // By angle around the centre, so the four corners follow each other along the outline; in
        // collected order the outline could cross itself.
        std::sort(bottom.begin(), bottom.end(), [&](const glm::vec3& a, const glm::vec3& b) {
          return std::atan2(a.z - mid.z, a.x - mid.x) < std::atan2(b.z - mid.z, b.x - mid.x);
        });
        solid.footprint = bottom;
      }
    }
    src.solids.push_back(std::move(solid));
  }
  engine::NavBuildSettings settings;
  settings.cellSize = 0.4f;
  settings.agentRadius = 0.4f;
  return engine::NavMesh::Get().Build(src, settings);
}

// Builds the whole town under a new "World" object and returns it. The counts are written to
// `stats`, which may be null, before returning; the batch and triangle numbers follow when the
// finisher runs.
engine::SceneObject& BuildWorld(engine::Scene& scene, const WorldLayout& layout, WorldBuildStats* stats) {
  WorldLayers::Define();
  // The props are registered as a set, so finding one of them is taken to mean that all are there.
  if (!scene.OwnerRuntime().HasPrefab(PropPrefabName("bin"))) RegisterWorldPrefabs();
  Builder b{scene,
            layout,
            {},
            {},
            engine::Layers::NameToLayer(WorldLayers::kGround),
            engine::Layers::NameToLayer(WorldLayers::kBuilding),
            engine::Layers::NameToLayer(WorldLayers::kWater),
            engine::Layers::NameToLayer(WorldLayers::kProp)};
  engine::Runtime::DeferScope defer(scene.OwnerRuntime());
  b.root = &scene.CreateObject("World");
  // The root is made without Child(), so the count starts at 1.
  b.stats.objects = 1;
  b.Terrain();
  b.Streets();
  b.Houses();
  b.Gardens();
  b.Vegetation();
  b.Furniture();
  b.Water();
  b.Props();
  b.Markers();
  b.Edges();
  b.Outskirts();
  if (stats) *stats = b.stats;
  auto& finisher = b.root->AddComponent<WorldFinisher>();
  // The finisher keeps this pointer and writes through it in OnCreate(), so the caller's stats
  // must still exist by then.
  finisher.stats = stats;
  return *b.root;
}

// Runs once the world stands: merges the static meshes below the root, then builds the navigation
// if it is wanted. With buildNavigation off, navigationBuilt keeps its earlier value.
void WorldFinisher::OnCreate() {
  const auto combined = engine::render::CombineStatic(Owner());
  if (stats) {
    stats->batches = combined.batches;
    stats->triangles = combined.triangles;
  }
  if (buildNavigation) navigationBuilt = BuildWorldNavigation(Owner());
}

}  // namespace Thornquill::Game
