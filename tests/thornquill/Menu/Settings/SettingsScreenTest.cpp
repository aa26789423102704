// The settings screen as the main menu builds it, driven through its buttons, the keyboard
// and the input service.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/camera/CameraRig.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Menu/Settings/KeyBindings.h"
#include "thornquill/Menu/Settings/PlayerSettings.h"
#include "thornquill/Menu/Settings/SettingsScreen.h"
#include "thornquill/Menu/Settings/StoredSettings.h"

using engine::input::Key;
using namespace Thornquill::Menu::Settings;

namespace {

// Plays the boot scene and then the wanted scene over a data folder, and gives the tests paths,
// clicks and key presses. The order in the constructor matters: first the folder, then the
// preferences read again, then the caller's own stored values, and last the runtime, whose boot
// scene applies what is stored.
struct Game {
  // Empty when a shared folder is given. That one is not kept here, so the caller must hold it for
  // as long as the run lasts.
  std::unique_ptr<testing_support::TempDir> data;
  std::unique_ptr<engine::Runtime> rt;
  // A fresh data folder, unless `shared` (whose folder is the data folder) is given.
  explicit Game(const char* scene = "menu", const std::function<void()>& beforeStart = {},
                const testing_support::TempDir* shared = nullptr) {
    if (!shared) data = std::make_unique<testing_support::TempDir>();
    engine::PrefsStore::Reload();
    // Runs after the reload and before the boot scene, so values set here survive and count as
    // stored by an earlier run.
    if (beforeStart) beforeStart();
    rt = std::make_unique<engine::Runtime>();
    rt->Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(*rt, {THORNQUILL_CONTENT_DIR, 1});
    rt->Scenes().Load("boot");
    rt->Scenes().Load(scene);
    rt->StepFrames(3);
  }
  // The runtime goes first, then the store is read again. An own data folder is removed only after
  // this body, when the members are destroyed.
  ~Game() {
    rt.reset();
    engine::PrefsStore::Reload();
  }
  engine::SceneObject* Find(const std::string& path) { return rt->Scenes().Active()->Find(path); }
  // Throws when there is no button, because a reference cannot be null and EXPECT_NE alone would
  // let the test run on. An object that exists but has no Button is caught by the throw as well.
  engine::ui::Button& Button(const std::string& path) {
    auto* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    auto* b = o ? o->FindComponent<engine::ui::Button>() : nullptr;
    if (!b) throw std::runtime_error("no button " + path);
    return *b;
  }
  // The path must exist, as the result of Find is used unchecked; an object without a Text gives
  // an empty string.
  std::string Label(const std::string& path) {
    auto* t = Find(path)->FindComponentInChildren<engine::ui::Text>();
    return t ? t->GetText() : "";
  }
  engine::input::Input& In() { return engine::input::Input::Get(); }
  // One frame with the key down and one with it up, so a second Press of the same key counts as a
  // new press.
  void Press(Key k) {
    In().KeyDown(k);
    rt->StepFrames(1);
    In().KeyUp(k);
    rt->StepFrames(1);
  }
  // Opens the settings from the main menu's button.
  void OpenSettings() {
    ASSERT_TRUE(Button("MenuCanvas/SettingsButton").Click());
    rt->StepFrames(1);
    ASSERT_TRUE(Find("MenuCanvas/SettingsPanel")->ActiveInHierarchy());
  }
  // The keys page lies inside the settings panel, so the panel is opened first. A failed ASSERT in
  // a helper leaves only that helper; the calling test goes on.
  void OpenKeys() {
    OpenSettings();
    ASSERT_TRUE(Button("MenuCanvas/SettingsPanel/Main/KeysButton").Click());
    rt->StepFrames(1);
    ASSERT_TRUE(Find("MenuCanvas/SettingsPanel/Keys")->ActiveInHierarchy());
  }
  static std::string Main(const std::string& name) { return "MenuCanvas/SettingsPanel/Main/" + name; }
  // The action is an index into BindableActions(): Row(3, "Key0") gives
  // "MenuCanvas/SettingsPanel/Keys/Action3Key0".
  static std::string Row(std::size_t action, const std::string& part) {
    return "MenuCanvas/SettingsPanel/Keys/Action" + std::to_string(action) + part;
  }
};

// An axis name can stand for either direction, so the side is part of the match. Without a match
// the test is marked as failed and goes on with row 0.
std::size_t ActionIndex(const char* input, BindableAction::Side side = BindableAction::Side::Button) {
  const auto& a = BindableActions();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::string(a[i].input) == input && a[i].side == side) return i;
  ADD_FAILURE() << "no action " << input;
  return 0;
}

