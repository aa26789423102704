/*
 * Builds the fruit-catching and balloon-tapping setups out of a mission piece's data, and can also
 * play both by itself. Each builder registers the object templates, adds the controller, rules,
 * spawner and overlay components to one object, links them, and creates the spawn points, camera
 * and intro. The spawners later make objects from those templates by name. CatchTapPlayer reads a
 * built setup once per Step and answers with key presses, taps or pointer events.
 */
#include "thornquill/Game/Minigames/CatchTapPieces.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Game/Minigames/CatchItems.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameScreen.h"
#include "thornquill/Game/Minigames/TapItems.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

namespace ub = Utils;
namespace shapes = engine::render::shapes;
using Piece = MissionTemplates::Piece;

const glm::vec4 kPanel = kMiniGamePanel;
const glm::vec4 kLabel = kMiniGameLabel;

// Gives the object a renderer with its own mesh and material, so changing one object's colour
// through them does not affect another's. The mesh is taken by value and moved into shared
// ownership.
engine::render::MeshRenderer& Look(engine::SceneObject& o, engine::render::Mesh mesh, const glm::vec4& color,
                                   bool shadows = true) {
  auto& r = o.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(mesh)),
                                                         engine::render::Material::Make(color));
  r.castShadows = shadows;
  return r;
}

struct FruitKind {
  const char* name;
  const char* tag;
  glm::vec4 color;
  float radius;
};
// The tags differ, but each contains "Fruit", the text MiniGameCatchItems gives as its Tag(). A
// new kind needs that in its tag to be counted.
const FruitKind kFruit[] = {{kFruitTemplates[0], "Fruit", {0.85f, 0.12f, 0.1f, 1.f}, 0.2f},
                            {kFruitTemplates[1], "FruitPear", {0.78f, 0.82f, 0.22f, 1.f}, 0.18f},
                            {kFruitTemplates[2], "FruitPlum", {0.45f, 0.16f, 0.55f, 1.f}, 0.16f}};

// Read with the same index as kBalloonTemplates, so there must be at least as many colours as
// balloon templates.
const glm::vec4 kBalloonColors[] = {
    {0.9f, 0.12f, 0.12f, 1.f}, {0.98f, 0.84f, 0.15f, 1.f}, {0.18f, 0.42f, 0.95f, 1.f}, {0.2f, 0.75f, 0.3f, 1.f}};

// --- catch the fruit

