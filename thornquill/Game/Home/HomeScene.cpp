#include "thornquill/Game/Home/HomeScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Scene.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "thornquill/Game/Home/ImprovementController.h"
#include "thornquill/Game/Home/ImprovementObject.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Home/OnLevelTeleportBack.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {
namespace {

namespace shapes = engine::render::shapes;
namespace ub = Utils;
using engine::render::Material;
using engine::render::Mesh;

// Where the home's yard lies: well outside the 300 m town.
const glm::vec3 kYard{1000.f, 0.f, 1000.f};
constexpr float kYardSize = 40.f;

glm::mat4 At(const glm::vec3& p) { return glm::translate(glm::mat4(1.f), p); }

void Render(engine::SceneObject& o, Mesh m, bool isStatic = false) {
  m.MarkChanged();
  o.AddComponent<engine::render::MeshRenderer>(std::make_shared<Mesh>(std::move(m)), Material::Make(glm::vec4(1.f)))
      .isStatic = isStatic;
}

glm::mat4 At(const glm::vec3& p, float yawDeg, const glm::vec3& scale = glm::vec3(1.f)) {
  return glm::translate(glm::mat4(1.f), p) * glm::rotate(glm::mat4(1.f), glm::radians(yawDeg), glm::vec3(0, 1, 0)) *
         glm::scale(glm::mat4(1.f), scale);
}

const glm::vec4 kLawn{0.42f, 0.66f, 0.3f, 1.f};
const glm::vec4 kHedge{0.2f, 0.42f, 0.18f, 1.f};
const glm::vec4 kStone{0.74f, 0.7f, 0.62f, 1.f};
const glm::vec4 kPlank{0.55f, 0.4f, 0.26f, 1.f};
const glm::vec4 kWallPaint{0.93f, 0.87f, 0.74f, 1.f};
const glm::vec4 kRoof{0.55f, 0.24f, 0.2f, 1.f};

// A repeatable value in 0 … 1 for a cell of the yard.
float Noise(int x, int z) {
  std::uint32_t v = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(z) * 19349663u);
  v *= 2654435761u;
  v ^= v >> 15;
  return static_cast<float>(v & 0xffffu) / 65535.f;
}

