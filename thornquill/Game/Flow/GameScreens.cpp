/*
 * Builds a scene's interface from code: each builder lays out widgets on the HUD or the window
 * canvas, adds the component that drives them and wires the two together. Controllers such as the
 * pause state sit on the hub object, apart from the panel they show, so hiding the panel does not
 * switch them off. Several builders also enter their result into the hub. Later builders need what
 * earlier ones return: the loader goes to the pause, game-over and home-door code, the pause state
 * and the win screen go to the missions.
 */
#include "thornquill/Game/Flow/GameScreens.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/GameData.h"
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
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/Missions/MissionScene.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {
namespace {

namespace ub = Utils;

// Above the kerb of a pavement: the player is set down on it, not into it.
constexpr float kReturnHeight = 0.25f;
// Alpha 0 makes the flash panel start fully transparent; it stays unseen until its alpha is
// raised.
constexpr glm::vec4 kComboFlashColor{0.12f, 0.1f, 0.22f, 0.f};

// The upgrade shop's row and level pip, as the shop instantiates them.
void RegisterUpgradeRowTemplates(engine::Runtime& rt) {
  // The pip is registered in the same call, so finding the row stands for both, and a second shop
  // in the same runtime registers nothing again.
  if (rt.HasPrefab("UpgradeRow")) return;
  rt.RegisterPrefab("UpgradeRow", [](engine::SceneObject& o) {
    auto& rect = o.AddComponent<engine::ui::RectNode>();
    rect.SetSizeDelta({1300.f, 120.f});
    o.AddComponent<engine::ui::Image>().SetColor({1.f, 1.f, 1.f, 0.08f});
    auto& row = o.AddComponent<Menu::Upgrades::UpgradeElement>();
    // In the 1300 wide row the icon is centred at 70 and spans 25 to 115. The name and description
    // are placed by their left edge, at 140, and end at 660.
    row.avatar = &ub::MakePanel(o, "Icon", {{0.f, 0.5f}, {70, 0}, {90, 90}}, {0.93f, 0.62f, 0.18f, 1.f});
    row.nameText = &ub::MakeText(o, "Name", {{0.f, 0.5f}, {140, 24}, {520, 50}, {0.f, 0.5f}}, "", 40.f);
    row.nameText->SetAlignment(engine::ui::TextAlign::MiddleLeft);
    // Left to right without overlapping: icon, name and description, the level pips (room
    // for the most levels an upgrade has), the price, the buy button.
    row.descriptionText = &ub::MakeText(o, "Description", {{0.f, 0.5f}, {140, -26}, {520, 40}, {0.f, 0.5f}}, "", 30.f);
    row.descriptionText->SetAlignment(engine::ui::TextAlign::MiddleLeft);
    // Spans 680 to 980. Pips are 30 wide with 8 between them, so eight fit: 8 * 30 + 7 * 8 = 296
    // of the 300.
    auto& pips = ub::MakeRect(o, "Pips", {{0.f, 0.5f}, {680, 0}, {300, 40}, {0.f, 0.5f}});
    auto& layout = pips.AddComponent<engine::ui::LayoutGroup>();
    layout.kind = engine::ui::LayoutGroup::Kind::Horizontal;
    layout.spacing = {8.f, 0.f};
    row.indicatorContainer = &pips;
    // Refers to the pip by its registered name, so this string and the one given to RegisterPrefab
    // below must stay the same.
    row.indicatorTemplate = "UpgradePip";
    // Price and button hang from the right edge. In a 1300 wide row the price is centred at 1045
    // and spans 990 to 1100, exactly where the button begins (1100 to 1280); widening either one
    // makes them overlap.
    row.priceText = &ub::MakeText(o, "Price", {{1.f, 0.5f}, {-255, 0}, {110, 50}}, "", 40.f, {1.f, 0.86f, 0.3f, 1.f});
    row.buyButton =
        &ub::MakeButton(o, "Buy", {{1.f, 0.5f}, {-110, 0}, {180, 90}}, engine::Localization::Get().Text("Buy"));
  });
  rt.RegisterPrefab("UpgradePip", [](engine::SceneObject& o) {
    o.AddComponent<engine::ui::RectNode>().SetSizeDelta({30.f, 30.f});
    o.AddComponent<engine::ui::Image>().SetColor({0.f, 0.f, 0.f, 0.5f});
    // A fill of 24 inside the pip's 30 leaves a dark rim of 3 on each side.
    ub::MakePanel(o, "Enabled", {{0.5f, 0.5f}, {0, 0}, {24, 24}}, {0.35f, 0.85f, 0.4f, 1.f});
  });
}

// The controls card goes away with any key, click, touch or controller button. It leaves the
// key to the game too: back and pause still pause, a click still reaches what it is on.
class ControlsCard : public engine::SceneComponent {
 protected:
  // Taken anew when the card is enabled, so a card that is opened again also ignores presses from
  // its opening frame.
  void OnEnabled() override { shownFrame_ = engine::Time::FrameCount(); }
  void OnFrame() override {
    if (engine::Time::FrameCount() == shownFrame_) return;  // the click that opened it
    auto& rt = engine::Runtime::Current();
    auto* in = rt.FindService<engine::input::Input>();
    if (!in) return;
    // Hides the card instead of destroying it, because the pause state keeps a reference to this
    // same object.
    if (AnyPress(*in)) Owner().SetActive(false);
  }

 private:
  static bool AnyPress(const engine::input::Input& in) {
    // Starts at 1, so the enum value 0 is not asked about.
    for (std::size_t k = 1; k < engine::input::kKeyCount; ++k)
      if (in.KeyPressed(static_cast<engine::input::Key>(k))) return true;
    // Only a press counts; moving the pointer or letting a button go leaves the card up.
    for (const auto& change : in.PointerChanges())
      if (change.kind == engine::input::PointerChange::Kind::Down) return true;
    for (const char* pad : {"Jump", "Submit", "Cancel", "Pause", "Fire1", "Fire2", "Fire3", "Eat"})
      if (in.ButtonPressed(pad)) return true;
    return false;
  }
  std::uint64_t shownFrame_ = 0;
};

// The first goal's line: counts the bins the player bites (each bin once) and then a meal,
// updating the line as it goes; done, it goes away for good. It steps aside during missions.
class FirstGoal : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> line;
  engine::Ref<FoodController> food;

 protected:
  void OnFirstFrame() override {
    // A goal finished in an earlier game hides the line before anything is subscribed or looked
    // up, so bins_ stays empty.
    if (engine::PrefsStore::GetInt(kFirstGoalDoneKey, 0) != 0) {
      Owner().SetActive(false);
      return;
    }
    // The handler captures this, which is why OnDestroyed has to take it off again. The
    // component's links are set by BuildFirstGoal right after it is added, so they are read here,
    // on the first frame, and not earlier.
    if (FoodController* f = food.Get())
      eatenToken_ = f->Eaten.Subscribe([this] {
        // A meal ends the goal only when enough bins are already bitten; one eaten before that
        // changes nothing and is not remembered.
        if (bitten_.size() >= static_cast<std::size_t>(kFirstGoalBins)) Done();
      });
    // The town's bins, looked up once: they are built before the interface.
    for (Destructible* prop : engine::Runtime::Current().FindAll<Destructible>(true))
      if (prop->Owner().Name() == PropPrefabName("bin")) bins_.emplace_back(prop);
    Show();
  }
  void OnDestroyed() override {
    // If the controller was destroyed first, the Ref reads null and there is nothing left to
    // unsubscribe from.
    if (FoodController* f = food.Get()) f->Eaten.Unsubscribe(eatenToken_);
  }
  void OnFrame() override {
    // Out of the way while a mission runs: its own line says what to do.
    const GameState* hub = GameState::instance.Get();
    // Without a hub, or with the missions link undecided or none, this is null and counts as no
    // mission running, so the line stays visible.
    const IMissionLink* missions = hub ? hub->links.missions.Get() : nullptr;
    // Switches off the text alone, not the object. An inactive object would stop getting OnFrame,
    // and the line could not come back after the mission. Bins bitten during a mission are still
    // counted below.
    if (engine::ui::Text* text = line.Get()) text->SetEnabled(!(missions && missions->HasCurrentMission()));
    // With enough bins bitten the scan is over; from here the goal waits for the Eaten handler.
    if (bitten_.size() >= static_cast<std::size_t>(kFirstGoalBins)) return;
    const std::size_t before = bitten_.size();
    for (auto& bin : bins_) {
      Destructible* prop = bin.Get();
      // A bin whose object is gone reads as null and is skipped. If it was seen destroyed before
      // that, bitten_ still holds it, so the count never drops.
      if (!prop || !prop->destroyed) continue;
      // A bin can read as destroyed on many frames in a row; without this search it would be
      // counted again on each of them.
      if (std::find(bitten_.begin(), bitten_.end(), prop) == bitten_.end()) bitten_.push_back(prop);
    }
    // Sets the text again only when the count has grown, not on every frame.
    if (bitten_.size() != before) Show();
  }

 private:
  void Show() {
    engine::ui::Text* text = line.Get();
    if (!text) return;
    // Several bins can fall in one frame and carry the count past the goal: one short of it plus
    // two new bins gives one too many. The clamp brings that back to exactly kFirstGoalBins, which
    // selects the eating text.
    const int count = std::min<int>(static_cast<int>(bitten_.size()), kFirstGoalBins);
    auto& loc = engine::Localization::Get();
    text->SetText(count < kFirstGoalBins ? loc.Format("uiFirstGoal", {std::to_string(count)})
                                         : loc.Text("uiFirstGoalEat"));
  }
  void Done() {
    // OnFirstFrame reads this value the next time the line is built and then hides it at once.
    engine::PrefsStore::SetInt(kFirstGoalDoneKey, 1);
    Owner().SetActive(false);
  }

  std::vector<engine::Ref<Destructible>> bins_;
  // Entries are compared by address and counted, never dereferenced, so they may outlive their
  // bins. They come from live Refs in bins_, a list that is filled once, so two different bins
  // cannot share an address here.
  std::vector<const Destructible*> bitten_;
  engine::EventToken eatenToken_;
};

}  // namespace