// --- the main page: each setting changes its preference and the engine ----------------------

struct SettingCase {
  const char* name;
  const char* control;  // the button pressed on the main page, or "" for the slider
  const char* prefsKey;
  float storedAfter;
  // A function and not a value, so the engine is read after the control was used and not when the
  // table is built.
  std::function<float()> applied;  // what the engine holds now
  float appliedAfter;
};

float B(bool b) { return b ? 1.f : 0.f; }

// The button cases expect one step away from the defaults. The frame cap starts at 60, so right
// gives 120 and left gives 30; the UI scale starts at 1, so its two cases give 1.1 and 0.9.
std::vector<SettingCase> SettingCases() {
  return {
      {"fullscreen", "FullscreenToggle", "display.fullscreen", 1.f,
       [] { return B(engine::DisplaySettings::Get().Fullscreen()); }, 1.f},
      {"vsync", "VsyncToggle", "display.vsync", 0.f, [] { return B(engine::DisplaySettings::Get().Vsync()); }, 0.f},
      {"frame cap up", "FrameCapRight", "display.frameCap", 120.f,
       [] { return float(engine::DisplaySettings::Get().FrameCap()); }, 120.f},
      {"frame cap down", "FrameCapLeft", "display.frameCap", 30.f,
       [] { return float(engine::DisplaySettings::Get().FrameCap()); }, 30.f},
      {"ui size up", "UiScaleRight", "ui.scale", 1.1f, [] { return engine::ui::UISystem::Get().UiScale(); }, 1.1f},
      {"ui size down", "UiScaleLeft", "ui.scale", 0.9f, [] { return engine::ui::UISystem::Get().UiScale(); }, 0.9f},
      {"invert look", "InvertYToggle", "camera.invertY", 1.f,
       [] { return B(engine::camera::LookSettings::Get().InvertY()); }, 1.f},
      {"sensitivity", "", "camera.sensitivity", 1.6f, [] { return engine::camera::LookSettings::Get().Sensitivity(); },
       1.6f},
      {"pause when away", "PauseOnFocusLossToggle", "pauseOnFocusLoss", 0.f,
       [] { return B(Thornquill::Menu::Settings::PauseOnFocusLoss()); }, 0.f},
      {"volume", "MasterVolumeSlider", "volMaster", 0.4f,
       [] { return engine::audio::AudioSystem::Get().MasterVolume(); }, 0.4f},
      {"effects", "EffectsVolumeSlider", "volEffects", 0.25f,
       [] { return engine::audio::AudioSystem::Get().EffectsVolume(); }, 0.25f},
  };
}

TEST(SettingsScreen, EachSettingStoresItsPreferenceAndAppliesIt) {
  for (const auto& c : SettingCases()) {
    SCOPED_TRACE(c.name);
    // A new game for each case, so no stored value reaches the next one and every step starts from
    // the defaults.
    Game g;
    g.OpenSettings();
    // Opening the screen stores nothing, so a value found further down was written by the control.
    EXPECT_FALSE(engine::PrefsStore::HasKey(c.prefsKey));
    const bool isSlider = std::string(c.control).ends_with("Slider");
    if (isSlider) {
      auto* slider = g.Find(Game::Main(c.control))->FindComponent<engine::ui::Slider>();
      ASSERT_NE(slider, nullptr);
      // The slider is set to the very value expected in the store, so these cases check that it
      // arrives there and in the audio system unchanged.
      slider->SetValue(c.storedAfter);
    } else if (*c.control) {
      ASSERT_TRUE(g.Button(Game::Main(c.control)).Click());
    } else {
      auto* slider = g.Find(Game::Main("SensitivitySlider"))->FindComponent<engine::ui::Slider>();
      ASSERT_NE(slider, nullptr);
      slider->SetValue(1.6f);
    }
    g.rt->StepFrames(1);
    // Toggles and the frame cap are stored as ints, the UI scale and the sliders as floats, and
    // the getter has to match. The default of -1 is no expected value in the table, so a missing
    // key fails the check.
    const float stored = *c.control && !isSlider && std::string(c.prefsKey) != "ui.scale"
                             ? float(engine::PrefsStore::GetInt(c.prefsKey, -1))
                             : engine::PrefsStore::GetFloat(c.prefsKey, -1.f);
    EXPECT_NEAR(stored, c.storedAfter, 1e-4f);
    EXPECT_NEAR(c.applied(), c.appliedAfter, 1e-4f);
  }
}

