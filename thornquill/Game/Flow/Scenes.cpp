#include "thornquill/Game/Flow/Scenes.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/CameraRig.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Data/Levels/SceneLoader.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Interface/GUIComboCounter.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Home/HomeScene.h"
#include "thornquill/Game/Home/WhenPlayerEnterAsyncLevelLoad.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Flow/GameFlowDebugKeys.h"
#include "thornquill/Game/Interface/GameMessage.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Interface/PauseState.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Menu/Menu.h"
#include "thornquill/Menu/Settings/GraphicSettingsController.h"
#include "thornquill/Menu/Settings/SoundSettings.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {
namespace {

namespace ub = Utils;
using ub::UiPlace;
namespace shapes = engine::render::shapes;

// The loading screen every scene carries for the loads it starts.
Data::Levels::SceneLoader& AddLoader(engine::SceneObject& canvas, engine::SceneObject& host) {
  auto& loadingPanel = ub::MakePanel(canvas, "Loading", {{0.5f, 0.5f}, {0, 0}, {1920, 1080}}, {0.06f, 0.08f, 0.1f, 1.f});
  ub::MakeText(loadingPanel.Owner(), "Text", {{0.5f, 0.5f}, {0, 60}, {800, 80}}, "Loading…", 56.f);
  auto& bar = ub::MakeBar(loadingPanel.Owner(), "Progress", {{0.5f, 0.5f}, {0, -40}, {900, 36}});
  loadingPanel.Owner().SetActive(false);
  auto& loader = host.AddComponent<Data::Levels::SceneLoader>();
  loader.loading = &loadingPanel.Owner();
  loader.loadingProgress = &bar;
  Links::sceneLoaderLoad = [](Data::Levels::SceneLoader& l, const std::string& name) { l.Load(name); };
  return loader;
}

// Turns slowly (the menu's animal on its lawn).
class Turntable : public engine::SceneComponent {
 public:
  float degreesPerSecond = 18.f;

 protected:
  void OnFrame() override { Node().Rotate({0.f, degreesPerSecond * engine::Time::DeltaTime(), 0.f}); }
};

void SetSky(engine::Runtime& rt) {
  if (auto* r = rt.FindService<engine::render::Renderer>()) {
    r->settings.fog.start = 70.f;
    r->settings.fog.end = 260.f;
  }
}

engine::Ref<engine::ui::Button> SettingsRow(engine::SceneObject& panel, const char* name, float y, engine::ui::Button*& left,
                                            engine::ui::Text*& value) {
  ub::MakeText(panel, std::string(name) + "Label", {{0.5f, 0.5f}, {-260, y}, {300, 60}}, name, 40.f);
  left = &ub::MakeButton(panel, std::string(name) + "Left", {{0.5f, 0.5f}, {20, y}, {70, 70}}, "<");
  value = &ub::MakeText(panel, std::string(name) + "Value", {{0.5f, 0.5f}, {160, y}, {180, 60}}, "", 40.f);
  return &ub::MakeButton(panel, std::string(name) + "Right", {{0.5f, 0.5f}, {300, y}, {70, 70}}, ">");
}

// The upgrade shop's row and level pip, as the shop instantiates them.
void RegisterUpgradeRowTemplates(engine::Runtime& rt) {
  if (rt.HasPrefab("UpgradeRow")) return;
  rt.RegisterPrefab("UpgradeRow", [](engine::SceneObject& o) {
    auto& rect = o.AddComponent<engine::ui::RectNode>();
    rect.SetSizeDelta({1300.f, 120.f});
    o.AddComponent<engine::ui::Image>().SetColor({1.f, 1.f, 1.f, 0.08f});
    auto& row = o.AddComponent<Menu::Upgrades::UpgradeElement>();
    row.avatar = &ub::MakePanel(o, "Icon", {{0.f, 0.5f}, {70, 0}, {90, 90}}, {0.93f, 0.62f, 0.18f, 1.f});
    row.nameText = &ub::MakeText(o, "Name", {{0.f, 0.5f}, {140, 24}, {520, 50}, {0.f, 0.5f}}, "", 40.f);
    row.nameText->SetAlignment(engine::ui::TextAlign::MiddleLeft);
    row.descriptionText = &ub::MakeText(o, "Description", {{0.f, 0.5f}, {140, -26}, {620, 40}, {0.f, 0.5f}}, "", 30.f);
    row.descriptionText->SetAlignment(engine::ui::TextAlign::MiddleLeft);
    auto& pips = ub::MakeRect(o, "Pips", {{0.5f, 0.5f}, {260, 0}, {320, 40}});
    auto& layout = pips.AddComponent<engine::ui::LayoutGroup>();
    layout.kind = engine::ui::LayoutGroup::Kind::Horizontal;
    layout.spacing = {8.f, 0.f};
    row.indicatorContainer = &pips;
    row.indicatorTemplate = "UpgradePip";
    row.priceText = &ub::MakeText(o, "Price", {{1.f, 0.5f}, {-330, 0}, {160, 50}}, "", 40.f, {1.f, 0.86f, 0.3f, 1.f});
    row.buyButton = &ub::MakeButton(o, "Buy", {{1.f, 0.5f}, {-130, 0}, {200, 90}}, "Buy");
  });
  rt.RegisterPrefab("UpgradePip", [](engine::SceneObject& o) {
    o.AddComponent<engine::ui::RectNode>().SetSizeDelta({30.f, 30.f});
    o.AddComponent<engine::ui::Image>().SetColor({0.f, 0.f, 0.f, 0.5f});
    ub::MakePanel(o, "Enabled", {{0.5f, 0.5f}, {0, 0}, {24, 24}}, {0.35f, 0.85f, 0.4f, 1.f});
  });
}

}  // namespace

