#include "thornquill/Game/Flow/GameScreens.h"

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/Levels/SceneLoader.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Home/HomeScene.h"
#include "thornquill/Game/Home/WhenPlayerEnterAsyncLevelLoad.h"
#include "thornquill/Game/Interface/GUIComboCounter.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Interface/GameMessage.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Interface/PauseState.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {
namespace {

namespace ub = Utils;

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
    row.buyButton =
        &ub::MakeButton(o, "Buy", {{1.f, 0.5f}, {-130, 0}, {200, 90}}, engine::Localization::Get().Text("Buy"));
  });
  rt.RegisterPrefab("UpgradePip", [](engine::SceneObject& o) {
    o.AddComponent<engine::ui::RectNode>().SetSizeDelta({30.f, 30.f});
    o.AddComponent<engine::ui::Image>().SetColor({0.f, 0.f, 0.f, 0.5f});
    ub::MakePanel(o, "Enabled", {{0.5f, 0.5f}, {0, 0}, {24, 24}}, {0.35f, 0.85f, 0.4f, 1.f});
  });
}

}  // namespace

engine::SceneObject& AddHudCanvas(engine::SceneObject& canvas) {
  auto& hud = canvas.CreateChild("Hud");
  auto& c = hud.AddComponent<engine::ui::Canvas>();
  c.SetScaleWithScreen({1920.f, 1080.f}, 0.5f);
  c.SetSortOrder(-1);
  c.SetNavigable(false);
  hud.AddComponent<engine::ui::RectNode>().Stretch();
  return hud;
}

Data::Levels::SceneLoader& AddSceneLoader(engine::SceneObject& canvas, engine::SceneObject& host) {
  auto& loadingPanel =
      ub::MakePanel(canvas, "Loading", {{0.5f, 0.5f}, {0, 0}, {1920, 1080}}, {0.06f, 0.08f, 0.1f, 1.f});
  ub::MakeText(loadingPanel.Owner(), "Text", {{0.5f, 0.5f}, {0, 60}, {800, 80}},
               engine::Localization::Get().Text("uiLoading"), 56.f);
  auto& bar = ub::MakeBar(loadingPanel.Owner(), "Progress", {{0.5f, 0.5f}, {0, -40}, {900, 36}});
  loadingPanel.Owner().SetActive(false);
  auto& loader = host.AddComponent<Data::Levels::SceneLoader>();
  loader.loading = &loadingPanel.Owner();
  loader.loadingProgress = &bar;
  return loader;
}

GUITextFadeOut& BuildFastMessage(const GameScreenParts& parts) {
  auto& fade = ub::MakeText(parts.hud, "FastMessage", {{0.5f, 1.f}, {0, -220}, {1400, 70}}, "", 48.f);
  auto& fastMessage = parts.hubObject.AddComponent<GUITextFadeOut>();
  fastMessage.textUI = &fade;
  fastMessage.objectToFade = &fade.Owner();
  parts.hub.fastMessage = &fastMessage;
  return fastMessage;
}

GameMessage& BuildMessageWindow(const GameScreenParts& parts) {
  auto& panel = ub::MakePanel(parts.canvas, "Message", {{0.5f, 0.5f}, {0, 0}, {1100, 520}});
  auto& text = ub::MakeText(panel.Owner(), "Text", {{0.5f, 0.5f}, {0, 60}, {1000, 300}}, "", 44.f);
  auto& shortText = ub::MakeText(panel.Owner(), "Short", {{0.5f, 1.f}, {0, -50}, {1000, 60}}, "", 40.f);
  auto& close =
      ub::MakeButton(panel.Owner(), "Close", {{0.5f, 0.f}, {0, 70}, {300, 90}}, engine::Localization::Get().Text("OK"));
  panel.Owner().SetActive(false);
  auto& message = parts.hubObject.AddComponent<GameMessage>();
  message.messageObject = &panel.Owner();
  message.messageText = &text;
  message.shortDescriptionText = &shortText;
  message.closeButton = &close;
  message.timeController = &parts.time;
  parts.hub.gameMessage = &message;
  return message;
}

