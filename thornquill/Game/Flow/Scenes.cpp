/*
 * Builds the menu scene and registers the game scene as three stages: town, player and interface.
 * The stages pass their results on through one shared record: the town stage loads the layout, the
 * player stage spawns the animal from it, and the interface stage wires the screens to that animal
 * and to a single hub object. Each stage reads what the one before it stored, so their order is
 * fixed. Within the interface stage the order matters too, as later screens take references to
 * earlier ones and are drawn above them. The hub's links are decided last, when the quest
 * controller is in place.
 */
#include "thornquill/Game/Flow/Scenes.h"

#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/CameraRig.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Data/Levels/SceneLoader.h"
#include "thornquill/Game/Customization/CustomizationSexAndName.h"
#include "thornquill/Game/Customization/FirstLaunchScreen.h"
#include "thornquill/Game/Flow/GameFlowDebugKeys.h"
#include "thornquill/Game/Flow/GameScreens.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Interface/PauseState.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/LevelUp/LevelUpScreen.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Menu/Menu.h"
#include "thornquill/Menu/Settings/SettingsScreen.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {
namespace {

namespace ub = Utils;
using ub::UiPlace;
namespace shapes = engine::render::shapes;

// Turns slowly (the menu's animal on its lawn).
class Turntable : public engine::SceneComponent {
 public:
  // At 18 degrees a second, a full turn takes 20 seconds of game time.
  float degreesPerSecond = 18.f;

 protected:
  // Scaling by the frame's duration keeps the speed the same at any frame rate.
  void OnFrame() override { Node().Rotate({0.f, degreesPerSecond * engine::Time::DeltaTime(), 0.f}); }
};

// Used by both the menu and the town, so a change here shows in each. The fog ends at 260, inside
// the game camera's far clip of 400. With no renderer service the settings are left alone.
void SetSky(engine::Runtime& rt) {
  if (auto* r = rt.FindService<engine::render::Renderer>()) {
    r->settings.fog.start = 70.f;
    r->settings.fog.end = 260.f;
  }
}

}  // namespace

namespace {
// The menu stays up while the player switches the language in the settings: its own texts
// follow the switch.
void FollowLanguage(engine::ui::Text* text, const char* key) {
  // Callers pass the result of a child search, which is null for a button without a text.
  if (!text) return;
  // The binding lives on the text's own object, so the raw pointer it captures belongs to the same
  // object as the binding itself.
  text->Owner().AddComponent<engine::LocalizedBinding>().Bind(
      key, [text](const std::string& t, const engine::Localization&) { text->SetText(t); });
}
}  // namespace