void BuildCatch(const Piece& p, engine::SceneObject& o, engine::Scene& scene) {
  auto& loc = engine::Localization::Get();
  // Done first, since the spawner holds only template names and they must be known by the time it
  // instantiates them.
  RegisterCatchTapTemplates(scene);
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MiniGameCatchItems>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& spawner = o.AddComponent<MiniGameSpawner>();
  auto& ui = o.AddComponent<MiniGameCatchItemsUI>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  rules.minigameUI = &ui;
  rules.spawner = &spawner;
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  rules.needCorrectTargets = static_cast<int>(Number(p, "needCorrectTargets", 10.f));
  spawner.maxCount = static_cast<int>(Number(p, "maxCount", 3.f));
  // The fallback of 1.5 applies to a piece that gives no value, in place of the spawner's own
  // default of 1.
  spawner.spawnTime = Number(p, "spawnTime", 1.5f);
  spawner.objectLiveTime = Number(p, "objectLiveTime", 5.f);
  for (const FruitKind& f : kFruit) spawner.itemTemplates.emplace_back(f.name);

  // The trees: a trunk the animal cannot run through, a crown, and three branches under the
  // crown's rim where the fruit ripens.
  Game::WorldLayers::Define();
  // The layer is looked up by name, so Define has to come before this.
  const int building = engine::Layers::NameToLayer(Game::WorldLayers::kBuilding);
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    auto& tree = o.CreateChild("Tree" + std::to_string(i));
    // Only x and z of the point are used; the tree stands at height 0 of the setup.
    tree.Node().SetLocalPosition({p.points[i].x, 0.f, p.points[i].z});
    auto& trunk = tree.CreateChild("Trunk");
    trunk.SetLayer(building);
    // Half the height of 2.8, which puts the foot of the trunk and of its capsule on the ground.
    trunk.Node().SetLocalPosition({0.f, 1.4f, 0.f});
    Look(trunk, shapes::Frustum(0.2f, 0.13f, 2.8f), {0.42f, 0.29f, 0.17f, 1.f});
    auto& trunkShape = trunk.AddComponent<engine::CapsuleCollider>();
    trunkShape.SetRadius(0.2f);
    trunkShape.SetHeight(2.8f);
    auto& crown = tree.CreateChild("Crown");
    crown.Node().SetLocalPosition({0.f, 3.5f, 0.f});
    crown.Node().SetLocalScale({1.f, 0.8f, 1.f});
    Look(crown, shapes::Sphere(1.4f, 12, 8), {0.22f, 0.52f, 0.2f, 1.f});
    for (int b = 0; b < 3; ++b) {
      // Branches are 120 degrees apart, and each tree is turned 40 degrees further than the one
      // before: tree 0 has 0, 120 and 240, tree 1 has 40, 160 and 280.
      const float a = glm::radians(120.f * static_cast<float>(b) + 40.f * static_cast<float>(i));
      auto& branch = tree.CreateChild("Branch" + std::to_string(b));
      // The crown spans heights 2.38 to 4.62 (3.5 plus or minus 1.4 * 0.8) and is only about 0.63
      // in radius at 2.5, so a fruit 1.05 out hangs in sight and falls clear of the trunk. The
      // branch belongs to the tree and not to the crown, whose flattened scale it would otherwise
      // take on.
      branch.Node().SetLocalPosition({std::sin(a) * 1.05f, 2.5f, std::cos(a) * 1.05f});
      spawner.spawnPositions.emplace_back(&branch);
    }
  }

  // The basket on the animal's back, with the catching volume over it.
  auto& basket = o.CreateChild("Basket");
  auto& carrier = basket.AddComponent<MiniGameCatchBasket>();
  carrier.game = &rules;
  carrier.steerYaw = p.yaw;
  auto& volume = basket.AddComponent<engine::BoxCollider>();
  volume.SetSize({1.3f, 0.9f, 1.5f});
  // Half the box's height, so the volume starts at the basket's origin and reaches 0.9 above it.
  // It is much wider than the visible rim of radius 0.37, so a near miss still counts.
  volume.SetCenter({0.f, 0.45f, 0.f});
  // A trigger reports the fruit without pushing it away.
  volume.SetTrigger(true);
  auto& relay = basket.AddComponent<TriggerCallback>();
  // The relay sits on the same object as the collider; the rules register themselves with it in
  // their Init.
  rules.trigger = &relay;
  auto& wicker = basket.CreateChild("Wicker");
  wicker.Node().SetLocalPosition({0.f, 0.12f, 0.f});
  Look(wicker, shapes::Frustum(0.27f, 0.37f, 0.26f, 14), {0.72f, 0.52f, 0.26f, 1.f});
  auto& inside = basket.CreateChild("Inside");
  // The wicker's top edge is at 0.12 + 0.13 = 0.25, so this dark disc closes the frustum there and
  // makes it look hollow.
  inside.Node().SetLocalPosition({0.f, 0.25f, 0.f});
  Look(inside, shapes::Cylinder(0.34f, 0.02f, 14), {0.35f, 0.23f, 0.1f, 1.f}, false);

  // Watched from behind, a little above the animal and under the crowns.
  MakeCamera(o, {0.f, 3.1f, -6.f}, 13.f);
  auto& overlay = MakeOverlay(o);
  ui.correctTargetsText = &Counter(overlay, "Caught", -170.f, loc.Text("catchFruitCaught"));
  ui.timer = &Counter(overlay, "Time", 170.f, loc.Text("miniGameTime"));
  MakeIntro(controller, overlay, loc.Text("catchFruitTitle"), loc.Text("catchFruitInstructions"));
}

// --- tap the balloons