HUDController& BuildHud(const GameScreenParts& parts, CharacterStats* player) {
  auto& canvas = parts.hud;
  auto& timer = ub::MakeText(canvas, "LevelTimer", {{0.5f, 1.f}, {0, -70}, {300, 80}}, "", 60.f);
  timer.Owner().SetActive(false);
  auto& hpGroup = ub::MakeRect(canvas, "Health", {{0.f, 1.f}, {40, -50}, {460, 44}, {0.f, 0.5f}});
  auto& hpFill = ub::MakeBar(hpGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 44}}, {0.86f, 0.24f, 0.22f, 1.f});
  auto& enGroup = ub::MakeRect(canvas, "Energy", {{0.f, 1.f}, {40, -108}, {460, 32}, {0.f, 0.5f}});
  auto& enFill = ub::MakeBar(enGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 32}}, {0.96f, 0.78f, 0.2f, 1.f});
  auto& xpFill = ub::MakeBar(canvas, "Experience", {{0.5f, 0.f}, {0, 16}, {1920, 14}}, {0.35f, 0.7f, 1.f, 1.f});
  auto& coins = ub::MakeText(canvas, "Gold", {{0.f, 1.f}, {560, -50}, {220, 60}, {0.f, 0.5f}}, "0", 48.f,
                             {1.f, 0.86f, 0.3f, 1.f});
  auto& food = ub::MakeText(canvas, "Food", {{0.f, 1.f}, {780, -50}, {220, 60}, {0.f, 0.5f}}, "0", 48.f,
                            {0.95f, 0.6f, 0.45f, 1.f});
  ub::MakeText(canvas, "GoldLabel", {{0.f, 1.f}, {560, -92}, {220, 30}, {0.f, 0.5f}},
               engine::Localization::Get().Text("uiGoldLabel"), 26.f);
  ub::MakeText(canvas, "FoodLabel", {{0.f, 1.f}, {780, -92}, {220, 30}, {0.f, 0.5f}},
               engine::Localization::Get().Text("uiFoodLabel"), 26.f);
  // The level badge sits beside the upgrades button; the banner above the middle of the screen.
  auto& level = ub::MakeText(canvas, "Level", {{0.f, 1.f}, {330, -176}, {160, 60}, {0.f, 0.5f}}, "1", 48.f,
                             {0.35f, 0.7f, 1.f, 1.f});
  ub::MakeText(canvas, "LevelLabel", {{0.f, 1.f}, {330, -218}, {160, 30}, {0.f, 0.5f}},
               engine::Localization::Get().Text("uiLevelLabel"), 26.f);
  auto& levelUp = ub::MakeText(canvas, "LevelUp", {{0.5f, 0.5f}, {0, 200}, {1000, 100}},
                               engine::Localization::Get().Text("uiLevelUp"), 72.f, {1.f, 0.86f, 0.3f, 1.f});
  levelUp.Owner().SetActive(false);
  auto& hud = canvas.AddComponent<HUDController>();
  hud.levelTimerText = &timer;
  hud.hpObject = hpGroup.FindComponent<engine::ui::RectNode>();
  hud.energyObject = enGroup.FindComponent<engine::ui::RectNode>();
  hud.healthImage = &hpFill;
  hud.energyImage = &enFill;
  hud.xpImage = &xpFill;
  hud.levelText = &level;
  hud.levelUpBanner = &levelUp;
  hud.coinsText = &coins;
  hud.foodText = &food;
  hud.player = player;
  parts.hub.hud = &hud;
  return hud;
}

void BuildComboCounter(const GameScreenParts& parts) {
  auto& combo = ub::MakeRect(parts.hud, "Combo", {{1.f, 1.f}, {-260, -200}, {300, 120}});
  auto& counter = combo.AddComponent<GUIComboCounter>();
  counter.totalScores = &ub::MakeText(parts.hud, "Score", {{1.f, 1.f}, {-380, -60}, {360, 60}}, "0", 48.f);
  counter.comboText = &ub::MakeText(combo, "Count", {{0.5f, 0.5f}, {0, 10}, {300, 80}}, "", 64.f);
  counter.comboTextStatic = &ub::MakeText(combo, "Label", {{0.5f, 0.f}, {0, 12}, {300, 40}},
                                          engine::Localization::Get().Text("uiCombo"), 32.f);
  auto& hit = ub::MakePanel(combo, "Hit", {{0.5f, 0.5f}, {0, 0}, {300, 120}}, {1.f, 1.f, 1.f, 0.f});
  hit.SetRaycastTarget(false);
  counter.comboHitObject = &combo;
  counter.comboHitImage = &hit;
}

PauseState& BuildPauseScreen(const GameScreenParts& parts, Data::Levels::SceneLoader& loader) {
  auto& button = ub::MakeButton(parts.hud, "PauseButton", {{1.f, 1.f}, {-80, -70}, {100, 100}}, "II");
  auto& panel = ub::MakePanel(parts.canvas, "Pause", {{0.5f, 0.5f}, {0, 0}, {800, 520}});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {700, 90}},
               engine::Localization::Get().Text("uiPaused"), 72.f);
  auto& resume = ub::MakeButton(panel.Owner(), "Continue", {{0.5f, 0.5f}, {0, 10}, {420, 100}},
                                engine::Localization::Get().Text("uiContinue"));
  auto& toMenu = ub::MakeButton(panel.Owner(), "Menu", {{0.5f, 0.5f}, {0, -130}, {420, 100}},
                                engine::Localization::Get().Text("uiMainMenu"));
  panel.Owner().SetActive(false);
  auto& pause = parts.hubObject.AddComponent<PauseState>();
  pause.openPauseMenuButton = &button;
  pause.continueButton = &resume;
  pause.menuButton = &toMenu;
  pause.sceneLoader = &loader;
  pause.gamePauseScreen = &panel.Owner();
  pause.timeController = &parts.time;
  return pause;
}