TEST(SettingsScreen, TheRowsShowTheValuesInForce) {
  Game g;
  g.OpenSettings();
  EXPECT_EQ(g.Label(Game::Main("FullscreenToggle")), "Off");
  EXPECT_EQ(g.Label(Game::Main("VsyncToggle")), "On");
  // Reads a Text on the named object itself, unlike Label, which also looks through the children.
  auto value = [&](const char* name) { return g.Find(Game::Main(name))->FindComponent<engine::ui::Text>()->GetText(); };
  EXPECT_EQ(value("FrameCapValue"), "60");
  EXPECT_EQ(value("UiScaleValue"), "100 %");
  // Three steps from 60 pass 120 and 144 and end at unlimited, the last choice.
  for (int i = 0; i < 3; ++i) g.Button(Game::Main("FrameCapRight")).Click();
  EXPECT_EQ(engine::DisplaySettings::Get().FrameCap(), engine::DisplaySettings::kUnlimited);
  EXPECT_EQ(value("FrameCapValue"), "Unlimited") << "a localised word";
  g.Button(Game::Main("FrameCapRight")).Click();
  EXPECT_EQ(engine::DisplaySettings::Get().FrameCap(), engine::DisplaySettings::kUnlimited) << "the last choice stays";
  // The first two clicks give 1.1 and 1.25; the rest have to stop at 1.5 and neither go past it
  // nor wrap round to the smallest size.
  for (int i = 0; i < 9; ++i) g.Button(Game::Main("UiScaleRight")).Click();
  EXPECT_EQ(value("UiScaleValue"), "150 %");
  EXPECT_FLOAT_EQ(engine::ui::UISystem::Get().UiScale(), 1.5f);
}

TEST(SettingsScreen, TheUiSizeScalesTheMenuCanvas) {
  Game g;
  auto* canvas = g.Find("MenuCanvas")->FindComponent<engine::ui::Canvas>();
  // The canvas has a factor of its own, so the check below is relative to it and not to a fixed
  // number.
  const float before = canvas->ScaleFactor();
  g.OpenSettings();
  g.Button(Game::Main("UiScaleRight")).Click();
  g.Button(Game::Main("UiScaleRight")).Click();
  // Two steps take the setting from 1 over 1.1 to 1.25, which multiplies the canvas's own factor.
  // No frame runs after the clicks, so the factor must already be right when it is read.
  EXPECT_NEAR(canvas->ScaleFactor(), before * 1.25f, 1e-4f);
}