void BuildTap(const Piece& p, engine::SceneObject& o, engine::Scene& scene) {
  auto& loc = engine::Localization::Get();
  RegisterCatchTapTemplates(scene);
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MiniGameTapToItems>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& spawner = o.AddComponent<MiniGameTapToItem_Spawner>();
  auto& ui = o.AddComponent<MiniGameTapToItemsUI>();
  auto& aim = o.AddComponent<MiniGameTapReticle>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  rules.minigameUI = &ui;
  rules.spawner = &spawner;
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  rules.needCorrectTargets = static_cast<int>(Number(p, "needCorrectTargets", 10.f));
  rules.raycastMask = engine::Layers::kAll;
  spawner.maxCount = static_cast<int>(Number(p, "maxCount", 3.f));
  spawner.spawnTime = Number(p, "spawnTime", 1.f);
  spawner.objectLiveTime = Number(p, "objectLiveTime", 6.f);
  for (const char* name : kBalloonTemplates) spawner.itemTemplates.emplace_back(name);
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    auto& spot = o.CreateChild("Spot" + std::to_string(i));
    // The whole point is used, height included, unlike the trees of the other game, which stand on
    // the ground.
    spot.Node().SetLocalPosition(p.points[i]);
    spawner.spawnPositions.emplace_back(&spot);
  }

  // Looking ahead and up at the sky the balloons rise into.
  rules.raycastCamera = &MakeCamera(o, {0.f, 1.6f, 0.f}, -15.f);
  auto& overlay = MakeOverlay(o);
  ui.correctTargetsText = &Counter(overlay, "Popped", -170.f, loc.Text("tapBalloonsPopped"));
  ui.timer = &Counter(overlay, "Time", 170.f, loc.Text("miniGameTime"));
  // The keyboard's aim: a ring with a dot, which a tap passes through.
  auto& ring = ub::MakePanel(overlay, "Reticle", {{0.5f, 0.5f}, {0.f, 0.f}, {64.f, 64.f}}, {1.f, 1.f, 1.f, 0.35f});
  ring.SetRaycastTarget(false);
  // A child of the ring anchored at its middle, so moving the ring's rect moves both.
  auto& dot = ub::MakePanel(ring.Owner(), "Dot", {{0.5f, 0.5f}, {0.f, 0.f}, {12.f, 12.f}}, {1.f, 1.f, 1.f, 0.95f});
  dot.SetRaycastTarget(false);
  auto* rect = ring.Owner().FindComponent<engine::ui::RectNode>();
  // Placed from the canvas's top left corner (canvas units, y down), starting in the middle.
  rect->SetAnchors({0.f, 0.f}, {0.f, 0.f});
  // Measured from the anchors, so they are set first; these values are the middle of a canvas of
  // 1920 by 1080.
  rect->SetAnchoredPosition({960.f, 540.f});
  ring.Owner().SetActive(false);
  aim.game = &rules;
  aim.reticle = rect;
  MakeIntro(controller, overlay, loc.Text("tapBalloonsTitle"), loc.Text("tapBalloonsInstructions"));
}

}  // namespace

// Accepts the same two type names that BuildCatchTapPiece tests for, so a new type has to be added
// in both places.
bool IsCatchTapPiece(const std::string& type) { return type == "MiniGameCatchItems" || type == "MiniGameTapToItems"; }

void BuildCatchTapPiece(const Piece& p, engine::SceneObject& o, engine::SceneObject& /*root*/, engine::Scene& scene) {
  if (p.type == "MiniGameCatchItems")
    BuildCatch(p, o, scene);
  else if (p.type == "MiniGameTapToItems")
    BuildTap(p, o, scene);
}