void BuildMenuScene(engine::Scene& scene) {
  auto& rt = scene.OwnerRuntime();
  SetSky(rt);
  // A lawn with a few houses and trees, the animal turning in the middle.
  auto& backdrop = scene.CreateObject("Backdrop");
  // The whole backdrop goes into one mesh with a colour for each part, drawn by one renderer. Its
  // material is white so that it does not tint those colours.
  engine::render::Mesh m;
  shapes::Append(m, shapes::Plane(80.f, 80.f), glm::mat4(1.f), {0.36f, 0.6f, 0.28f, 1.f});
  const glm::vec4 walls[] = {{0.94f, 0.89f, 0.78f, 1.f}, {0.85f, 0.78f, 0.68f, 1.f}, {0.8f, 0.85f, 0.86f, 1.f}};
  for (int i = 0; i < 3; ++i) {
    // The houses stand at x = -9, 0 and 9. A box 5 high centred at 2.5 rests on the lawn, and a
    // roof 2.5 high centred at 6.25 starts at 5, right on the walls. Four segments make the cone a
    // pyramid.
    const float x = -9.f + 9.f * i;
    glm::mat4 at = glm::translate(glm::mat4(1.f), {x, 2.5f, 14.f});
    shapes::Append(m, shapes::Box({7.f, 5.f, 6.f}), at, walls[i]);
    shapes::Append(m, shapes::Cone(5.f, 2.5f, 4), glm::translate(glm::mat4(1.f), {x, 6.25f, 14.f}),
                   {0.6f, 0.25f, 0.2f, 1.f});
  }
  for (int i = 0; i < 6; ++i) {
    // The trees run from x = -14 to 14 in steps of 5.6, with z alternating between 9 and 12. The
    // crown, of radius 1.6 around 3.3, reaches down to 1.7 and so covers the top of the 2.4 high
    // trunk.
    const float x = -14.f + 5.6f * i, z = 9.f + (i % 2) * 3.f;
    shapes::Append(m, shapes::Cylinder(0.2f, 2.4f, 6), glm::translate(glm::mat4(1.f), {x, 1.2f, z}),
                   {0.42f, 0.3f, 0.2f, 1.f});
    shapes::Append(m, shapes::Sphere(1.6f, 8, 5), glm::translate(glm::mat4(1.f), {x, 3.3f, z}),
                   {0.25f, 0.5f, 0.22f, 1.f});
  }
  m.MarkChanged();
  backdrop.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(m)),
                                                      engine::render::Material::Make(glm::vec4(1.f)));
  auto& animal = scene.CreateObject("MenuAnimal");
  animal.Node().SetPosition({1.5f, 0.f, -1.8f});
  engine::render::AnimalModel::AddTo(animal);
  animal.AddComponent<Turntable>();
  auto& sun = scene.CreateObject("Sun");
  sun.Node().SetEulerAngles({40.f, 30.f, 0.f});
  sun.AddComponent<engine::render::DirectionalLight>();
  auto& cam = scene.CreateObject("MenuCamera");
  cam.Node().SetPosition({0.2f, 1.5f, -5.6f});
  cam.Node().LookAt({1.f, 0.8f, 1.5f});
  cam.AddComponent<engine::render::Camera>().fieldOfView = 50.f;

  // The menu itself.
  auto& canvas = ub::MakeCanvas(scene, "MenuCanvas");
  ub::MakePanel(canvas, "TitleBack", {{0.f, 1.f}, {80, -225}, {900, 250}, {0.f, 0.5f}}, {0.05f, 0.08f, 0.1f, 0.55f})
      .SetRaycastTarget(false);
  ub::MakeText(canvas, "Title", {{0.f, 1.f}, {120, -170}, {900, 160}, {0.f, 0.5f}}, "Thornquill", 128.f);
  auto& subtitle = ub::MakeText(canvas, "Subtitle", {{0.f, 1.f}, {124, -270}, {900, 60}, {0.f, 0.5f}},
                                engine::Localization::Get().Text("menuTagline"), 44.f);
  auto& play = ub::MakeButton(canvas, "PlayButton", {{0.f, 0.f}, {360, 420}, {480, 130}},
                              engine::Localization::Get().Text("menuPlay"));
  auto& settings = ub::MakeButton(canvas, "SettingsButton", {{0.f, 0.f}, {360, 250}, {480, 110}},
                                  engine::Localization::Get().Text("menuSettings"));
  auto& quit = ub::MakeButton(canvas, "QuitButton", {{0.f, 0.f}, {360, 110}, {480, 100}},
                              engine::Localization::Get().Text("menuQuit"));
  // Built after the buttons, so the settings panel is drawn over them.
  const auto settingsScreen = Menu::Settings::BuildSettingsScreen(canvas);
  FollowLanguage(&subtitle, "menuTagline");
  FollowLanguage(play.FindComponentInChildren<engine::ui::Text>(true), "menuPlay");
  FollowLanguage(settings.FindComponentInChildren<engine::ui::Text>(true), "menuSettings");
  FollowLanguage(quit.FindComponentInChildren<engine::ui::Text>(true), "menuQuit");

  // A game started here asks for the animal's sex and name on a first launch.
  play.Clicked().AddListener([&rt] { FirstLaunchRequest::Of(rt).fromMenu = true; });

  auto& menuObject = scene.CreateObject("Menu");
  // Added after the settings, which puts the loading screen on top of the whole menu.
  auto& loader = AddSceneLoader(canvas, menuObject);
  auto& menu = menuObject.AddComponent<Menu::Menu>();
  menu.playButton = &play;
  menu.settings = &settings;
  menu.closeSettings = settingsScreen.close;
  menu.quitButton = &quit;
  menu.settingsObject = settingsScreen.panel;
  menu.loader = &loader;
}

