#include "thornquill/Game/Home/HomeScene.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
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

void Render(engine::SceneObject& o, Mesh m) {
  m.MarkChanged();
  o.AddComponent<engine::render::MeshRenderer>(std::make_shared<Mesh>(std::move(m)), Material::Make(glm::vec4(1.f)));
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
  shapes::Append(fm, shapes::Box({kYardSize, 1.f, kYardSize}), At({0, -0.5f, 0}), {0.42f, 0.66f, 0.3f, 1});
  Render(floor, std::move(fm));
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
    shapes::Append(wm, shapes::Box(size), At(c), {0.9f, 0.88f, 0.8f, 1});
    Render(wall, std::move(wm));
  }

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
}

}  // namespace Thornquill::Game