// Puts the HUD on a canvas of its own, under the window canvas, so that it can have its own sort
// order and navigation setting. The returned object is the parent on which the builders below
// place HUD widgets.
engine::SceneObject& AddHudCanvas(engine::SceneObject& canvas) {
  auto& hud = canvas.CreateChild("Hud");
  auto& c = hud.AddComponent<engine::ui::Canvas>();
  // Widget positions and sizes in this file are written in units of this 1920 by 1080 reference,
  // not in screen pixels.
  c.SetScaleWithScreen({1920.f, 1080.f}, 0.5f);
  // A negative order sorts the HUD before canvases of order 0 or higher, so their windows cover
  // it.
  c.SetSortOrder(-1);
  // Keeps the HUD's buttons out of keyboard and pad navigation, which is left to the windows.
  c.SetNavigable(false);
  hud.AddComponent<engine::ui::RectNode>().Stretch();
  return hud;
}

// The panel goes on the canvas and the loader on `host`, so the loader is not on the object that
// is hidden here. Call this before the pause screen, the game-over screen and AttachHomeDoor: the
// first two keep a pointer to the loader, and the last copies its panel and progress bar.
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

// The text lives on the HUD and starts empty, while the component that fades it lives on the hub
// object. The hub keeps one such pointer, so calling this a second time would replace the first
// message line there.
GUITextFadeOut& BuildFastMessage(const GameScreenParts& parts) {
  auto& fade = ub::MakeText(parts.hud, "FastMessage", {{0.5f, 1.f}, {0, -220}, {1400, 70}}, "", 48.f);
  auto& fastMessage = parts.hubObject.AddComponent<GUITextFadeOut>();
  fastMessage.textUI = &fade;
  fastMessage.objectToFade = &fade.Owner();
  parts.hub.fastMessage = &fastMessage;
  return fastMessage;
}