// Registers one builder for each kind of popup; they differ only in the component that drives the
// text. The text is added first because the popup component is given a pointer to it.
void RegisterPopupTemplates(engine::Runtime& runtime) {
  runtime.RegisterPrefab(PopupController::kPopupTemplate, [](engine::SceneObject& o) {
    auto& text = o.AddComponent<engine::ui::Text3D>();
    text.SetCharacterSize(0.5f);
    o.AddComponent<Popup>().textMesh = &text;
  });
  runtime.RegisterPrefab(PopupController::kPopupXpTemplate, [](engine::SceneObject& o) {
    auto& text = o.AddComponent<engine::ui::Text3D>();
    text.SetCharacterSize(0.5f);
    o.AddComponent<PopupXp>().textMesh = &text;
  });
}

namespace {

// The main camera: it follows the player's model, keeps in front of anything solid between
// itself and the animal, and looks down from above the water while the animal swims.
void BuildFollowCamera(engine::Scene& scene, const SpawnedPlayer& spawned, const WorldLayout& layout) {
  // The interface stage looks this object up by name for the popups, so the two names have to
  // match.
  auto& camObj = scene.CreateObject("MainCamera");
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  cam.farClip = 400.f;
  auto& rig = camObj.AddComponent<engine::camera::CameraRig>();
  // The camera follows the model (the body that moves), not the root.
  auto* models = spawned.root->Node().Find("Models");
  // The first child under "Models" is the target; with no such node, or an empty one, the camera
  // falls back to the root.
  rig.SetTarget(models && models->ChildCount() > 0 ? &models->Child(0)->Owner() : spawned.root);
  camObj.AddComponent<CameraControls>();
  spawned.info->playerCamera = &rig.Follow();
  spawned.info->freeCam = &rig.FreeLook();
  PopulationLayers::Define();
  // Only these four layers hold the camera back; it passes through anything on another layer. The
  // population's layers are defined just before, as the mask uses its car layer.
  const std::uint32_t solid =
      engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding, WorldLayers::kProp, PopulationLayers::kCar);
  // The distance is written only on a hit, so on a false return the caller must not read it.
  rig.SetSphereCast([solid](const glm::vec3& o, float radius, const glm::vec3& d, float max, float& hit) {
    auto h = engine::PhysicsWorld::Get().SphereCast(o, radius, d, max, solid);
    if (!h) return false;
    hit = h->distance;
    return true;
  });
  rig.Follow().isSwimming = [](engine::SceneObject& target, float& surfaceY) {
    const auto* loco = target.FindComponent<engine::AnimalLocomotion>();
    if (!loco || !loco->IsSwimming()) return false;
    const glm::vec3 feet = target.Node().Position();
    const auto* water = engine::WaterVolume::Find(feet);
    // When no water volume is found at the feet, the surface is estimated from the swim depth:
    // feet at 2.0 with a depth of 0.8 give 2.8.
    surfaceY = water ? water->SurfaceHeight() : feet.y + loco->settings.swimDepth;
    return true;
  };
  // The offset is in world axes and ignores the spawn yaw: a spawn at (10, 0, 20) starts the
  // camera at (10, 2, 16).
  camObj.Node().SetPosition(layout.spawnPosition + glm::vec3(0.f, 2.f, -4.f));
}

}  // namespace

// Needs the hub's questController to be set already, since the mission link is decided from it
// once, here. A controller set later would not be linked.
void LinkShippedFeatures(engine::Scene&, GameState& hub) {
  // The missions are the scene's quest controller.
  if (auto* quests = hub.questController.Get())
    hub.links.missions = GameLink<IMissionLink>::To(*quests);
  else
    hub.links.missions = GameLink<IMissionLink>::None();
  hub.links.achievements = GameLink<IAchievementLink>::None();
}