// The lawn: a grid whose corners vary in shade, with the mower's broad stripes across it.
Mesh Lawn(float size) {
  Mesh m;
  const int n = static_cast<int>(size / 1.f);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = -size / 2 + size * i / n, z = -size / 2 + size * j / n;
      m.positions.push_back({x, 0.f, z});
      const float stripe = (static_cast<int>(std::floor((x + size / 2) / 2.5f)) % 2 == 0) ? 1.04f : 0.95f;
      const float f = stripe * (0.92f + 0.16f * Noise(i, j));
      m.colors.push_back(glm::vec4(glm::vec3(kLawn) * f, 1.f));
    }
  m.normals.assign(m.positions.size(), glm::vec3(0, 1, 0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::uint32_t>(j * (n + 1) + i), b = a + 1, c = a + (n + 1), d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

// A clipped hedge `len` long along local Z, in blocks a little uneven in height and shade.
Mesh Hedge(float len, float height, float thickness, int seed) {
  Mesh m;
  const int blocks = std::max(1, static_cast<int>(std::round(len / 1.6f)));
  const float bl = len / blocks;
  for (int k = 0; k < blocks; ++k) {
    const float r = Noise(k, seed), bh = height * (0.95f + 0.08f * r);
    shapes::Append(m, shapes::Box({thickness * (0.92f + 0.08f * Noise(seed, k)), bh, bl + 0.02f}),
                   At({0.f, bh / 2, -len / 2 + (k + 0.5f) * bl}),
                   glm::vec4(glm::vec3(kHedge) * (0.88f + 0.24f * r), 1.f));
  }
  return m;
}

// The garden shed: plank walls, a lean-to roof, its door on local +Z.
constexpr glm::vec3 kShedSize{3.4f, 2.4f, 2.8f};
Mesh Shed() {
  Mesh m;
  const glm::vec3 s = kShedSize;
  shapes::Append(m, shapes::Box(s), At({0.f, s.y / 2, 0.f}), kPlank);
  for (int k = 0; k < 5; ++k)  // darker board joints
    shapes::Append(m, shapes::Box({0.04f, s.y, 0.02f}), At({-s.x / 2 + 0.6f + k * 0.55f, s.y / 2, s.z / 2 + 0.01f}),
                   glm::vec4(glm::vec3(kPlank) * 0.7f, 1.f));
  const glm::mat4 tilt =
      At({0.f, s.y + 0.2f, 0.f}) * glm::rotate(glm::mat4(1.f), glm::radians(-8.f), glm::vec3(1, 0, 0));
  shapes::Append(m, shapes::Box({s.x + 0.5f, 0.12f, s.z + 0.6f}), tilt, {0.3f, 0.32f, 0.34f, 1});
  shapes::Append(m, shapes::Box({1.f, 1.9f, 0.06f}), At({0.6f, 0.95f, s.z / 2 + 0.03f}), {0.38f, 0.25f, 0.18f, 1});
  shapes::Append(m, shapes::Box({0.7f, 0.6f, 0.06f}), At({-0.8f, 1.4f, s.z / 2 + 0.03f}), {0.55f, 0.72f, 0.85f, 1});
  return m;
}

// The back of the home house behind the door out, reaching past the yard's south edge.
constexpr glm::vec3 kHouseSize{14.f, 5.2f, 7.f};
Mesh HouseBack() {
  Mesh m;
  const glm::vec3 s = kHouseSize;
  shapes::Append(m, shapes::Box(s), At({0.f, s.y / 2, -s.z / 2}), kWallPaint);
  const std::array<glm::vec2, 3> tri{glm::vec2(-s.x / 2 - 0.4f, 0.f), glm::vec2(s.x / 2 + 0.4f, 0.f),
                                     glm::vec2(0.f, 3.2f)};
  const glm::mat4 roofPose =
      At({0.f, s.y, 0.3f}) * glm::rotate(glm::mat4(1.f), glm::radians(-90.f), glm::vec3(1, 0, 0));
  shapes::Append(m, shapes::Extrusion(tri, s.z + 0.6f), roofPose, kRoof);
  for (float x : {-4.5f, 4.5f}) {
    shapes::Append(m, shapes::Box({1.4f, 1.2f, 0.1f}), At({x, 1.7f, 0.04f}), {0.55f, 0.72f, 0.85f, 1});
    shapes::Append(m, shapes::Box({1.6f, 0.12f, 0.25f}), At({x, 1.05f, 0.1f}), kPlank);
  }
  shapes::Append(m, shapes::Box({3.6f, 0.15f, 1.4f}), At({0.f, 0.075f, 0.7f}), kStone);  // the doorstep
  return m;
}

// What stands on a plot once its improvement is built, by type.
Mesh BuiltLook(int kind) {
  Mesh m;
  switch (kind % 5) {
    case 0:  // a bed
      shapes::Append(m, shapes::Box({2.2f, 0.4f, 1.4f}), At({0, 0.2f, 0}), {0.55f, 0.35f, 0.25f, 1});
      shapes::Append(m, shapes::Box({2.f, 0.25f, 1.2f}), At({0, 0.5f, 0}), {0.85f, 0.3f, 0.3f, 1});
      break;
    case 1:  // a bowl
      shapes::Append(m, shapes::Cylinder(0.6f, 0.3f, 12), At({0, 0.15f, 0}), {0.3f, 0.45f, 0.85f, 1});
      break;
    case 2:  // a track of poles
      for (int i = 0; i < 4; ++i)
        shapes::Append(m, shapes::Cylinder(0.08f, 1.f, 6), At({-1.5f + i, 0.5f, 0}), {0.95f, 0.8f, 0.2f, 1});
      break;
    case 3:  // a little pool
      shapes::Append(m, shapes::Cylinder(1.4f, 0.35f, 14), At({0, 0.17f, 0}), {0.8f, 0.8f, 0.82f, 1});
      shapes::Append(m, shapes::Cylinder(1.25f, 0.05f, 14), At({0, 0.36f, 0}), {0.3f, 0.6f, 0.85f, 1});
      break;
    default:  // a stump to bite
      shapes::Append(m, shapes::Cylinder(0.45f, 0.8f, 9), At({0, 0.4f, 0}), {0.45f, 0.32f, 0.2f, 1});
      break;
  }
  return m;
}

// The garden round the plots: a path from the door, beds along the hedges, the shed, two
// trees, bushes and tufts of grass. Solid pieces stand on the Building layer with colliders.
void Scenery(engine::SceneObject& yard, int building) {
  // The path: stepping stones from the door up to the plots, then along the front of both rows.
  auto& path = yard.CreateChild("Path");
  Mesh pm;
  int k = 0;
  const auto stone = [&](float x, float z) {
    const float r = Noise(k++, 3);
    shapes::Append(pm, shapes::Box({0.9f + 0.3f * r, 0.05f, 0.7f + 0.2f * Noise(k, 5)}),
                   At({x + 0.1f * (r - 0.5f), 0.025f, z}, 20.f * (r - 0.5f)),
                   glm::vec4(glm::vec3(kStone) * (0.9f + 0.15f * r), 1.f));
  };
  for (float z = -18.f; z <= -4.9f; z += 1.05f) stone(0.f, z);
  for (float x = -14.f; x <= 14.01f; x += 1.1f)
    if (std::abs(x) > 0.6f) stone(x, -4.9f);
  for (float x = -14.f; x <= 14.01f; x += 1.1f) stone(x, 3.f);
  for (float z = -3.8f; z <= 2.f; z += 1.1f) stone(-15.f, z);
  Render(path, std::move(pm), true);

  auto& garden = yard.CreateChild("Garden");
  garden.SetLayer(building);
  const glm::vec4 lawn = kLawn;
  using Kind = WorldLayout::FurnitureKind;
  const WorldLayout::Furniture pieces[] = {
      // beds along the north hedge, either side of the shed's corner, and along the west hedge
      {Kind::FlowerBed, {-8.f, 18.3f}, 0.f, {10.f, 1.2f}},
      {Kind::FlowerBed, {5.f, 18.3f}, 0.f, {10.f, 1.2f}},
      {Kind::FlowerBed, {-18.3f, 6.f}, 90.f, {14.f, 1.2f}},
      {Kind::FlowerBed, {18.3f, -2.f}, 90.f, {12.f, 1.2f}},
      {Kind::FlowerBed, {-4.5f, -17.6f}, 0.f, {4.f, 1.f}},
      {Kind::FlowerBed, {4.5f, -17.6f}, 0.f, {4.f, 1.f}},
      // bushes in the corners and by the house
      {Kind::Bush, {-17.5f, -17.3f}, 20.f, {1.6f, 1.f}},
      {Kind::Bush, {17.3f, -17.4f}, 70.f, {1.4f, 1.f}},
      {Kind::Bush, {-17.3f, 15.f}, 10.f, {1.5f, 1.f}},
      {Kind::Bush, {10.f, -12.f}, 40.f, {1.2f, 1.f}},
      // a bench by the path
      {Kind::Bench, {-6.f, -11.f}, 90.f, {1.f, 1.f}},
      // grass round the edges, clear of the plots and the path
      {Kind::Grass, {-9.f, -12.f}, 0.f, {7.f, 6.f}},
      {Kind::Grass, {7.f, -13.f}, 0.f, {6.f, 6.f}},
      {Kind::Grass, {0.f, 14.f}, 0.f, {20.f, 5.f}},
      {Kind::Grass, {16.f, 6.f}, 0.f, {3.f, 12.f}},
  };
  for (auto& f : pieces) BuildFurniture(garden, f, lawn, 0.f);

  auto& shed = garden.CreateChild("Shed");
  shed.SetLayer(building);
  shed.Node().SetLocalPosition({15.8f, 0.f, 15.6f});
  shed.Node().SetLocalRotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 1, 0)));
  auto& sc = shed.AddComponent<engine::BoxCollider>();
  sc.SetSize(kShedSize + glm::vec3(0.2f, 0.4f, 0.2f));
  sc.SetCenter({0.f, (kShedSize.y + 0.4f) / 2, 0.f});
  Render(shed, Shed(), true);

  const WorldLayout::Tree trees[] = {{{-15.5f, 15.5f}, 7.f, 2.6f, WorldLayout::TreeKind::Broadleaf},
                                     {{16.f, -14.f}, 7.5f, 1.8f, WorldLayout::TreeKind::Birch},
                                     {{-16.f, -9.f}, 6.5f, 1.7f, WorldLayout::TreeKind::Conifer}};
  for (auto& t : trees) {
    auto& tree = garden.CreateChild("Tree");
    tree.SetLayer(building);
    tree.Node().SetLocalPosition({t.position.x, 0.f, t.position.y});
    float trunkH = 0.f, trunkR = 0.f;
    Mesh m = TreeLook(t, trunkH, trunkR);
    auto& cap = tree.AddComponent<engine::CapsuleCollider>();
    cap.SetRadius(trunkR);
    cap.SetHeight(trunkH + 2.f * trunkR);
    cap.SetCenter({0.f, trunkH / 2, 0.f});
    Render(tree, std::move(m), true);
  }
}

}  // namespace