// Builds the window hidden and enters its controller into the hub. LetBackClose reads
// messageObject from the returned controller, so it has to run after this.
GameMessage& BuildMessageWindow(const GameScreenParts& parts) {
  auto& panel = ub::MakePanel(parts.canvas, "Message", {{0.5f, 0.5f}, {0, 0}, {1100, 520}});
  auto& text = ub::MakeText(panel.Owner(), "Text", {{0.5f, 0.5f}, {0, 60}, {1000, 300}}, "", 44.f);
  auto& shortText = ub::MakeText(panel.Owner(), "Short", {{0.5f, 1.f}, {0, -50}, {1000, 60}}, "", 40.f);
  auto& close =
      ub::MakeButton(panel.Owner(), "Close", {{0.5f, 0.f}, {0, 70}, {300, 90}}, engine::Localization::Get().Text("OK"));
  panel.Owner().SetActive(false);
  auto& message = parts.hubObject.AddComponent<GameMessage>();
  // The panel's object is what gets shown and hidden; the controller stays on the hub object and
  // so is still active while the window is closed.
  message.messageObject = &panel.Owner();
  message.messageText = &text;
  message.shortDescriptionText = &shortText;
  message.closeButton = &close;
  message.timeController = &parts.time;
  parts.hub.gameMessage = &message;
  return message;
}