// Builds nothing itself: the stages run later, when the scene is loaded. The lambdas therefore
// hold their own copies of contentDir and linkFeatures.
void RegisterGameScene(engine::Runtime& runtime, const std::filesystem::path& contentDir,
                       GameFeatureLinks linkFeatures) {
  // What one stage leaves for the next. The pointers are to objects of the scene being built and
  // are not owned, so they hold only for that scene; a new load overwrites them before the
  // interface stage reads them.
  struct Shared {
    WorldLayout layout;
    engine::SceneObject* player = nullptr;
    LocomotionComponentInfo* info = nullptr;
    CharacterStats* stats = nullptr;
  };
  auto shared = std::make_shared<Shared>();
  engine::SceneDefinition def{"game", {}};
  def.stages.push_back({"town", [shared, contentDir](engine::Scene& scene) {
                          shared->layout = WorldLayout::Load(contentDir / "world.json");
                          SetSky(scene.OwnerRuntime());
                          BuildWorld(scene, shared->layout);
                        }});
  def.stages.push_back({"player", [shared, contentDir](engine::Scene& scene) {
                          const auto spawned = SpawnPlayerAnimal(scene, contentDir, shared->layout.spawnPosition,
                                                                 shared->layout.spawnYaw);
                          shared->player = spawned.root;
                          // The one place the player's stats are computed from.
                          spawned.root->AddComponent<Game::PlayerUpgrades>();
                          shared->info = spawned.info;
                          shared->stats = spawned.stats;
                          // The camera belongs to this stage because the interface stage already
                          // searches for it.
                          BuildFollowCamera(scene, spawned, shared->layout);
                        }});
  def.stages.push_back(
      {"interface", [shared, contentDir, linkFeatures](engine::Scene& scene) {
         // Comes before the popup controller, whose template names are registered here.
         RegisterPopupTemplates(scene.OwnerRuntime());
         auto& canvas = ub::MakeCanvas(scene, "GameCanvas");
         auto& hudCanvas = AddHudCanvas(canvas);
         auto& hubObj = scene.CreateObject("GameState");
         auto& time = hubObj.AddComponent<GameTimeController>();
         // The hub first: every screen below is wired to it.
         auto& hub = hubObj.AddComponent<GameState>();
         hub.player = shared->stats;
         hub.playerInfo = shared->info;
         // A bundle of references that ends with this stage. A builder whose callbacks run later
         // must capture the objects themselves and not the bundle.
         const GameScreenParts parts{scene, canvas, hudCanvas, hubObj, hub, time};
         BuildFastMessage(parts);
         auto& message = BuildMessageWindow(parts);
         BuildHud(parts, shared->stats);
         BuildComboCounter(parts);
         // Popups over the world.
         auto& popups = hubObj.AddComponent<PopupController>();
         popups.gameCamera = scene.Find("MainCamera");
         // The loading screen for leaving the world.
         auto& loader = AddSceneLoader(canvas, hubObj);
         auto& pause = BuildPauseScreen(parts, loader);
         auto& over = BuildGameOverScreen(parts, loader);
         auto& win = BuildWinScreen(parts);
         // Both end screens have to exist by now, so this cannot move up to where the pause screen
         // is built.
         pause.endScreens = {over.gameOverScreen, win.winMenu};
         auto* playerModel = shared->player->Node().Find("Models");
         // The model is passed as null when the player has none under "Models". This call also
         // sets the quest controller that the feature links below may read.
         BuildMissions(parts, contentDir,
                       playerModel && playerModel->ChildCount() > 0 ? &playerModel->Child(0)->Owner() : nullptr, win,
                       pause);
         BuildAdBreak(parts);
         auto& food = BuildEatButton(parts, shared->stats);
         BuildFirstGoal(parts, food);
         hubObj.AddComponent<GameFlowDebugKeys>();
         auto* models = shared->player->Node().Find("Models");
         PlaceTownLife(parts, shared->layout, contentDir,
                       models && models->ChildCount() > 0 ? &models->Child(0)->Owner() : nullptr, popups);
         // Kept by reference because the next call hands the shop to the pause screen as one of
         // the windows that "back" closes.
         auto& shop = BuildUpgradeShop(parts);
         LetBackClose(pause, message, shop);
         BuildCustomizationButton(parts, pause);
         BuildControlsCard(parts, pause);
         BuildLevelUpPanel(parts, win);
         // The player's picture, and the first launch's sex and name over everything.
         auto& card = BuildPlayerCard(parts, *shared->player);
         BuildFirstLaunchScreen(parts, *shared->player, card);
         AttachHomeDoor(scene, loader, shared->layout);
         // Runs after the screens so that the callback sees a fully wired hub. It may be empty,
         // and then the links stay as they are.
         if (linkFeatures) linkFeatures(scene, hub);
         // Has to follow the callback, or links about to be decided would still count as
         // undecided.
         ReportUndecidedLinks(hub, scene.Name());
       }});
  runtime.Scenes().Register(std::move(def));
}

}  // namespace Thornquill::Game