GameOverState& BuildGameOverScreen(const GameScreenParts& parts, Data::Levels::SceneLoader& loader) {
  auto& panel =
      ub::MakePanel(parts.canvas, "GameOver", {{0.5f, 0.5f}, {0, 0}, {900, 560}}, {0.25f, 0.05f, 0.05f, 0.9f});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -90}, {800, 100}},
               engine::Localization::Get().Text("uiFainted"), 76.f);
  auto& restart = ub::MakeButton(panel.Owner(), "Restart", {{0.5f, 0.5f}, {0, 0}, {420, 100}},
                                 engine::Localization::Get().Text("uiTryAgain"));
  auto& toMenu = ub::MakeButton(panel.Owner(), "Menu", {{0.5f, 0.5f}, {0, -140}, {420, 100}},
                                engine::Localization::Get().Text("uiMainMenu"));
  panel.Owner().SetActive(false);
  auto& over = parts.hubObject.AddComponent<GameOverState>();
  over.game = &parts.hub;
  over.restartButton = &restart;
  over.menuButton = &toMenu;
  over.sceneLoader = &loader;
  over.gameOverScreen = &panel.Owner();
  over.gameTime = &parts.time;
  return over;
}

GameStateFinish& BuildWinScreen(const GameScreenParts& parts) {
  auto& panel = ub::MakePanel(parts.canvas, "Win", {{0.5f, 0.5f}, {0, 0}, {1000, 640}}, {0.05f, 0.2f, 0.1f, 0.9f});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {900, 100}},
               engine::Localization::Get().Text("uiMissionComplete"), 72.f);
  engine::ui::Image* stars[3];
  for (int i = 0; i < 3; ++i)
    stars[i] = &ub::MakePanel(panel.Owner(), "Star" + std::to_string(i + 1),
                              {{0.5f, 1.f}, {-160.f + 160.f * i, -200}, {110, 110}}, {1.f, 0.84f, 0.2f, 1.f});
  auto& money = ub::MakeText(panel.Owner(), "Gold", {{0.5f, 0.5f}, {-180, -20}, {320, 70}}, "", 52.f);
  auto& xp = ub::MakeText(panel.Owner(), "Xp", {{0.5f, 0.5f}, {180, -20}, {320, 70}}, "", 52.f);
  // A rewarded video pays the reward a second time; the win shows the button.
  auto& twice = ub::MakeButton(panel.Owner(), "DoubleReward", {{0.5f, 0.f}, {0, 195}, {480, 80}},
                               engine::Localization::Get().Text("uiDoubleReward"));
  auto& doubleReward = twice.Owner().AddComponent<Ad::RewardVideoButton>();
  twice.Owner().SetActive(false);
  auto& resume = ub::MakeButton(panel.Owner(), "Resume", {{0.5f, 0.f}, {0, 90}, {420, 100}},
                                engine::Localization::Get().Text("uiContinue"));
  panel.Owner().SetActive(false);
  auto& finish = parts.hubObject.AddComponent<GameStateFinish>();
  finish.winMenu = &panel.Owner();
  finish.time = &parts.time;
  finish.moneyText = &money;
  finish.xpText = &xp;
  finish.resumeButton = &resume;
  finish.resumeButtonRectTr = resume.Rect();
  finish.doubleRewardButton = &doubleReward;
  finish.star1 = stars[0];
  finish.star2 = stars[1];
  finish.star3 = stars[2];
  return finish;
}

void BuildAdBreak(const GameScreenParts& parts) {
  auto& panel = ub::MakePanel(parts.canvas, "AdBreak", {{0.5f, 0.5f}, {0, 0}, {900, 300}});
  auto& warning = ub::MakeText(panel.Owner(), "Warning", {{0.5f, 0.5f}, {0, 40}, {850, 80}}, "", 44.f);
  auto& count = ub::MakeText(panel.Owner(), "Count", {{0.5f, 0.5f}, {0, -60}, {300, 80}}, "", 64.f);
  panel.Owner().SetActive(false);
  auto& adBreak = parts.hubObject.AddComponent<Ad::AdBreakScreen>();
  adBreak.window = &panel.Owner();
  adBreak.showAdWarningText = &warning;
  adBreak.countdownText = &count;
  parts.hub.adBreak = &adBreak;
}