// Both builders call this, possibly several times per runtime, so a name already registered is
// skipped and keeps its first definition.
void RegisterCatchTapTemplates(engine::Scene& scene) {
  engine::Runtime& rt = scene.OwnerRuntime();
  for (const FruitKind& f : kFruit) {
    if (rt.HasPrefab(f.name)) continue;
    const FruitKind kind = f;
    // The builder function runs later, at each instantiation, so it carries its own copy of the
    // kind.
    rt.RegisterPrefab(kind.name, [kind](engine::SceneObject& o) {
      o.SetTag(kind.tag);
      auto& body = o.AddComponent<engine::RigidBody>();
      body.SetMass(0.2f);
      body.SetDrag(0.2f);
      body.SetAngularDrag(1.f);
      // The collider, the tag and the SpawnedObject share the root object, because OnEnter looks
      // for the component on the object that entered.
      o.AddComponent<engine::SphereCollider>().SetRadius(kind.radius);
      // Ripening scales only this child, so the collider keeps its full radius from the start. The
      // stalk hangs under it and grows along.
      auto& look = o.CreateChild("Look");
      Look(look, shapes::Sphere(kind.radius, 10, 7, false), kind.color);
      auto& stalk = look.CreateChild("Stalk");
      // The stalk is 0.07 long, so its lower end lies 0.005 inside the fruit and no gap shows.
      stalk.Node().SetLocalPosition({0.f, kind.radius + 0.03f, 0.f});
      Look(stalk, shapes::Cylinder(0.015f, 0.07f, 5), {0.35f, 0.25f, 0.1f, 1.f}, false);
      o.AddComponent<MiniGameFallingFruit>().look = &look;
    });
  }
  for (std::size_t i = 0; i < std::size(kBalloonTemplates); ++i) {
    if (rt.HasPrefab(kBalloonTemplates[i])) continue;
    const glm::vec4 color = kBalloonColors[i];
    rt.RegisterPrefab(kBalloonTemplates[i], [color](engine::SceneObject& o) {
      auto& body = o.AddComponent<engine::RigidBody>();
      body.SetMass(0.05f);
      body.SetUseGravity(false);
      body.SetDrag(0.8f);
      body.SetAngularDrag(2.f);
      o.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
      // Built lying along its +Z: the balloon's own turn (initRotation) stands it up.
      auto& skin = o.CreateChild("Skin");
      // Stretches the sphere to a half length of 0.45 * 1.2 = 0.54 along Z. The parts below are
      // placed to meet it: the knot covers -0.51 to -0.61 and the string runs from -0.6 to -1.6.
      skin.Node().SetLocalScale({1.f, 1.f, 1.2f});
      Look(skin, shapes::Sphere(0.45f, 14, 10, false), color);
      auto& knot = o.CreateChild("Knot");
      knot.Node().SetLocalPosition({0.f, 0.f, -0.56f});
      // The cone is built along Y, so a quarter turn about X lays it along the balloon's Z; the
      // string is turned likewise.
      knot.Node().SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f)));
      Look(knot, shapes::Cone(0.07f, 0.1f, 8), color, false);
      auto& string = o.CreateChild("String");
      string.Node().SetLocalPosition({0.f, 0.f, -1.1f});
      string.Node().SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f)));
      Look(string, shapes::Cylinder(0.008f, 1.f, 4), {0.92f, 0.92f, 0.92f, 1.f}, false);
      o.AddComponent<TapRegister>();
      auto& balloon = o.AddComponent<MinigameTapToItem_Item_Balloon>();
      balloon.force = {0.f, 1.6f, 0.f};
      // Given as an acceleration, so the body's small mass does not enter into how fast it rises.
      balloon.type = engine::ForceMode::Acceleration;
    });
  }
}

// --- a steady player

namespace {
// The order is the index that Hold takes and that Step uses: 0 right, 1 left, 2 up, 3 down, 4
// sprint.
constexpr engine::input::Key kKeys[5] = {engine::input::Key::Right, engine::input::Key::Left, engine::input::Key::Up,
                                         engine::input::Key::Down, engine::input::Key::LeftShift};
}

void CatchTapPlayer::Hold(int key, bool down) {
  // Events are sent only on a change, so a key held over many steps is pressed once, and Release
  // lifts only keys this player pressed. The key must be 0 to 4.
  if (held_[key] == down) return;
  auto& in = engine::input::Input::Get();
  if (down)
    in.KeyDown(kKeys[key]);
  else
    in.KeyUp(kKeys[key]);
  held_[key] = down;
}

void CatchTapPlayer::Release() {
  for (int k = 0; k < 5; ++k) Hold(k, false);
}