// Unlike the window controllers, HUDController is added to the HUD object itself, beside the
// widgets it writes to. The result is also entered into the hub.
HUDController& BuildHud(const GameScreenParts& parts, CharacterStats* player) {
  auto& canvas = parts.hud;
  auto& timer = ub::MakeText(canvas, "LevelTimer", {{0.5f, 1.f}, {0, -70}, {300, 80}}, "", 60.f);
  timer.Owner().SetActive(false);
  // Each bar sits in a group of its own. The controller gets the group's rect as well as the fill,
  // so it can treat the whole bar as one piece apart from the amount shown.
  auto& hpGroup = ub::MakeRect(canvas, "Health", {{0.f, 1.f}, {40, -50}, {460, 44}, {0.f, 0.5f}});
  auto& hpFill = ub::MakeBar(hpGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 44}}, {0.86f, 0.24f, 0.22f, 1.f});
  auto& enGroup = ub::MakeRect(canvas, "Energy", {{0.f, 1.f}, {40, -108}, {460, 32}, {0.f, 0.5f}});
  auto& enFill = ub::MakeBar(enGroup, "Bar", {{0.5f, 0.5f}, {0, 0}, {460, 32}}, {0.96f, 0.78f, 0.2f, 1.f});
  // Anchored to the bottom edge and 1920 wide, the full reference width; centred at 16 with a
  // height of 14, it spans 9 to 23 above the edge.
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
  // Under the pause button, on a row of its own: in a narrow window the top row's gold and
  // food reach far to the right.
  auto& combo = ub::MakeRect(parts.hud, "Combo", {{1.f, 1.f}, {-200, -290}, {300, 120}});
  auto& counter = combo.AddComponent<GUIComboCounter>();
  // A dark flash behind (drawn before) the light combo text, so it stays readable.
  auto& hit = ub::MakePanel(combo, "Hit", {{0.5f, 0.5f}, {0, 0}, {300, 120}}, kComboFlashColor);
  // The panel covers the whole 300 by 120 area even while transparent, and would otherwise take
  // clicks there.
  hit.SetRaycastTarget(false);
  // The score is a child of the HUD and not of the combo object, so hiding or scaling the combo
  // leaves it alone.
  counter.totalScores = &ub::MakeText(parts.hud, "Score", {{1.f, 1.f}, {-230, -170}, {360, 60}}, "0", 48.f);
  counter.comboText = &ub::MakeText(combo, "Count", {{0.5f, 0.5f}, {0, 10}, {300, 80}}, "", 64.f);
  counter.comboTextStatic = &ub::MakeText(combo, "Label", {{0.5f, 0.f}, {0, 12}, {300, 40}},
                                          engine::Localization::Get().Text("uiCombo"), 32.f);
  counter.comboHitObject = &combo;
  counter.comboHitImage = &hit;
}

// Returns a pause state that is not complete yet: BuildControlsCard adds the controls card,
// LetBackClose and BuildMissions add windows that the back key closes, and BuildMissions adds its
// end screens.
PauseState& BuildPauseScreen(const GameScreenParts& parts, Data::Levels::SceneLoader& loader) {
  auto& button = ub::MakeButton(parts.hud, "PauseButton", {{1.f, 1.f}, {-80, -70}, {100, 100}}, "II");
  auto& panel = ub::MakePanel(parts.canvas, "Pause", {{0.5f, 0.5f}, {0, 0}, {800, 620}});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {700, 90}},
               engine::Localization::Get().Text("uiPaused"), 72.f);
  auto& resume = ub::MakeButton(panel.Owner(), "Continue", {{0.5f, 0.5f}, {0, 10}, {420, 100}},
                                engine::Localization::Get().Text("uiContinue"));
  auto& controls = ub::MakeButton(panel.Owner(), "Controls", {{0.5f, 0.5f}, {0, -110}, {420, 90}},
                                  engine::Localization::Get().Text("uiControls"));
  auto& toMenu = ub::MakeButton(panel.Owner(), "Menu", {{0.5f, 0.5f}, {0, -220}, {420, 90}},
                                engine::Localization::Get().Text("uiMainMenu"));
  panel.Owner().SetActive(false);
  // Sits on the hub object because the panel is inactive until the game is paused, and the code
  // that opens it must run before that.
  auto& pause = parts.hubObject.AddComponent<PauseState>();
  pause.controlsButton = &controls;
  pause.openPauseMenuButton = &button;
  pause.continueButton = &resume;
  pause.menuButton = &toMenu;
  pause.sceneLoader = &loader;
  pause.gamePauseScreen = &panel.Owner();
  pause.timeController = &parts.time;
  return pause;
}