TEST(SettingsScreen, StoredChoicesApplyAtTheNextStart) {
  testing_support::TempDir data;  // both runs play from it
  {
    // The block ends the first run before the second begins: its runtime is gone and the store has
    // been read again from the shared folder.
    Game g("menu", {}, &data);
    g.OpenSettings();
    // Each button choice ends away from its default, so a setting that was not applied would show.
    // Two steps right take the frame cap from 60 to 144, one step left takes the UI scale to 0.9.
    for (const char* b :
         {"FullscreenToggle", "VsyncToggle", "FrameCapRight", "FrameCapRight", "UiScaleLeft", "InvertYToggle"})
      g.Button(Game::Main(b)).Click();
    g.Find(Game::Main("SensitivitySlider"))->FindComponent<engine::ui::Slider>()->SetValue(0.6f);
  }
  // The next run: the boot scene applies what is stored before any menu is opened.
  Game next("menu", {}, &data);
  EXPECT_TRUE(engine::DisplaySettings::Get().Fullscreen());
  EXPECT_FALSE(engine::DisplaySettings::Get().Vsync());
  EXPECT_EQ(engine::DisplaySettings::Get().FrameCap(), 144);
  EXPECT_FLOAT_EQ(engine::ui::UISystem::Get().UiScale(), 0.9f);
  EXPECT_TRUE(engine::camera::LookSettings::Get().InvertY());
  EXPECT_FLOAT_EQ(engine::camera::LookSettings::Get().Sensitivity(), 0.6f);
}

TEST(SettingsScreen, AFullscreenAskedForAtStartStaysWhenWindowedIsStored) {
  testing_support::TempDir data;
  engine::PrefsStore::Reload();
  engine::PrefsStore::SetInt("display.fullscreen", 0);
  // No scene is loaded, so there is no boot scene to apply the settings and the test does it by
  // hand. Declared after the folder, the runtime is also destroyed before it.
  engine::Runtime rt;
  engine::DisplaySettings::Get().SetFullscreen(true);  // as a window opened with --fullscreen
  // A stored 0 leaves fullscreen as it is, while a stored 1 switches it on, as the test above
  // shows.
  ApplyStoredSettings();
  EXPECT_TRUE(engine::DisplaySettings::Get().Fullscreen());
  engine::PrefsStore::Reload();
}

TEST(SettingsScreen, OutOfRangeStoredValuesAreKeptInRange) {
  testing_support::TempDir data;
  engine::PrefsStore::Reload();
  // A scale of 7 must come back as the upper limit 1.5 and a sensitivity of -3 as the lower limit
  // 0.2. A frame cap of -20 is not pulled to the smallest cap but counts as unlimited.
  engine::PrefsStore::SetFloat("ui.scale", 7.f);
  engine::PrefsStore::SetFloat("camera.sensitivity", -3.f);
  engine::PrefsStore::SetInt("display.frameCap", -20);
  engine::Runtime rt;
  ApplyStoredSettings();
  EXPECT_FLOAT_EQ(engine::ui::UISystem::Get().UiScale(), 1.5f);
  EXPECT_FLOAT_EQ(engine::camera::LookSettings::Get().Sensitivity(), 0.2f);
  EXPECT_EQ(engine::DisplaySettings::Get().FrameCap(), engine::DisplaySettings::kUnlimited);
  engine::PrefsStore::Reload();
}

// --- keyboard and controller navigation ---------------------------------------------------