// Acts once for whichever game the setup holds. True means play is going on, even if this call
// only waited or found no target; false means there was nothing to play.
bool CatchTapPlayer::Step(engine::SceneObject& setup) {
  if (auto* rules = setup.FindComponent<MiniGameCatchItems>()) {
    auto* basket = setup.FindComponentInChildren<MiniGameCatchBasket>();
    MiniGameSpawner* spawner = rules->spawner.Get();
    if (!rules->Playing() || !basket || !spawner) {
      // Lifts the keys when play stops, or they would stay down in the shared input.
      Release();
      return false;
    }
    // The fruit that comes down first: one falling, else the one that has hung longest.
    const glm::vec3 at = basket->Node().Position();
    const SpawnedObject* aim = nullptr;
    bool aimFalling = false;
    for (auto& ref : spawner->spawnedObj) {
      const SpawnedObject* f = ref.Get();
      // A fruit already below the basket can no longer be caught, so chasing it would waste time.
      if (!f || f->destroy || f->Node().Position().y < at.y) continue;
      const auto* fruit = dynamic_cast<const MiniGameFallingFruit*>(f);
      const bool falling = !fruit || !fruit->Hanging();
      // The list is in spawning order, so the first match is the oldest. A falling object replaces
      // a hanging one but not another falling one: hanging A, falling B, falling C gives B.
      if (!aim || (falling && !aimFalling)) aim = f, aimFalling = falling;
    }
    glm::vec2 d(0.f);
    if (aim) d = glm::vec2(aim->Node().Position().x - at.x, aim->Node().Position().z - at.z);
    // Seen from the minigame's camera: its right and its forward on the ground.
    const float yaw = glm::radians(basket->steerYaw);
    // With a yaw of 90 degrees, right is (0, -1) and forward is (1, 0) in x and z. A fruit 3 units
    // along +X then gives h 0 and v 3, so up is held, and sprint too since 3 exceeds 2.5.
    const float h = glm::dot(d, glm::vec2(std::cos(yaw), -std::sin(yaw)));
    const float v = glm::dot(d, glm::vec2(std::sin(yaw), std::cos(yaw)));
    // Within 0.2 of the target neither key of a pair is held, which keeps the animal from swinging
    // back and forth under it. Without a target d is zero and all five keys are let go.
    Hold(0, h > 0.2f);
    Hold(1, h < -0.2f);
    Hold(2, v > 0.2f);
    Hold(3, v < -0.2f);
    Hold(4, glm::length(d) > 2.5f);
    return true;
  }
  auto* rules = setup.FindComponent<MiniGameTapToItems>();
  if (!rules) return false;
  // The tapping game uses no held keys, so those left from a catching game are lifted.
  Release();
  MiniGameTapToItem_Spawner* spawner = rules->spawner.Get();
  engine::render::Camera* cam = rules->raycastCamera.Get();
  if (!rules->Playing() || !spawner || !cam) return false;
  // Counts calls of Step, not seconds; kFramesBetweenTaps calls pass without a tap after each one.
  if (wait_ > 0) {
    --wait_;
    return true;
  }
  const glm::vec2 screen = engine::ui::UISystem::Get().ScreenSize();
  for (auto& ref : spawner->spawnedObj) {
    MinigameTapToItem_Item* b = ref.Get();
    if (!b || b->destroy) continue;
    const glm::vec3 v = cam->WorldToViewport(b->Node().Position(), screen.x / screen.y);
    const glm::vec2 p(v.x * screen.x, v.y * screen.y);
    // Well in view, and clear of the counters at the top.
    if (v.z <= 0.f || p.x < 40.f || p.x > screen.x - 40.f || p.y < 200.f || p.y > screen.y - 40.f) continue;
    // The direct call skips picking altogether; the other two branches send real input, so the ray
    // and the overlay take part.
    if (!throughInput) {
      b->Tapped(p);
    } else if (byTouch) {
      engine::input::Input::Get().TouchDown(0, p);
      engine::input::Input::Get().TouchUp(0, p);
    } else {
      auto& in = engine::input::Input::Get();
      // Moves the pointer first, so the press and the pointer position agree.
      in.MouseMoved(p);
      in.MouseButtonDown(0, p);
      in.MouseButtonUp(0, p);
    }
    ++taps_;
    wait_ = kFramesBetweenTaps;
    // One tap per call; leaving here also avoids walking spawnedObj further after a tap that may
    // have changed it.
    break;
  }
  return true;
}

}  // namespace Thornquill::Data::Levels
