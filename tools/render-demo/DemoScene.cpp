/*
 * Builds a square town grid centred on the origin and walks animals in circles round its park.
 * BuildDemoScene puts the fixed scenery under one "World" object, which can be merged once
 * complete, and then adds the pond-side animals and the camera. It needs a Renderer service in the
 * runtime already. The animals' paths are kept in a list shared by the whole process, which
 * AnimateDemo reads to place them for a given time, so the scene must be built first and still
 * exist.
 */
#include "DemoScene.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatch.h"

using namespace engine;
using namespace engine::render;

namespace render_demo {

namespace {

// Holds only the circle an animal follows; AnimateDemo does the moving. `angle` is the starting
// position in radians.
struct Walker : SceneComponent {
  float radius = 5.f, speed = 1.5f, angle = 0.f;
  glm::vec3 centre{0.f};
};

// The pointers do not own the walkers, which belong to their scene objects. They must not be used
// after those objects are gone.
std::vector<Walker*>& Walkers() {
  static std::vector<Walker*> w;
  return w;
}

// Without a parent the object is created at the top level of the runtime.
SceneObject& Add(Runtime& rt, SceneObject* parent, const char* name, MeshPtr mesh, MaterialPtr mat, const glm::vec3& at,
                 float yaw = 0.f, bool isStatic = true) {
  SceneObject& o = parent ? parent->CreateChild(name) : rt.CreateObject(name);
  o.Node().SetPosition(at);
  o.Node().SetEulerAngles({0, yaw, 0});
  auto& mr = o.AddComponent<MeshRenderer>(std::move(mesh), std::move(mat));
  mr.isStatic = isStatic;
  return o;
}

}  // namespace

DemoScene BuildDemoScene(Runtime& rt, int houses, int animals, bool merge) {
  DemoScene out;
  // Forgets the walkers of an earlier build, so AnimateDemo moves only the animals of the latest
  // one.
  Walkers().clear();
  Renderer& r = rt.Service<Renderer>();
  r.settings.fog.start = 80.f;
  r.settings.fog.end = 320.f;

  SceneObject& sun = rt.CreateObject("Sun");
  sun.Node().LookAt(glm::normalize(glm::vec3(0.45f, -0.8f, 0.35f)));
  sun.AddComponent<DirectionalLight>();

  SceneObject& world = rt.CreateObject("World");
  const float block = 34.f;
  // The extra 40 leaves a margin of 20 on each side: with 6 houses the grid spans -102 to 102 and
  // the ground -122 to 122.
  const float size = block * static_cast<float>(houses) + 40.f;
  auto grass = Material::Make({0.36f, 0.62f, 0.3f, 1});
  auto road = Material::Make({0.32f, 0.32f, 0.35f, 1});
  auto pavement = Material::Make({0.7f, 0.68f, 0.64f, 1});
  auto wall = Material::Make({0.88f, 0.8f, 0.68f, 1}, Shading::Toon);
  auto wall2 = Material::Make({0.75f, 0.55f, 0.45f, 1}, Shading::Toon);
  auto roof = Material::Make({0.6f, 0.22f, 0.18f, 1}, Shading::Toon);
  auto trunk = Material::Make({0.45f, 0.3f, 0.18f, 1});
  auto leaves = Material::Make({0.2f, 0.5f, 0.22f, 1}, Shading::Toon);
  auto fence = Material::Make({0.9f, 0.9f, 0.88f, 1});
  auto groundMesh = std::make_shared<Mesh>(shapes::Plane(size, size));
  Add(rt, &world, "Ground", groundMesh, grass, {0, 0, 0});
  ++out.staticObjects;

  const auto roadX = std::make_shared<Mesh>(shapes::Box({size, 0.05f, 6.f}));
  const auto roadZ = std::make_shared<Mesh>(shapes::Box({6.f, 0.05f, size}));
  const auto paveX = std::make_shared<Mesh>(shapes::Box({size, 0.15f, 1.8f}));
  const auto paveZ = std::make_shared<Mesh>(shapes::Box({1.8f, 0.15f, size}));
  const float start = -block * static_cast<float>(houses) * 0.5f;
  // One more street than blocks, so every block has a road on all sides: 6 blocks need 7 lines
  // each way.
  for (int i = 0; i <= houses; ++i) {
    const float c = start + block * static_cast<float>(i);
    Add(rt, &world, "Road", roadX, road, {0, 0.02f, c});
    // Slightly higher than the crossing road, so their surfaces do not coincide and flicker where
    // they overlap. The pavements use the same 0.001 step.
    Add(rt, &world, "Road", roadZ, road, {c, 0.021f, 0});
    for (float side : {-3.9f, 3.9f}) {
      Add(rt, &world, "Pavement", paveX, pavement, {0, 0.07f, c + side});
      Add(rt, &world, "Pavement", paveZ, pavement, {c + side, 0.071f, 0});
    }
    out.staticObjects += 6;
  }
  // Houses: an L-shaped extrusion with a roof, a fence and trees in the garden.
  const std::vector<glm::vec2> outline = {{-4, -3}, {4, -3}, {4, 1}, {0, 1}, {0, 3}, {-4, 3}};
  const auto houseMesh = std::make_shared<Mesh>(shapes::Extrusion(outline, 4.f));
  const auto roofMesh = std::make_shared<Mesh>(shapes::Box({9.f, 0.6f, 6.8f}));
  const auto post = std::make_shared<Mesh>(shapes::Box({0.12f, 1.f, 0.12f}));
  const auto rail = std::make_shared<Mesh>(shapes::Box({2.f, 0.1f, 0.06f}));
  const auto trunkMesh = std::make_shared<Mesh>(shapes::Cylinder(0.2f, 2.f, 6));
  const auto crown = std::make_shared<Mesh>(shapes::Sphere(1.4f, 7, 5));
  const auto cone = std::make_shared<Mesh>(shapes::Cone(1.3f, 3.f, 7));
  int n = 0;
  for (int i = 0; i < houses; ++i)
    for (int j = 0; j < houses; ++j, ++n) {
      const glm::vec3 c(start + block * (static_cast<float>(i) + 0.5f), 0,
                        start + block * (static_cast<float>(j) + 0.5f));
      // `n` still advances, since it is stepped in the loop header, so the park does not shift the
      // variants of later houses. With 6 per side this is cell (3, 3); with 1 the park is the only
      // cell and no house is built.
      if (i == houses / 2 && j == houses / 2) continue;  // the park
      // The cell number picks the look: n = 5 gives `wall` turned by 90 degrees. The roof below
      // must use the same turn and offset to stay on its house.
      Add(rt, &world, "House", houseMesh, n % 2 ? wall : wall2, c + glm::vec3(-2, 0, -2),
          static_cast<float>(n % 4) * 90.f);
      Add(rt, &world, "Roof", roofMesh, roof, c + glm::vec3(-2, 4.3f, -2), static_cast<float>(n % 4) * 90.f);
      out.staticObjects += 2;
      for (int k = 0; k < 6; ++k) {
        // Posts stand at x = -7, -5 ... 3 from the block's centre. Each 2 unit rail is shifted by
        // 1, so it spans the gap after its post.
        const glm::vec3 p = c + glm::vec3(-7.f + 2.f * static_cast<float>(k), 0, 7.f);
        Add(rt, &world, "FencePost", post, fence, p + glm::vec3(0, 0.5f, 0));
        Add(rt, &world, "FenceRail", rail, fence, p + glm::vec3(1, 0.7f, 0));
        out.staticObjects += 2;
      }
      const glm::vec3 t = c + glm::vec3(6, 0, 4);
      Add(rt, &world, "Trunk", trunkMesh, trunk, t + glm::vec3(0, 1, 0));
      // Every third cell has a cone instead of a round crown, and each shape has its own height on
      // the trunk.
      Add(rt, &world, "Crown", n % 3 ? crown : cone, leaves, t + glm::vec3(0, n % 3 ? 2.8f : 3.2f, 0));
      out.staticObjects += 2;
    }
  // The park with a pond.
  const glm::vec3 park(start + block * (static_cast<float>(houses / 2) + 0.5f), 0,
                       start + block * (static_cast<float>(houses / 2) + 0.5f));
  auto sand = Material::Make({0.8f, 0.74f, 0.55f, 1});
  Add(rt, &world, "Shore", std::make_shared<Mesh>(shapes::Cylinder(8.f, 0.1f, 14)), sand,
      park + glm::vec3(0, 0.03f, 0));
  // Kept out of "World" and not static, so the water stays apart from the merged scenery.
  Add(rt, nullptr, "Pond", std::make_shared<Mesh>(shapes::Plane(13.f, 13.f, 16)), Material::MakeWater(),
      park + glm::vec3(0, 0.15f, 0), 0.f, false);
  out.staticObjects += 2;
  // Comes after the last child of "World" is added, and before the animals, which must stay free
  // to move.
  if (merge) CombineStatic(world);

  // Animals.
  const SkinPattern patterns[] = {SkinPattern::Solid,   SkinPattern::Spots, SkinPattern::Stripes,
                                  SkinPattern::Patches, SkinPattern::Socks, SkinPattern::Mask};
  for (int a = 0; a < animals; ++a) {
    SceneObject& o = rt.CreateObject("Animal");
    AnimalSkin skin;
    skin.pattern = patterns[a % 6];
    // Five reds, three greens and six patterns repeat together only after 30 animals.
    skin.base = glm::vec3(0.45f + 0.08f * static_cast<float>(a % 5), 0.35f + 0.05f * static_cast<float>(a % 3), 0.25f);
    AnimalModel& m = AnimalModel::AddTo(o, {}, skin);
    auto* w = o.FindComponent<BlendShapeWeights>();
    // Sets one shape fully per animal, using indices 1 to 22: animal 0 gets 1, animal 21 gets 22,
    // and animal 22 starts again at 1.
    w->SetWeight(1 + a % 22, 100.f);
    Walker& walker = o.AddComponent<Walker>();
    // Rows of seven, 3 units apart; the integer division gives the row. Animal 9 is in column 2 of
    // row 1, so its centre is at x = -3, z = 15 from the park.
    walker.centre = park + glm::vec3(static_cast<float>(a % 7) * 3.f - 9.f, 0, static_cast<float>(a / 7) * 3.f + 12.f);
    walker.radius = 1.5f + static_cast<float>(a % 3);
    walker.speed = 0.8f + 0.7f * static_cast<float>(a % 5);
    walker.angle = static_cast<float>(a);
    Walkers().push_back(&walker);
    // The model is told the same speed as the path uses, so both must be changed together.
    m.motion.speed = walker.speed;
    // With no animals `hero` stays null, so callers have to test it.
    if (a == 0) out.hero = &o;
    ++out.dynamicObjects;
  }

  SceneObject& cam = rt.CreateObject("Camera");
  const glm::vec3 look = park + glm::vec3(0, 0.5f, 12.f);
  cam.Node().SetPosition(look + glm::vec3(-6.f, 4.f, -9.f));
  cam.Node().LookAt(look);
  out.camera = &cam.AddComponent<Camera>();
  // Beyond the fog's end at 320, so the far cut lies behind the fog.
  out.camera->farClip = 400.f;
  return out;
}

void AnimateDemo(Runtime&, float time) {
  for (Walker* w : Walkers()) {
    // Dividing speed by radius gives radians per second: animal 1 has speed 1.5 and radius 2.5, so
    // 0.6. The angle comes from the total time and not from the last position, so `time` is the
    // time since the start, not a frame's step.
    const float a = w->angle + time * w->speed / w->radius;
    const glm::vec3 p = w->centre + glm::vec3(std::cos(a), 0, std::sin(a)) * w->radius;
    w->Owner().Node().SetPosition(p);
    // Facing along the circle (the tangent).
    const glm::vec3 tangent(-std::sin(a), 0, std::cos(a));
    // The target is a point, so the tangent is added to the new position.
    w->Owner().Node().LookAt(p + tangent);
  }
}

}  // namespace render_demo