void BuildHomeScene(engine::Scene& scene) {
  WorldLayers::Define();
  const int ground = engine::Layers::NameToLayer(WorldLayers::kGround);
  const int building = engine::Layers::NameToLayer(WorldLayers::kBuilding);
  auto& yard = scene.CreateObject("HomeYard");
  yard.Node().SetPosition(kYard);
  // Floor and walls.
  auto& floor = yard.CreateChild("Floor");
  floor.SetLayer(ground);
  auto& fc = floor.AddComponent<engine::BoxCollider>();
  fc.SetSize({kYardSize, 1.f, kYardSize});
  fc.SetCenter({0, -0.5f, 0});
  Mesh fm;
  shapes::Append(fm, shapes::Box({kYardSize, 1.f, kYardSize}), At({0, -0.51f, 0}),
                 glm::vec4(glm::vec3(kLawn) * 0.8f, 1.f));
  shapes::Append(fm, Lawn(kYardSize), At({0, 0.f, 0}));
  Render(floor, std::move(fm), true);
  // The boundary: hedges on three sides, the home house and its fence on the fourth (the
  // colliders are the yard's walls).
  for (int side = 0; side < 4; ++side) {
    auto& wall = yard.CreateChild("Wall");
    wall.SetLayer(building);
    const bool alongX = side % 2 == 0;
    const float off = (side < 2 ? 1.f : -1.f) * kYardSize / 2;
    const glm::vec3 c = alongX ? glm::vec3(0, 1.f, off) : glm::vec3(off, 1.f, 0);
    const glm::vec3 size = alongX ? glm::vec3(kYardSize, 2.f, 0.4f) : glm::vec3(0.4f, 2.f, kYardSize);
    auto& wc = wall.AddComponent<engine::BoxCollider>();
    wc.SetSize(size);
    wc.SetCenter(c);
    Mesh wm;
    const float yaw = alongX ? 90.f : 0.f;
    if (side == 2) {
      // south, behind the door out: a picket fence either side of the house
      for (float x0 : {-kYardSize / 2, kHouseSize.x / 2}) {
        const float len = kYardSize / 2 - kHouseSize.x / 2, mid = x0 + len / 2;
        for (float t = 0.f; t <= len + 0.01f; t += 0.5f)
          shapes::Append(wm, shapes::Box({0.09f, 1.3f, 0.06f}), At({x0 + t, 0.65f, off + 0.15f}),
                         {0.92f, 0.9f, 0.84f, 1});
        for (float y : {0.4f, 1.05f})
          shapes::Append(wm, shapes::Box({len, 0.09f, 0.04f}), At({mid, y, off + 0.1f}), {0.92f, 0.9f, 0.84f, 1});
      }
    } else {
      shapes::Append(wm, Hedge(kYardSize + 0.4f, 2.1f, 0.9f, side), At(c - glm::vec3(0.f, 1.f, 0.f), yaw));
    }
    Render(wall, std::move(wm), true);
  }
  {
    auto& house = yard.CreateChild("House");
    house.SetLayer(building);
    house.Node().SetLocalPosition({0.f, 0.f, -kYardSize / 2 + 0.88f});
    auto& hc = house.AddComponent<engine::BoxCollider>();
    hc.SetSize({kHouseSize.x, kHouseSize.y, 1.1f});
    hc.SetCenter({0.f, kHouseSize.y / 2, -0.55f});
    Render(house, HouseBack(), true);
  }
  Scenery(yard, building);

  // The shop panel for the plot the animal stands on, and its messages.
  auto& canvas = ub::MakeCanvas(scene, "HomeCanvas", 1);
  auto& locale = engine::Localization::Get();
  auto& shop = yard.AddComponent<Game::ImprovementController>();
  // The offer's texts are empty away from a plot; the controller shows the buy button.
  auto& panel = ub::MakePanel(canvas, "Offer", {{0.5f, 0.f}, {0, 190}, {900, 300}}, {0.f, 0.f, 0.f, 0.f});
  panel.SetRaycastTarget(false);
  shop.improvementNameText = &ub::MakeText(panel.Owner(), "Name", {{0.5f, 1.f}, {0, -50}, {850, 60}}, "", 48.f);
  shop.improvementStatsText = &ub::MakeText(panel.Owner(), "Stats", {{0.5f, 0.5f}, {0, 10}, {850, 50}}, "", 36.f);
  shop.improvementPriceText = &ub::MakeText(panel.Owner(), "Price", {{0.f, 0.f}, {200, 60}, {300, 60}}, "", 40.f);
  shop.buyButton = &ub::MakeButton(panel.Owner(), "Buy", {{1.f, 0.f}, {-200, 60}, {280, 90}}, locale.Text("Buy"));
  auto& fade = ub::MakeText(canvas, "HomeMessage", {{0.5f, 1.f}, {0, -300}, {1400, 70}}, "", 46.f);
  auto& fadeOut = canvas.AddComponent<GUITextFadeOut>();
  fadeOut.textUI = &fade;
  fadeOut.objectToFade = &fade.Owner();
  shop.message = &fadeOut;
  auto& tutor = ub::MakePanel(canvas, "HomeTutor", {{0.5f, 0.5f}, {0, 0}, {1000, 420}});
  shop.homeTutorMessage = &tutor.Owner();
  shop.homeTutorText = &ub::MakeText(tutor.Owner(), "Text", {{0.5f, 0.5f}, {0, 40}, {900, 240}}, "", 40.f);
  shop.closeTutorButton = &ub::MakeButton(tutor.Owner(), "Close", {{0.5f, 0.f}, {0, 70}, {300, 90}}, locale.Text("OK"));
  tutor.Owner().SetActive(false);

  // Ten plots in two rows, one per improvement of the home's list.
  static const std::array<const char*, 10> names = {
      "improvementBed", "improvementBowl",   "improvementTrack",   "improvementPool", "improvementStump",
      "improvementDen", "improvementFeeder", "improvementHurdles", "improvementPond", "improvementRope"};
  for (int i = 0; i < 10; ++i) {
    auto& plot = yard.CreateChild(std::string("Plot_") + names[static_cast<std::size_t>(i)]);
    plot.Node().SetLocalPosition({-12.f + 6.f * (i % 5), 0.f, i < 5 ? 8.f : -2.f});
    auto& trigger = plot.AddComponent<engine::BoxCollider>();
    trigger.SetSize({4.f, 2.f, 4.f});
    trigger.SetCenter({0, 1.f, 0});
    trigger.SetTrigger(true);
    auto& fence = plot.CreateChild("Fence");
    Mesh f;
    for (int s = 0; s < 4; ++s) {
      const bool alongX = s % 2 == 0;
      const float off = (s < 2 ? 1.f : -1.f) * 1.8f;
      shapes::Append(f, shapes::Box(alongX ? glm::vec3(3.6f, 0.6f, 0.08f) : glm::vec3(0.08f, 0.6f, 3.6f)),
                     At(alongX ? glm::vec3(0, 0.3f, off) : glm::vec3(off, 0.3f, 0)), {0.92f, 0.9f, 0.84f, 1});
    }
    Render(fence, std::move(f));
    auto& built = plot.CreateChild("Built");
    Render(built, BuiltLook(i));
    auto& obj = plot.AddComponent<Game::ImprovementObject>();
    obj.improvementName = names[static_cast<std::size_t>(i)];
    obj.fenceGameObj = &fence;
    obj.improvementGameObj = &built;
  }

  // Where the animal arrives, and the gate back to the town.
  auto& arrival = yard.CreateChild("Arrival");
  arrival.Node().SetLocalPosition({0.f, 0.1f, -14.f});
  arrival.AddComponent<Game::OnLevelLoadTeleport>().sceneName = kHomeScene;
  auto& exit = yard.CreateChild("Exit");
  exit.Node().SetLocalPosition({0.f, 0.f, -19.f});
  auto& ec = exit.AddComponent<engine::BoxCollider>();
  ec.SetSize({3.f, 2.5f, 1.2f});
  ec.SetCenter({0, 1.25f, 0});
  ec.SetTrigger(true);
  exit.AddComponent<Game::OnLevelTeleportBack>().teleport = arrival.FindComponent<Game::OnLevelLoadTeleport>();
  Mesh gate;
  shapes::Append(gate, shapes::Box({3.f, 2.5f, 0.2f}), At({0, 1.25f, 0}), {0.38f, 0.25f, 0.18f, 1});
  Render(exit, std::move(gate));
  auto& sun = scene.CreateObject("HomeSun");
  sun.Node().SetEulerAngles({50.f, 20.f, 0.f});
  // Once everything is created: the static garden merged into a few meshes (the plots'
  // fences and improvements come and go, so they stay apart).
  yard.AddComponent<WorldFinisher>().buildNavigation = false;
}

}  // namespace Thornquill::Game