// Takes the hub as well as the loader and the game time. The panel starts hidden and its
// controller stays on the hub object, as with the pause screen.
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

// Everything on the panel is built while it is active, then hidden as one. The returned component
// is also what BuildMissions hands to the quest window controller as its win menu.
GameStateFinish& BuildWinScreen(const GameScreenParts& parts) {
  auto& panel = ub::MakePanel(parts.canvas, "Win", {{0.5f, 0.5f}, {0, 0}, {1000, 640}}, {0.05f, 0.2f, 0.1f, 0.9f});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {900, 100}},
               engine::Localization::Get().Text("uiMissionComplete"), 72.f);
  engine::ui::Image* stars[3];
  // The stars are centred at -160, 0 and 160. At 110 wide each, that leaves a gap of 50 between
  // neighbours.
  for (int i = 0; i < 3; ++i)
    stars[i] = &ub::MakePanel(panel.Owner(), "Star" + std::to_string(i + 1),
                              {{0.5f, 1.f}, {-160.f + 160.f * i, -200}, {110, 110}}, {1.f, 0.84f, 0.2f, 1.f});
  auto& money = ub::MakeText(panel.Owner(), "Gold", {{0.5f, 0.5f}, {-180, -20}, {320, 70}}, "", 52.f);
  auto& xp = ub::MakeText(panel.Owner(), "Xp", {{0.5f, 0.5f}, {180, -20}, {320, 70}}, "", 52.f);
  // A rewarded video pays the reward a second time; the win shows the button.
  auto& twice = ub::MakeButton(panel.Owner(), "DoubleReward", {{0.5f, 0.f}, {0, 195}, {480, 80}},
                               engine::Localization::Get().Text("uiDoubleReward"));
  auto& doubleReward = twice.Owner().AddComponent<Ad::RewardVideoButton>();
  // Hidden separately from the panel, so opening the win menu does not by itself bring the button
  // up.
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

// Builds the warning window hidden and returns nothing: the rest of the game reaches the ad break
// through the hub's adBreak pointer.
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

// Returns the controller that BuildFirstGoal needs for its Eaten event, so this has to run first.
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
  // One KeyClicksButton serves one button, hence two of them. The first goes by the named input
  // \"Eat\", the second by the fixed key Q, and each points at the on-screen button, so key and
  // click share one path.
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
  // Without a player model the world items are left out, but the population below is still placed.
  if (playerModel) PlaceWorldItems(parts.scene, layout, *playerModel, &popups);
  // The catalogue is checked against the town's placements before anything is built from it.
  const auto catalog = PopulationCatalog::Load(contentDir / "population.json");
  catalog.CheckPlacements(layout, (contentDir / "world.json").string());
  // The templates are registered from the checked catalogue before PlacePopulation runs with the
  // same catalogue; keep this order.
  RegisterPopulationTemplates(parts.scene.OwnerRuntime(), catalog, contentDir);
  PlacePopulation(parts.scene, layout, catalog, &popups);
}

Menu::Upgrades::UpgradeController& BuildUpgradeShop(const GameScreenParts& parts) {
  // Must come before the shop is used, because the shop knows its rows only by the name
  // \"UpgradeRow\".
  RegisterUpgradeRowTemplates(parts.scene.OwnerRuntime());
  auto& button = ub::MakeButton(parts.hud, "UpgradesButton", {{0.f, 1.f}, {170, -190}, {260, 70}},
                                engine::Localization::Get().Text("uiUpgrades"));
  auto& panel = ub::MakePanel(parts.canvas, "Upgrades", {{0.5f, 0.5f}, {0, 0}, {1400, 940}});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -60}, {900, 80}},
               engine::Localization::Get().Text("uiUpgrades"), 64.f);
  // As wide as the row template (1300), so a row fills the container from side to side.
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
  // The click handlers hold a Ref and not a plain pointer: the buttons belong to other objects
  // than the shop, and a click after the shop is destroyed then does nothing.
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