void BuildMenuScene(engine::Scene& scene) {
  auto& rt = scene.OwnerRuntime();
  SetSky(rt);
  // A lawn with a few houses and trees, the animal turning in the middle.
  auto& backdrop = scene.CreateObject("Backdrop");
  engine::render::Mesh m;
  shapes::Append(m, shapes::Plane(80.f, 80.f), glm::mat4(1.f), {0.36f, 0.6f, 0.28f, 1.f});
  const glm::vec4 walls[] = {{0.94f, 0.89f, 0.78f, 1.f}, {0.85f, 0.78f, 0.68f, 1.f}, {0.8f, 0.85f, 0.86f, 1.f}};
  for (int i = 0; i < 3; ++i) {
    const float x = -9.f + 9.f * i;
    glm::mat4 at = glm::translate(glm::mat4(1.f), {x, 2.5f, 14.f});
    shapes::Append(m, shapes::Box({7.f, 5.f, 6.f}), at, walls[i]);
    shapes::Append(m, shapes::Cone(5.f, 2.5f, 4), glm::translate(glm::mat4(1.f), {x, 6.25f, 14.f}), {0.6f, 0.25f, 0.2f, 1.f});
  }
  for (int i = 0; i < 6; ++i) {
    const float x = -14.f + 5.6f * i, z = 9.f + (i % 2) * 3.f;
    shapes::Append(m, shapes::Cylinder(0.2f, 2.4f, 6), glm::translate(glm::mat4(1.f), {x, 1.2f, z}), {0.42f, 0.3f, 0.2f, 1.f});
    shapes::Append(m, shapes::Sphere(1.6f, 8, 5), glm::translate(glm::mat4(1.f), {x, 3.3f, z}), {0.25f, 0.5f, 0.22f, 1.f});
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
  ub::MakeText(canvas, "Subtitle", {{0.f, 1.f}, {124, -270}, {900, 60}, {0.f, 0.5f}}, "the life of a wild animal", 44.f);
  auto& play = ub::MakeButton(canvas, "PlayButton", {{0.f, 0.f}, {360, 420}, {480, 130}}, "Play");
  auto& settings = ub::MakeButton(canvas, "SettingsButton", {{0.f, 0.f}, {360, 250}, {480, 110}}, "Settings");
  auto& panel = ub::MakePanel(canvas, "SettingsPanel", {{0.5f, 0.5f}, {0, 0}, {900, 560}});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -70}, {800, 90}}, "Settings", 64.f);
  engine::ui::Button* left = nullptr;
  engine::ui::Text* value = nullptr;
  auto right = SettingsRow(panel.Owner(), "Sound", 60.f, left, value);
  auto& sound = panel.Owner().AddComponent<Menu::Settings::SoundSettings>();
  sound.moveLeftButton = left;
  sound.moveRightButton = right;
  sound.textCurrentState = value;
  right = SettingsRow(panel.Owner(), "Quality", -60.f, left, value);
  auto& quality = panel.Owner().AddComponent<Menu::Settings::GraphicSettingsController>();
  quality.moveLeftButton = left;
  quality.moveRightButton = right;
  quality.textCurrentQuailty = value;
  auto& close = ub::MakeButton(panel.Owner(), "CloseButton", {{0.5f, 0.f}, {0, 80}, {360, 90}}, "Close");
  panel.Owner().SetActive(false);

  auto& menuObject = scene.CreateObject("Menu");
  auto& loader = AddLoader(canvas, menuObject);
  auto& menu = menuObject.AddComponent<Menu::Menu>();
  menu.playButton = &play;
  menu.settings = &settings;
  menu.closeSettings = &close;
  menu.settingsObject = &panel.Owner();
  menu.loader = &loader;
}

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