TEST(SettingsScreen, EveryRowIsReachedByTheFocusAndWorksFromTheKeyboard) {
  Game g;
  g.OpenSettings();
  auto& ui = engine::ui::UISystem::Get();
  // The widgets the focus can move to at this moment. The list does not follow later page changes,
  // so the controls page needs one of its own.
  const auto reachable = ui.Navigable();
  auto reached = [&](const std::string& path) {
    auto* o = g.Find(path);
    if (!o) return false;
    for (auto* s : reachable)
      if (&s->Owner() == o) return true;
    return false;
  };
  for (const char* name : {"SoundLeft", "SoundRight", "QualityLeft", "QualityRight", "FullscreenToggle", "VsyncToggle",
                           "FrameCapLeft", "FrameCapRight", "UiScaleLeft", "UiScaleRight", "SensitivitySlider",
                           "InvertYToggle", "KeysButton", "CloseButton"})
    EXPECT_TRUE(reached(Game::Main(name))) << name;
  EXPECT_FALSE(reached("MenuCanvas/PlayButton")) << "the open panel covers the menu";

  // Tab to the vsync toggle and press Enter.
  auto* vsync = g.Find(Game::Main("VsyncToggle"));
  // The limit of 20 ends the loop if Tab never gets to the toggle; the assertion after it then
  // fails.
  for (int i = 0; i < 20 && !(ui.Selected() && &ui.Selected()->Owner() == vsync); ++i) g.Press(Key::Tab);
  ASSERT_TRUE(ui.Selected() && &ui.Selected()->Owner() == vsync);
  g.Press(Key::Return);
  EXPECT_EQ(engine::PrefsStore::GetInt("display.vsync", -1), 0);
  EXPECT_FALSE(engine::DisplaySettings::Get().Vsync());

  // The slider takes the arrows.
  auto* slider = g.Find(Game::Main("SensitivitySlider"));
  ASSERT_TRUE(ui.Select(slider->FindComponent<engine::ui::Slider>()));
  // With the slider selected, an arrow key changes its value and does not move the focus; one
  // press has to end at 1.2.
  g.Press(Key::Right);
  EXPECT_NEAR(engine::camera::LookSettings::Get().Sensitivity(), 1.2f, 1e-4f);

  // The controls page: every key and "+" button is reached too; back leaves it, then the screen.
  ASSERT_TRUE(g.Button(Game::Main("KeysButton")).Click());
  g.rt->StepFrames(1);
  const auto onKeys = ui.Navigable();
  auto onPage = [&](const std::string& path) {
    auto* o = g.Find(path);
    for (auto* s : onKeys)
      if (o && &s->Owner() == o) return true;
    return false;
  };
  for (std::size_t i = 0; i < BindableActions().size(); ++i) {
    const auto keys = KeysOf(BindableActions()[i]);
    // The page has three key slots for an action, so further keys would have no button to look
    // for. With two keys, Key0, Key1 and "+" must be reachable; with three, "+" must not be.
    for (std::size_t k = 0; k < keys.size() && k < 3; ++k)
      EXPECT_TRUE(onPage(Game::Row(i, "Key" + std::to_string(k)))) << i;
    // "+" while the row has room for another key.
    EXPECT_EQ(onPage(Game::Row(i, "Add")), keys.size() < 3) << i;
  }
  EXPECT_TRUE(onPage("MenuCanvas/SettingsPanel/Keys/ResetButton"));
  EXPECT_TRUE(onPage("MenuCanvas/SettingsPanel/Keys/BackButton"));
  g.Press(Key::Escape);
  EXPECT_TRUE(g.Find("MenuCanvas/SettingsPanel/Main")->ActiveSelf());
  EXPECT_FALSE(g.Find("MenuCanvas/SettingsPanel/Keys")->ActiveSelf());
  g.Press(Key::Escape);
  EXPECT_FALSE(g.Find("MenuCanvas/SettingsPanel")->ActiveSelf());
}

// --- the controls page --------------------------------------------------------------------