// The component goes on the same object as its text, so when the goal is done, deactivating that
// one object both removes the line and ends the per-frame scan.
void BuildFirstGoal(const GameScreenParts& parts, FoodController& food) {
  auto& text = ub::MakeText(parts.hud, "FirstGoal", {{0.f, 1.f}, {40, -265}, {900, 50}, {0.f, 0.5f}}, "", 34.f,
                            {1.f, 0.95f, 0.75f, 1.f});
  text.SetAlignment(engine::ui::TextAlign::MiddleLeft);
  auto& goal = text.Owner().AddComponent<FirstGoal>();
  goal.line = &text;
  goal.food = &food;
}

void BuildControlsCard(const GameScreenParts& parts, PauseState& pause) {
  // Low on the screen, so the animal in the middle stays in sight.
  auto& panel =
      ub::MakePanel(parts.canvas, "ControlsCard", {{0.5f, 0.f}, {0, 190}, {1150, 310}}, {0.04f, 0.06f, 0.09f, 0.88f});
  panel.SetRaycastTarget(false);  // the click that dismisses it still reaches the game
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -38}, {1100, 56}},
               engine::Localization::Get().Text("uiControls"), 44.f);
  ub::MakeText(panel.Owner(), "Keys", {{0.5f, 0.5f}, {0, 0}, {1100, 150}},
               engine::Localization::Get().Text("uiControlsCard"), 32.f);
  ub::MakeText(panel.Owner(), "Dismiss", {{0.5f, 0.f}, {0, 34}, {1100, 44}},
               engine::Localization::Get().Text("uiControlsDismiss"), 30.f, {1.f, 0.86f, 0.3f, 1.f});
  // Added to the panel itself, so it checks for presses only while the card is showing.
  panel.Owner().AddComponent<ControlsCard>();
  // Shown by itself on the first game only.
  const bool first = engine::PrefsStore::GetInt(kControlsCardShownKey, 0) == 0;
  // Stored when the card is built, not when it is dismissed, so a player who quits with the card
  // still open does not get it again by itself.
  if (first) engine::PrefsStore::SetInt(kControlsCardShownKey, 1);
  // The card is built on later games too, just inactive, since the pause state is given it either
  // way.
  panel.Owner().SetActive(first);
  pause.controlsCard = &panel.Owner();
}

// Pairs each window with the action that closes it, so that back closes the window through its own
// controller and does not merely hide the panel. Needs the finished message window and shop, whose
// panel pointers are copied here. The Refs make the action do nothing once the controller is gone.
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

namespace {

// Projects p onto the line through a and b and clamps the result to the segment. For p (3, 4), a
// (0, 0), b (10, 0): t = 30 / 100 = 0.3, closest is (3, 0) and the distance 4. A segment of zero
// length would divide by zero, so t is 0 there and closest is a.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2& closest) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  closest = a + t * ab;
  return glm::distance(p, closest);
}

// The middle of the nearest pavement, straight out from `door`; nothing when no road with a
// pavement runs by.
std::optional<glm::vec2> PavementOutside(const WorldLayout& layout, glm::vec2 door) {
  std::optional<glm::vec2> best;
  float bestDistance = 0.f;
  for (const auto& road : layout.roads) {
    // A road without a pavement is passed over even if it is the nearest one.
    if (road.pavement <= 0.f) continue;
    glm::vec2 closest;
    const float d = SegmentDistance(door, road.from, road.to, closest);
    // A door on the road's centre line gives no direction to step out in, and dividing by d would
    // fail, so that road is skipped. Between roads at equal distance the earlier one wins.
    if (d < 1e-3f || (best && d >= bestDistance)) continue;
    // Steps from the centre line towards the door by half the road plus half the pavement. With
    // the road along x at 0, width 6, pavement 2 and the door at (0, 10): d is 10, the direction
    // (0, 1), the step 3 + 1 = 4, and the result (0, 4).
    best = closest + (door - closest) / d * (road.width * 0.5f + road.pavement * 0.5f);
    bestDistance = d;
  }
  return best;
}