FoodController& BuildEatButton(const GameScreenParts& parts, CharacterStats* player) {
  auto& button = ub::MakeButton(parts.hud, "EatButton", {{1.f, 0.f}, {-140, 300}, {200, 120}},
                                engine::Localization::Get().Text("uiEat"));
  // Picking up stores the food in the wallet (the HUD's food counter); Q does it too.
  auto& pickUp = ub::MakeButton(parts.hud, "PickUpButton", {{1.f, 0.f}, {-140, 440}, {200, 120}},
                                engine::Localization::Get().Text("uiPickUp"));
  auto& food = parts.hubObject.AddComponent<FoodController>();
  food.eatFoodBtn = &button;
  food.pickUpFoodBtn = &pickUp;
  food.player = player;
  parts.hub.foodController = &food;
  auto& key = parts.hubObject.AddComponent<KeyClicksButton>();
  key.inputButton = "Eat";
  key.button = &button;
  auto& pickUpKey = parts.hubObject.AddComponent<KeyClicksButton>();
  pickUpKey.key = engine::input::Key::Q;
  pickUpKey.button = &pickUp;
  return food;
}

void PlaceTownLife(const GameScreenParts& parts, const WorldLayout& layout, const std::filesystem::path& contentDir,
                   engine::SceneObject* playerModel, PopupController& popups) {
  if (playerModel) PlaceWorldItems(parts.scene, layout, *playerModel, &popups);
  // The catalogue is checked against the town's placements before anything is built from it.
  const auto catalog = PopulationCatalog::Load(contentDir / "population.json");
  catalog.CheckPlacements(layout, (contentDir / "world.json").string());
  RegisterPopulationTemplates(parts.scene.OwnerRuntime(), catalog, contentDir);
  PlacePopulation(parts.scene, layout, catalog, &popups);
}

Menu::Upgrades::UpgradeController& BuildUpgradeShop(const GameScreenParts& parts) {
  RegisterUpgradeRowTemplates(parts.scene.OwnerRuntime());
  auto& button = ub::MakeButton(parts.hud, "UpgradesButton", {{0.f, 1.f}, {170, -190}, {260, 70}},
                                engine::Localization::Get().Text("uiUpgrades"));
  auto& panel = ub::MakePanel(parts.canvas, "Upgrades", {{0.5f, 0.5f}, {0, 0}, {1400, 940}});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -60}, {900, 80}},
               engine::Localization::Get().Text("uiUpgrades"), 64.f);
  auto& rows = ub::MakeRect(panel.Owner(), "Rows", {{0.5f, 0.5f}, {0, 0}, {1300, 760}});
  auto& rowsLayout = rows.AddComponent<engine::ui::LayoutGroup>();
  rowsLayout.kind = engine::ui::LayoutGroup::Kind::Vertical;
  rowsLayout.spacing = {0.f, 10.f};
  auto& close = ub::MakeButton(panel.Owner(), "Close", {{0.5f, 0.f}, {0, 60}, {300, 80}},
                               engine::Localization::Get().Text("uiClose"));
  // On an object that is always on, so it is ready before the panel is first opened.
  auto& shop = parts.hubObject.AddComponent<Menu::Upgrades::UpgradeController>();
  shop.upgradeObject = &panel.Owner();
  shop.container = &rows;
  shop.upgradeTemplate = "UpgradeRow";
  engine::Ref<Menu::Upgrades::UpgradeController> shopRef(&shop);
  button.Clicked().AddListener([shopRef] {
    if (shopRef) shopRef->Open();
  });
  close.Clicked().AddListener([shopRef] {
    if (shopRef) shopRef->Close();
  });
  panel.Owner().SetActive(false);
  return shop;
}

void LetBackClose(PauseState& pause, GameMessage& message, Menu::Upgrades::UpgradeController& shop) {
  engine::Ref<GameMessage> messageRef(&message);
  pause.backClosables.push_back({message.messageObject, [messageRef] {
                                   if (messageRef) messageRef->InvokeCloseButton();
                                 }});
  engine::Ref<Menu::Upgrades::UpgradeController> shopRef(&shop);
  pause.backClosables.push_back({shop.upgradeObject, [shopRef] {
                                   if (shopRef) shopRef->Close();
                                 }});
}

void AttachHomeDoor(engine::Scene& scene, const Data::Levels::SceneLoader& loader) {
  auto* door = scene.Find("World/Entrance_home");
  if (!door) return;
  auto& enter = door->AddComponent<Game::WhenPlayerEnterAsyncLevelLoad>();
  enter.sceneName = kHomeScene;
  enter.loading = loader.loading;
  enter.loadingProgress = loader.loadingProgress;
  auto& back = door->CreateChild("Back");
  back.Node().SetLocalPosition({0.f, 0.1f, 2.5f});  // out on the pavement
  enter.backTransform = &back;
}

}  // namespace Thornquill::Game
