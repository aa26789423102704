/*
 * Defines what the coin, health pack and food templates are made of, and places the objects that
 * use them in the scene. PlaceWorldItems registers the templates first, then sets up an
 * ItemController that draws from the coin and health pack templates by name, and a FoodSpawner
 * that receives fixed spots worked out from the layout. The templates share two helpers, one for
 * the trigger sphere and one for the mesh.
 */
#include "thornquill/Game/Items/WorldItems.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/pool/Pool.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "thornquill/Game/Food/Eatable.h"
#include "thornquill/Game/Food/FoodSpawner.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Items/CoinItem.h"
#include "thornquill/Game/Items/HealthPackItem.h"
#include "thornquill/Game/Items/ItemController.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"

namespace Thornquill::Game {
namespace {

namespace shapes = engine::render::shapes;
using engine::render::Material;
using engine::render::Mesh;

// Takes the mesh over by move. The material is plain white, so the colours are those given to each
// Append.
void Look(engine::SceneObject& o, Mesh m) {
  m.MarkChanged();
  o.AddComponent<engine::render::MeshRenderer>(std::make_shared<Mesh>(std::move(m)), Material::Make(glm::vec4(1.f)));
}

// The height lifts the sphere's centre above the object's origin: radius 0.6 at height 0.5 reaches
// from -0.1 to 1.1.
void Trigger(engine::SceneObject& o, float radius, float height) {
  auto& c = o.AddComponent<engine::SphereCollider>();
  c.SetRadius(radius);
  c.SetCenter({0.f, height, 0.f});
  c.SetTrigger(true);
}

// Turns slowly, so pickups catch the eye.
class Spin : public engine::SceneComponent {
 protected:
  // Scaled by the frame time: 90 degrees a second, a full turn in four seconds at any frame rate.
  void OnFrame() override { Node().Rotate({0.f, 90.f * engine::Time::DeltaTime(), 0.f}); }
};

}  // namespace

void RegisterItemTemplates(engine::Runtime& rt) {
  // The coin template stands for all three, so a repeated call registers nothing twice.
  if (rt.HasPrefab(kCoinTemplate)) return;
  rt.RegisterPrefab(kCoinTemplate, [](engine::SceneObject& o) {
    Trigger(o, 0.6f, 0.5f);
    o.AddComponent<CoinItem>();
    // The look is a child so that Spin turns the mesh alone and leaves the root with its trigger
    // still.
    auto& look = o.CreateChild("Look");
    Mesh m;
    // The matrices apply right to left: the disc is first turned a quarter about X, then lifted to
    // 0.6.
    shapes::Append(m, shapes::Cylinder(0.35f, 0.08f, 14),
                   glm::translate(glm::mat4(1.f), {0.f, 0.6f, 0.f}) *
                       glm::rotate(glm::mat4(1.f), glm::radians(90.f), {1.f, 0.f, 0.f}),
                   {1.f, 0.82f, 0.2f, 1.f});
    Look(look, std::move(m));
    look.AddComponent<Spin>();
  });
  rt.RegisterPrefab(kHealthPackTemplate, [](engine::SceneObject& o) {
    Trigger(o, 0.6f, 0.5f);
    o.AddComponent<HealthPackItem>();
    auto& look = o.CreateChild("Look");
    Mesh m;
    shapes::Append(m, shapes::Box({0.5f, 0.35f, 0.5f}), glm::translate(glm::mat4(1.f), {0.f, 0.45f, 0.f}),
                   {0.95f, 0.95f, 0.95f, 1.f});
    // Two crossed bars on the lid. The box ends at 0.45 + 0.175 = 0.625 and the bars reach 0.68;
    // at 0.52 long they also stand 0.01 out on each side, so their faces don't coincide with the
    // box's.
    shapes::Append(m, shapes::Box({0.52f, 0.1f, 0.14f}), glm::translate(glm::mat4(1.f), {0.f, 0.63f, 0.f}),
                   {0.9f, 0.15f, 0.15f, 1.f});
    shapes::Append(m, shapes::Box({0.14f, 0.1f, 0.52f}), glm::translate(glm::mat4(1.f), {0.f, 0.63f, 0.f}),
                   {0.9f, 0.15f, 0.15f, 1.f});
    Look(look, std::move(m));
    look.AddComponent<Spin>();
  });
  rt.RegisterPrefab(kFoodTemplate, [](engine::SceneObject& o) {
    Trigger(o, 0.7f, 0.3f);
    o.AddComponent<Eatable>();
    Mesh m;
    shapes::Append(m, shapes::Sphere(0.22f, 8, 5), glm::translate(glm::mat4(1.f), {0.f, 0.2f, 0.f}),
                   {0.75f, 0.25f, 0.2f, 1.f});
    shapes::Append(m, shapes::Cylinder(0.05f, 0.4f, 6),
                   glm::translate(glm::mat4(1.f), {0.25f, 0.2f, 0.f}) *
                       glm::rotate(glm::mat4(1.f), glm::radians(90.f), {0.f, 0.f, 1.f}),
                   {0.95f, 0.92f, 0.85f, 1.f});
    Look(o, std::move(m));
  });
}

ItemController& PlaceWorldItems(engine::Scene& scene, const WorldLayout& layout, engine::SceneObject& player,
                                PopupController* popup) {
  auto& rt = scene.OwnerRuntime();
  RegisterItemTemplates(rt);
  auto& items = scene.CreateObject("Items").AddComponent<ItemController>();
  // The repeated entries are weights: three of four are coins, so an even draw gives a health pack
  // one time in four.
  items.bots = {kCoinTemplate, kCoinTemplate, kCoinTemplate, kHealthPackTemplate};
  items.maxCount = 12;
  items.mask = engine::Layers::Mask(WorldLayers::kGround);
  items.playerTr = &player;
  items.popup = popup;

  // Food: in the park around the pond and in some gardens.
  // Eaten food comes back at its spot after a while.
  auto& foodSpawner = scene.CreateObject("FoodSpawner").AddComponent<FoodSpawner>();
  foodSpawner.popup = popup;
  foodSpawner.foodTemplate = kFoodTemplate;
  // The fixed seed gives the garden spots the same places on every run with the same layout.
  engine::Rng rng(4242);
  std::vector<glm::vec2> spots;
  if (!layout.water.empty()) {
    glm::vec2 c(0.f);
    // The centre is the mean of the outline's points. The eight spots then lie 45 degrees apart,
    // 27.5 from it, the first at 0.3 / 8 of a turn, or 13.5 degrees.
    for (auto& p : layout.water[0].outline) c += p / float(layout.water[0].outline.size());
    for (int i = 0; i < 8; ++i) {
      const float a = 6.2831853f * (static_cast<float>(i) + 0.3f) / 8.f;
      spots.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * 27.5f);
    }
  }
  // Takes gardens 0, 7, 14 and so on, one spot in each, kept 1 away from the garden's edges.
  for (std::size_t g = 0; g < layout.gardens.size(); g += 7) {
    const auto& gd = layout.gardens[g];
    spots.push_back({rng.Range(gd.min.x + 1.f, gd.max.x - 1.f), rng.Range(gd.min.y + 1.f, gd.max.y - 1.f)});
  }
  // The spots are flat, so their y is the world's z.
  for (auto& s : spots) foodSpawner.Place({s.x, GroundHeight(layout, s.x, s.y), s.y});
  return items;
}

}  // namespace Thornquill::Game