void RegisterGameScene(engine::Runtime& runtime, const std::filesystem::path& contentDir) {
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
                          const auto spawned =
                              SpawnPlayerAnimal(scene, contentDir, shared->layout.spawnPosition, shared->layout.spawnYaw);
                          shared->player = spawned.root;
                          // The one place the player's stats are computed from.
                          spawned.root->AddComponent<Game::PlayerUpgrades>();
                          shared->info = spawned.info;
                          shared->stats = spawned.stats;
                          auto& camObj = scene.CreateObject("MainCamera");
                          auto& cam = camObj.AddComponent<engine::render::Camera>();
                          cam.farClip = 400.f;
                          auto& rig = camObj.AddComponent<engine::camera::CameraRig>();
                          // The camera follows the model (the body that moves), not the root.
                          auto* models = shared->player->Node().Find("Models");
                          rig.SetTarget(models && models->ChildCount() > 0 ? &models->Child(0)->Owner() : shared->player);
                          camObj.AddComponent<CameraControls>();
                          shared->info->playerCamera = &rig.Follow();
                          shared->info->freeCam = &rig.FreeLook();
                          const std::uint32_t solid = engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding);
                          rig.SetRayCast([solid](const glm::vec3& o, const glm::vec3& d, float max, float& hit) {
                            auto h = engine::PhysicsWorld::Get().Raycast(o, d, max, solid);
                            if (!h) return false;
                            hit = h->distance;
                            return true;
                          });
                          camObj.Node().SetPosition(shared->layout.spawnPosition + glm::vec3(0.f, 2.f, -4.f));
                        }});
  def.stages.push_back({"interface", [shared, contentDir](engine::Scene& scene) {
                          auto& rt = scene.OwnerRuntime();
                          RegisterPopupTemplates(rt);
                          auto& canvas = ub::MakeCanvas(scene, "GameCanvas");
                          auto& hubObj = scene.CreateObject("GameState");
                          auto& time = hubObj.AddComponent<GameTimeController>();
                          // Messages.
                          auto& fade = ub::MakeText(canvas, "FastMessage", {{0.5f, 1.f}, {0, -220}, {1400, 70}}, "", 48.f);
                          auto& fastMessage = hubObj.AddComponent<GUITextFadeOut>();
                          fastMessage.textUI = &fade;
                          fastMessage.objectToFade = &fade.Owner();
                          auto& msgPanel = ub::MakePanel(canvas, "Message", {{0.5f, 0.5f}, {0, 0}, {1100, 520}});
                          auto& msgText = ub::MakeText(msgPanel.Owner(), "Text", {{0.5f, 0.5f}, {0, 60}, {1000, 300}}, "", 44.f);
                          auto& msgShort = ub::MakeText(msgPanel.Owner(), "Short", {{0.5f, 1.f}, {0, -50}, {1000, 60}}, "", 40.f);
                          auto& msgClose = ub::MakeButton(msgPanel.Owner(), "Close", {{0.5f, 0.f}, {0, 70}, {300, 90}}, "OK");
                          msgPanel.Owner().SetActive(false);
                          auto& message = hubObj.AddComponent<GameMessage>();
                          message.messageObject = &msgPanel.Owner();
                          message.messageText = &msgText;
                          message.shortDescriptionText = &msgShort;
                          message.closeButton = &msgClose;
                          message.timeController = &time;
                          // The HUD: health, energy and experience, gold and food, the countdown.
                          auto& timer = ub::MakeText(canvas, "LevelTimer", {{0.5f, 1.f}, {0, -70}, {300, 80}}, "", 60.f);
                          timer.Owner().SetActive(false);
                          auto& hpGroup = ub::MakeRect(canvas, "Health", {{0.f, 1.f}, {40, -50}, {460, 44}, {0.f, 0.5f}});
                          auto& hpFill = ub::MakeBar(hpGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 44}}, {0.86f, 0.24f, 0.22f, 1.f});
                          auto& enGroup = ub::MakeRect(canvas, "Energy", {{0.f, 1.f}, {40, -108}, {460, 32}, {0.f, 0.5f}});
                          auto& enFill = ub::MakeBar(enGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 32}}, {0.96f, 0.78f, 0.2f, 1.f});
                          auto& xpFill = ub::MakeBar(canvas, "Experience", {{0.5f, 0.f}, {0, 16}, {1920, 14}}, {0.35f, 0.7f, 1.f, 1.f});
                          auto& coins = ub::MakeText(canvas, "Gold", {{0.f, 1.f}, {560, -50}, {220, 60}, {0.f, 0.5f}}, "0", 48.f,
                                                     {1.f, 0.86f, 0.3f, 1.f});
                          auto& foodCount = ub::MakeText(canvas, "Food", {{0.f, 1.f}, {780, -50}, {220, 60}, {0.f, 0.5f}}, "0", 48.f,
                                                         {0.95f, 0.6f, 0.45f, 1.f});
                          ub::MakeText(canvas, "GoldLabel", {{0.f, 1.f}, {560, -92}, {220, 30}, {0.f, 0.5f}}, "gold", 26.f);
                          ub::MakeText(canvas, "FoodLabel", {{0.f, 1.f}, {780, -92}, {220, 30}, {0.f, 0.5f}}, "food", 26.f);
                          auto& hud = canvas.AddComponent<HUDController>();
                          hud.levelTimerText = &timer;
                          hud.hpObject = hpGroup.FindComponent<engine::ui::RectNode>();
                          hud.energyObject = enGroup.FindComponent<engine::ui::RectNode>();
                          hud.healthImage = &hpFill;
                          hud.energyImage = &enFill;
                          hud.xpBottomImageRect = xpFill.Owner().FindComponent<engine::ui::RectNode>();
                          hud.coinsText = &coins;
                          hud.foodText = &foodCount;
                          hud.player = shared->stats;
                          // The combo score.
                          auto& combo = ub::MakeRect(canvas, "Combo", {{1.f, 1.f}, {-260, -200}, {300, 120}});
                          auto& comboCounter = combo.AddComponent<GUIComboCounter>();
                          comboCounter.totalScores = &ub::MakeText(canvas, "Score", {{1.f, 1.f}, {-380, -60}, {360, 60}}, "0", 48.f);
                          comboCounter.comboText = &ub::MakeText(combo, "Count", {{0.5f, 0.5f}, {0, 10}, {300, 80}}, "", 64.f);
                          comboCounter.comboTextStatic = &ub::MakeText(combo, "Label", {{0.5f, 0.f}, {0, 12}, {300, 40}}, "combo", 32.f);
                          auto& comboHit = ub::MakePanel(combo, "Hit", {{0.5f, 0.5f}, {0, 0}, {300, 120}}, {1.f, 1.f, 1.f, 0.f});
                          comboHit.SetRaycastTarget(false);
                          comboCounter.comboHitObject = &combo;
                          comboCounter.comboHitImage = &comboHit;
                          // Popups over the world.
                          auto& popups = hubObj.AddComponent<PopupController>();
                          popups.gameCamera = scene.Find("MainCamera");
                          // The loading screen for leaving the world.
                          auto& loader = AddLoader(canvas, hubObj);
                          // Pause.
                          auto& pauseButton = ub::MakeButton(canvas, "PauseButton", {{1.f, 1.f}, {-80, -70}, {100, 100}}, "II");
                          auto& pausePanel = ub::MakePanel(canvas, "Pause", {{0.5f, 0.5f}, {0, 0}, {800, 520}});
                          ub::MakeText(pausePanel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {700, 90}}, "Paused", 72.f);
                          auto& resume = ub::MakeButton(pausePanel.Owner(), "Continue", {{0.5f, 0.5f}, {0, 10}, {420, 100}}, "Continue");
                          auto& toMenu = ub::MakeButton(pausePanel.Owner(), "Menu", {{0.5f, 0.5f}, {0, -130}, {420, 100}}, "Main menu");
                          pausePanel.Owner().SetActive(false);
                          auto& pause = hubObj.AddComponent<PauseState>();
                          pause.openPauseMenuButton = &pauseButton;
                          pause.continueButton = &resume;
                          pause.menuButton = &toMenu;
                          pause.sceneLoader = &loader;
                          pause.gamePauseScreen = &pausePanel.Owner();
                          pause.timeController = &time;
                          // Game over.
                          auto& overPanel = ub::MakePanel(canvas, "GameOver", {{0.5f, 0.5f}, {0, 0}, {900, 560}}, {0.25f, 0.05f, 0.05f, 0.9f});
                          ub::MakeText(overPanel.Owner(), "Heading", {{0.5f, 1.f}, {0, -90}, {800, 100}}, "You fainted", 76.f);
                          auto& restart = ub::MakeButton(overPanel.Owner(), "Restart", {{0.5f, 0.5f}, {0, 0}, {420, 100}}, "Try again");
                          auto& overMenu = ub::MakeButton(overPanel.Owner(), "Menu", {{0.5f, 0.5f}, {0, -140}, {420, 100}}, "Main menu");
                          overPanel.Owner().SetActive(false);
                          // Win.
                          auto& winPanel = ub::MakePanel(canvas, "Win", {{0.5f, 0.5f}, {0, 0}, {1000, 640}}, {0.05f, 0.2f, 0.1f, 0.9f});
                          ub::MakeText(winPanel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {900, 100}}, "Mission complete", 72.f);
                          engine::ui::Image* stars[3];
                          for (int i = 0; i < 3; ++i)
                            stars[i] = &ub::MakePanel(winPanel.Owner(), "Star" + std::to_string(i + 1),
                                                      {{0.5f, 1.f}, {-160.f + 160.f * i, -200}, {110, 110}}, {1.f, 0.84f, 0.2f, 1.f});
                          auto& money = ub::MakeText(winPanel.Owner(), "Gold", {{0.5f, 0.5f}, {-180, -20}, {320, 70}}, "", 52.f);
                          auto& xp = ub::MakeText(winPanel.Owner(), "Xp", {{0.5f, 0.5f}, {180, -20}, {320, 70}}, "", 52.f);
                          auto& winResume = ub::MakeButton(winPanel.Owner(), "Resume", {{0.5f, 0.f}, {0, 90}, {420, 100}}, "Continue");
                          winPanel.Owner().SetActive(false);
                          // Ad break.
                          auto& adPanel = ub::MakePanel(canvas, "AdBreak", {{0.5f, 0.5f}, {0, 0}, {900, 300}});
                          auto& adText = ub::MakeText(adPanel.Owner(), "Warning", {{0.5f, 0.5f}, {0, 40}, {850, 80}}, "", 44.f);
                          auto& adCount = ub::MakeText(adPanel.Owner(), "Count", {{0.5f, 0.5f}, {0, -60}, {300, 80}}, "", 64.f);
                          adPanel.Owner().SetActive(false);
                          auto& adBreak = hubObj.AddComponent<Ad::AdBreakScreen>();
                          adBreak.window = &adPanel.Owner();
                          adBreak.showAdWarningText = &adText;
                          adBreak.countdownText = &adCount;
                          // The hub last: everything it points at exists.
                          auto& hub = hubObj.AddComponent<GameState>();
                          hub.gameMessage = &message;
                          hub.fastMessage = &fastMessage;
                          hub.hud = &hud;
                          hub.adBreak = &adBreak;
                          hub.player = shared->stats;
                          hub.playerInfo = shared->info;
                          // Eating: the on-screen button, or E.
                          auto& eatButton = ub::MakeButton(canvas, "EatButton", {{1.f, 0.f}, {-140, 300}, {200, 120}}, "Eat");
                          auto& food = hubObj.AddComponent<FoodController>();
                          food.eatFoodBtn = &eatButton;
                          food.player = shared->stats;
                          hub.foodController = &food;
                          auto& eatKey = hubObj.AddComponent<KeyClicksButton>();
                          eatKey.key = engine::input::Key::E;
                          eatKey.button = &eatButton;
                          auto& over = hubObj.AddComponent<GameOverState>();
                          over.game = &hub;
                          over.restartButton = &restart;
                          over.menuButton = &overMenu;
                          over.sceneLoader = &loader;
                          over.gameOverScreen = &overPanel.Owner();
                          over.gameTime = &time;
                          auto& finish = hubObj.AddComponent<GameStateFinish>();
                          finish.winMenu = &winPanel.Owner();
                          finish.time = &time;
                          finish.moneyText = &money;
                          finish.xpText = &xp;
                          finish.resumeButton = &winResume;
                          finish.star1 = stars[0];
                          finish.star2 = stars[1];
                          finish.star3 = stars[2];
                          hubObj.AddComponent<GameFlowDebugKeys>();
                          // Coins, health packs and food about the town.
                          if (auto* models = shared->player->Node().Find("Models"); models && models->ChildCount() > 0)
                            PlaceWorldItems(scene, shared->layout, models->Child(0)->Owner(), &popups);
                          // Animals, people and cars: the catalogue is checked against the town's
                          // placements before anything is built from it.
                          {
                            const auto catalog = PopulationCatalog::Load(contentDir / "population.json");
                            catalog.CheckPlacements(shared->layout, (contentDir / "world.json").string());
                            RegisterPopulationTemplates(rt, catalog, contentDir);
                            PlacePopulation(scene, shared->layout, catalog, &popups);
                          }
                          // The upgrade shop: gold buys levels of life, power, speed, jump, hunting and economy.
                          RegisterUpgradeRowTemplates(rt);
                          auto& shopButton = ub::MakeButton(canvas, "UpgradesButton", {{0.f, 1.f}, {140, -190}, {200, 70}}, "Upgrades");
                          auto& shopPanel = ub::MakePanel(canvas, "Upgrades", {{0.5f, 0.5f}, {0, 0}, {1400, 940}});
                          ub::MakeText(shopPanel.Owner(), "Heading", {{0.5f, 1.f}, {0, -60}, {900, 80}}, "Upgrades", 64.f);
                          auto& rows = ub::MakeRect(shopPanel.Owner(), "Rows", {{0.5f, 0.5f}, {0, 0}, {1300, 760}});
                          auto& rowsLayout = rows.AddComponent<engine::ui::LayoutGroup>();
                          rowsLayout.kind = engine::ui::LayoutGroup::Kind::Vertical;
                          rowsLayout.spacing = {0.f, 10.f};
                          auto& shopClose = ub::MakeButton(shopPanel.Owner(), "Close", {{0.5f, 0.f}, {0, 60}, {300, 80}}, "Close");
                          // On an object that is always on, so it is ready before the panel is first opened.
                          auto& shop = hubObj.AddComponent<Menu::Upgrades::UpgradeController>();
                          shop.upgradeObject = &shopPanel.Owner();
                          shop.container = &rows;
                          shop.upgradeTemplate = "UpgradeRow";
                          engine::Ref<Menu::Upgrades::UpgradeController> shopRef(&shop);
                          shopButton.Clicked().AddListener([shopRef] {
                            if (shopRef) shopRef->Open();
                          });
                          shopClose.Clicked().AddListener([shopRef] {
                            if (shopRef) shopRef->Close();
                          });
                          shopPanel.Owner().SetActive(false);
                          // The home's door: loads the home on top of the world.
                          if (auto* door = scene.Find("World/Entrance_home")) {
                            auto& enter = door->AddComponent<Game::WhenPlayerEnterAsyncLevelLoad>();
                            enter.sceneName = kHomeScene;
                            enter.loading = loader.loading;
                            enter.loadingProgress = loader.loadingProgress;
                            auto& back = door->CreateChild("Back");
                            back.Node().SetLocalPosition({0.f, 0.1f, 2.5f});  // out on the pavement
                            enter.backTransform = &back;
                          }
                        }});
  runtime.Scenes().Register(std::move(def));
}

}  // namespace Thornquill::Game