TEST(KeyBindingsScreen, TheNextKeyPressedIsAddedAndBothKeysWork) {
  Game g;
  g.OpenKeys();
  const std::size_t jump = ActionIndex("Jump");
  // Reached with the keyboard: the Enter that starts the wait is not the key bound.
  auto& ui = engine::ui::UISystem::Get();
  ASSERT_TRUE(ui.Select(&g.Button(Game::Row(jump, "Add"))));
  g.Press(Key::Return);
  auto* keys = g.Find("MenuCanvas/SettingsPanel/Keys")->FindComponent<KeyBindingsScreen>();
  // The capturing row is the action's index, or -1 when no row waits. Press has also released
  // Enter and stepped a frame by now, so the wait must outlast that release.
  EXPECT_EQ(keys->CapturingRow(), static_cast<int>(jump));
  EXPECT_FALSE(ui.NavigationEnabled()) << "arrows and Enter are keys to bind while waiting";
  g.Press(Key::K);
  EXPECT_EQ(keys->CapturingRow(), -1);
  EXPECT_TRUE(ui.NavigationEnabled());
  // Keys are stored as lower-case names joined by commas, in the order of the buttons, with the
  // added key last.
  EXPECT_EQ(engine::PrefsStore::GetString("input.Jump"), "space,k");
  EXPECT_EQ(g.Label(Game::Row(jump, "Key0")), "Space");
  EXPECT_EQ(g.Label(Game::Row(jump, "Key1")), "K");
  EXPECT_FALSE(g.Find(Game::Row(jump, "Key2"))->ActiveSelf());

  // Each key is tried alone, so neither can lean on the other. The button is read after the one
  // frame that saw the key go down, before the release.
  for (Key k : {Key::Space, Key::K}) {
    g.In().KeyDown(k);
    g.rt->StepFrames(1);
    EXPECT_TRUE(g.In().ButtonPressed("Jump")) << engine::input::KeyName(k);
    g.In().KeyUp(k);
    g.rt->StepFrames(1);
  }

  // Removing: the key's button takes it away.
  ASSERT_TRUE(g.Button(Game::Row(jump, "Key0")).Click());
  // The remaining key moves up: K leaves the second slot for the first, in the store as well as on
  // the button.
  EXPECT_EQ(engine::PrefsStore::GetString("input.Jump"), "k");
  EXPECT_EQ(g.Label(Game::Row(jump, "Key0")), "K");
  g.In().KeyDown(Key::Space);
  g.rt->StepFrames(1);
  EXPECT_FALSE(g.In().ButtonHeld("Jump"));
  g.In().KeyUp(Key::Space);

  // Reset: the game's keys again, nothing stored.
  ASSERT_TRUE(g.Button("MenuCanvas/SettingsPanel/Keys/ResetButton").Click());
  // Reset takes the preference away and does not write the default into it, while the input
  // service has its own key back at once.
  EXPECT_FALSE(engine::PrefsStore::HasKey("input.Jump"));
  EXPECT_EQ(g.In().FindButton("Jump")->keys, (std::vector<Key>{Key::Space}));
  EXPECT_EQ(g.Label(Game::Row(jump, "Key0")), "Space");
}

TEST(KeyBindingsScreen, EscapeCancelsTheWaitAndStaysOnThePage) {
  Game g;
  g.OpenKeys();
  const std::size_t eat = ActionIndex("Eat");
  ASSERT_TRUE(g.Button(Game::Row(eat, "Add")).Click());
  // A frame passes between the click and Escape, so the key does not arrive in the same frame as
  // the start of the wait.
  g.rt->StepFrames(1);
  // Escape ends the wait while a row is waiting and otherwise leaves the page. One press must do
  // only the first, or the page would be closed below.
  g.Press(Key::Escape);
  auto* keys = g.Find("MenuCanvas/SettingsPanel/Keys")->FindComponent<KeyBindingsScreen>();
  EXPECT_EQ(keys->CapturingRow(), -1);
  EXPECT_TRUE(g.Find("MenuCanvas/SettingsPanel/Keys")->ActiveSelf());
  EXPECT_EQ(g.In().FindButton("Eat")->keys, (std::vector<Key>{Key::E}));
  EXPECT_FALSE(engine::PrefsStore::HasKey("input.Eat"));
}

TEST(KeyBindingsScreen, AnAxisSideTakesTheKeyAndTheOtherSideKeepsItsKeys) {
  Game g;
  g.OpenKeys();
  const std::size_t forward = ActionIndex("Vertical", BindableAction::Side::Positive);
  ASSERT_TRUE(g.Button(Game::Row(forward, "Add")).Click());
  g.rt->StepFrames(1);
  g.Press(Key::I);
  // Three keys shown, so "+" is full now.
  EXPECT_FALSE(g.Button(Game::Row(forward, "Add")).Interactable());
  const auto* axis = g.In().FindAxis("Vertical");
  // The new key goes behind the two old ones. The negative list is compared too, because both
  // directions belong to the same axis and a rebind of one could overwrite the other.
  EXPECT_EQ(axis->positive, (std::vector<Key>{Key::W, Key::Up, Key::I}));
  EXPECT_EQ(axis->negative, (std::vector<Key>{Key::S, Key::Down}));
  g.In().KeyDown(Key::I);
  g.rt->StepFrames(1);
  EXPECT_FLOAT_EQ(g.In().AxisRaw("Vertical"), 1.f);
  g.In().KeyUp(Key::I);
}