// A post with a sign beside the door and a floating "Home" above it, so the door is found.
void MarkHomeDoor(engine::SceneObject& door) {
  namespace shapes = engine::render::shapes;
  auto& marker = door.CreateChild("Marker");
  // Set 1.6 to the side in the door's own axes, so the post turns with the door and leaves the way
  // in free.
  marker.Node().SetLocalPosition({1.6f, 0.f, 0.f});
  engine::render::Mesh m;
  // Raised by 1.3, half the post's 2.6 height, so that it stands on the ground instead of being
  // sunk halfway into it.
  shapes::Append(m, shapes::Cylinder(0.08f, 2.6f, 8), glm::translate(glm::mat4(1.f), {0.f, 1.3f, 0.f}),
                 {0.35f, 0.25f, 0.18f, 1.f});
  shapes::Append(m, shapes::Box({0.9f, 0.55f, 0.08f}), glm::translate(glm::mat4(1.f), {0.f, 2.35f, 0.f}),
                 {0.95f, 0.55f, 0.12f, 1.f});
  m.MarkChanged();
  // The colours are in the mesh, so the material is plain white and leaves them unchanged. The
  // mesh is moved away here; `m` must not be used after this.
  marker.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(m)),
                                                    engine::render::Material::Make(glm::vec4(1.f)));
  auto& label = door.CreateChild("Label");
  label.Node().SetLocalPosition({0.f, 3.4f, 0.f});
  auto& text = label.AddComponent<engine::ui::Text3D>();
  text.SetCharacterSize(0.6f);
  text.SetColor({1.f, 0.86f, 0.3f, 1.f});
  text.SetText(engine::Localization::Get().Text("uiHomeSign"));
}

}  // namespace

// Needs the town to be built already, because the door is looked up by its path; in a scene
// without it nothing is added. The loader's panel and bar are shared with the door, not built
// again.
void AttachHomeDoor(engine::Scene& scene, const Data::Levels::SceneLoader& loader, const WorldLayout& layout) {
  auto* door = scene.Find("World/Entrance_home");
  if (!door) return;
  MarkHomeDoor(*door);
  auto& enter = door->AddComponent<Game::WhenPlayerEnterAsyncLevelLoad>();
  enter.sceneName = kHomeScene;
  enter.loading = loader.loading;
  enter.loadingProgress = loader.loadingProgress;
  // The player comes back out onto the middle of the pavement in front of the door.
  auto& back = door->CreateChild("Back");
  // The layout is flat, so the door's world x and z serve as a 2D point and the y of the result is
  // a world z. The pavement spot is therefore set as a world position, while the fallback, 2.5 in
  // front, is in the door's own axes.
  const glm::vec3 doorAt = door->Node().Position();
  if (const auto out = PavementOutside(layout, {doorAt.x, doorAt.z}))
    back.Node().SetPosition({out->x, doorAt.y + kReturnHeight, out->y});
  else
    back.Node().SetLocalPosition({0.f, kReturnHeight, 2.5f});
  enter.backTransform = &back;
}

// Builds the mission line, the offer and the lose window first, then their controllers, then the
// quest controller, since each step stores pointers to the ones before. The win screen and the
// pause state must exist already. It sets the hub's questController but does not itself decide
// hub.links.missions.
Data::Levels::QuestController& BuildMissions(const GameScreenParts& parts, const std::filesystem::path& contentDir,
                                             engine::SceneObject* playerModel, GameStateFinish& win,
                                             PauseState& pause) {
  namespace lv = Data::Levels;
  auto& L = engine::Localization::Get();
  // The progress line under the HUD's top row.
  auto& missionText =
      ub::MakeText(parts.hud, "MissionText", {{0.5f, 1.f}, {0, -150}, {1200, 60}}, "", 44.f, {1.f, 0.92f, 0.55f, 1.f});
  missionText.SetRaycastTarget(false);
  missionText.Owner().SetActive(false);

  // The proposal: the giver's face beside the mission text.
  auto& offer = ub::MakePanel(parts.canvas, "QuestProposal", {{0.5f, 0.5f}, {0, 0}, {1200, 560}});
  auto& frame =
      ub::MakePanel(offer.Owner(), "PortraitFrame", {{0.f, 0.5f}, {200, 40}, {284, 284}}, {0.95f, 0.82f, 0.35f, 1.f});
  frame.SetRaycastTarget(false);
  auto& portrait = ub::MakeRect(frame.Owner(), "Portrait", {{0.5f, 0.5f}, {0, 0}, {256, 256}});
  auto& avatar = portrait.AddComponent<engine::ui::RawImage>();
  avatar.SetRaycastTarget(false);
  auto& questText = ub::MakeText(offer.Owner(), "Text", {{1.f, 0.5f}, {-400, 60}, {700, 320}}, "", 40.f);
  // Cancel is on the left and accept on the right: centred at -180 and 180 and 320 wide, they
  // leave 40 between them.
  auto& accept = ub::MakeButton(offer.Owner(), "Accept", {{0.5f, 0.f}, {180, 80}, {320, 100}}, L.Text("questAccept"));
  auto& cancel = ub::MakeButton(offer.Owner(), "Cancel", {{0.5f, 0.f}, {-180, 80}, {320, 100}}, L.Text("questCancel"));
  offer.Owner().SetActive(false);

  // The lose window.
  auto& lose =
      ub::MakePanel(parts.canvas, "QuestLose", {{0.5f, 0.5f}, {0, 0}, {1000, 520}}, {0.25f, 0.07f, 0.06f, 0.9f});
  ub::MakeText(lose.Owner(), "Heading", {{0.5f, 1.f}, {0, -80}, {900, 90}}, L.Text("questFailed"), 64.f);
  auto& loseText = ub::MakeText(lose.Owner(), "Text", {{0.5f, 0.5f}, {0, 20}, {900, 160}}, "", 42.f);
  auto& restart =
      ub::MakeButton(lose.Owner(), "Restart", {{0.5f, 0.f}, {-200, 80}, {340, 100}}, L.Text("questRestart"));
  auto& goOn = ub::MakeButton(lose.Owner(), "Continue", {{0.5f, 0.f}, {200, 80}, {340, 100}}, L.Text("uiContinue"));
  lose.Owner().SetActive(false);

  auto& loseGui = parts.hubObject.AddComponent<lv::QuestLoseGUIController>();
  loseGui.gameTime = &parts.time;
  loseGui.loseGUIwindow = &lose.Owner();
  loseGui.loseText = &loseText;
  loseGui.continueButton = &goOn;
  loseGui.restartButton = &restart;

  // Ties the windows together: it holds the offer's widgets, the lose controller made above and
  // the win menu passed in.
  auto& gui = parts.hubObject.AddComponent<lv::QuestGUIController>();
  gui.missionText = &missionText;
  gui.timeController = &parts.time;
  gui.questProposalWindow = &offer.Owner();
  gui.questText = &questText;
  gui.acceptButton = &accept;
  gui.cancelButton = &cancel;
  gui.giverAvatar = &avatar;
  gui.loseGUIController = &loseGui;
  gui.winMenu = &win;

  auto& controller = parts.hubObject.AddComponent<lv::QuestController>();
  controller.questGUI = &gui;
  controller.hub = &parts.hub;
  controller.questArrow = &lv::BuildQuestArrow(parts.scene, playerModel);
  // The missions' scene pieces come from content/missions.json; every template a mission
  // names must be there, so a bad file stops the scene with the mission and field named.
  const auto templates = lv::MissionTemplates::FromFile(contentDir / "missions.json");
  // Without game data or level data there are no missions to compare with, so the check is skipped
  // and the builder is still set.
  if (Data::GameData* data = Data::GameData::Instance(); data && data->levelData) templates.Validate(*data->levelData);
  controller.buildTemplates = templates.Builder();
  parts.hub.questController = &controller;

  // Comes after the controller is filled in, because each giver is handed a reference to it. All
  // givers hang under one object.
  auto& givers = parts.scene.CreateObject("QuestGivers");
  for (const lv::QuestGiverPlace& place : lv::LoadQuestGivers(contentDir / "questgivers.json"))
    lv::PlaceQuestGiver(givers, place, controller);

  // Both mission windows are made known to the pause state as end screens; only the offer also
  // gets a back action below.
  pause.endScreens.emplace_back(&offer.Owner());
  pause.endScreens.emplace_back(&lose.Owner());
  // Escape (or a pad's B) on an offer is "Not now".
  engine::Ref<engine::ui::Button> cancelRef(&cancel);
  // Clicks the cancel button instead of hiding the window, so back runs the same listeners as a
  // click on it.
  pause.backClosables.push_back({engine::Ref<engine::SceneObject>(&offer.Owner()), [cancelRef] {
                                   if (auto* b = cancelRef.Get()) b->Click();
                                 }});
  return controller;
}

}  // namespace Thornquill::Game