TEST(KeyBindingsScreen, EveryListedActionIsAnInputTheGameDefines) {
  testing_support::TempDir data;
  engine::PrefsStore::Reload();
  // No scene is loaded, so the inputs must be defined as soon as the runtime exists.
  engine::Runtime rt;
  // An action names its input by a string, so a misspelt one would still compile. The side decides
  // whether the name is looked up among the buttons or the axes.
  for (const auto& a : BindableActions()) {
    SCOPED_TRACE(a.label);
    EXPECT_FALSE(KeysOf(a).empty());
    if (a.side == BindableAction::Side::Button)
      EXPECT_TRUE(engine::input::Input::Get().HasButton(a.input));
    else
      EXPECT_TRUE(engine::input::Input::Get().HasAxis(a.input));
  }
}

// --- rebound keys in the world ------------------------------------------------------------

TEST(KeyBindingsScreen, ReboundCameraAndEatKeysWorkInTheWorld) {
  // Stored as an older version wrote them: a single key name.
  Game g("game", [] {
    // Set before the boot scene runs, so the bindings hold from the start. A single name is read
    // as a list with one entry and replaces the default key, which is why C and E must do nothing
    // below.
    engine::PrefsStore::SetString("input.CameraMode", "v");
    engine::PrefsStore::SetString("input.Eat", "r");
  });
  auto* rig = g.Find("MainCamera")->FindComponent<engine::camera::CameraRig>();
  ASSERT_NE(rig, nullptr);
  g.Press(Key::C);
  EXPECT_EQ(rig->CurrentMode(), engine::camera::CameraRig::Mode::Follow) << "C no longer switches";
  g.Press(Key::V);
  EXPECT_EQ(rig->CurrentMode(), engine::camera::CameraRig::Mode::FreeLook);

  int eats = 0;
  auto& eat = g.Button("GameCanvas/Hud/EatButton");
  eat.Owner().SetActive(true);  // as with food in reach
  // Counts clicks on the HUD button itself, so the test shows that the key gets as far as the
  // button and not just to the input service.
  eat.Clicked().AddListener([&] { ++eats; });
  g.Press(Key::E);
  EXPECT_EQ(eats, 0);
  g.Press(Key::R);
  EXPECT_EQ(eats, 1);
}

}  // namespace

// The language row: stepping to another table stores the choice and the screen speaks it at once.
TEST(SettingsScreen, TheLanguageRowSwitchesAndStoresTheLanguage) {
  Game g;
  g.OpenSettings();
  auto value = [&](const char* name) { return g.Find(Game::Main(name))->FindComponent<engine::ui::Text>()->GetText(); };
  EXPECT_EQ(value("LanguageValue"), "English");
  EXPECT_EQ(value("Heading"), "Settings");
  // German lies to the left of English in the row and is the first entry, so the first step left
  // reaches it and a second has nowhere to go.
  ASSERT_TRUE(g.Button(Game::Main("LanguageLeft")).Click());
  EXPECT_EQ(engine::Localization::Get().Language(), "de");
  EXPECT_EQ(engine::PrefsStore::GetString("language"), "de");
  EXPECT_EQ(value("LanguageValue"), "Deutsch");
  EXPECT_EQ(value("Heading"), "Einstellungen");
  EXPECT_EQ(g.Label(Game::Main("CloseButton")), "Schließen");
  // The texts of the settings screen were read without a frame in between, so the click itself has
  // to change them; the menu behind gets one frame to follow.
  g.rt->StepFrames(1);
  EXPECT_EQ(g.Label("MenuCanvas/PlayButton"), "Spielen") << "the menu behind follows the switch";
  EXPECT_EQ(g.Label("MenuCanvas/SettingsButton"), "Einstellungen");
  ASSERT_TRUE(g.Button(Game::Main("LanguageLeft")).Click());
  EXPECT_EQ(engine::Localization::Get().Language(), "de") << "the first language stays";
  ASSERT_TRUE(g.Button(Game::Main("LanguageRight")).Click());
  // Going back to the starting language stores "en" as a choice and does not remove the
  // preference.
  EXPECT_EQ(engine::PrefsStore::GetString("language"), "en");
  EXPECT_EQ(value("Heading"), "Settings");
}
