/*
 * Builds the settings panel in code and keeps its controls matched to the settings.
 * BuildSettingsScreen creates both pages, hands the controls over as component fields and leaves
 * the panel hidden; SettingsScreen and KeyBindingsScreen attach their listeners on their first
 * frame. A listener that changes a value writes it through a setter, then Refresh reads the
 * settings back into the controls, so the screen keeps no copy of a value. Fixed texts sit in the
 * labels list and are looked up again by Relabel. The controls page adds one state of its own: the
 * row waiting for a key.
 */
#include "thornquill/Menu/Settings/SettingsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Menu/Settings/GraphicSettingsController.h"
#include "thornquill/Menu/Settings/KeyBindings.h"
#include "thornquill/Menu/Settings/PlayerSettings.h"
#include "thornquill/Menu/Settings/SoundSettings.h"
#include "thornquill/Menu/Settings/StoredSettings.h"
#include "thornquill/Sound/SoundVolumes.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Menu::Settings {

namespace {
namespace ub = Utils;
using engine::ui::Button;
using engine::ui::Text;

// Null for a null button, and possibly null for a button without a text, so callers test the
// result or pass it to SetLocalized, which ignores null.
engine::ui::Text* LabelOf(Button* b) { return b ? b->FindComponentInChildren<Text>(true) : nullptr; }

// Sets the font together with the text, because the localization service names the font for the
// current language; a text set alone would keep the font of the language before.
void SetLocalized(Text* t, const std::string& textKey) {
  if (!t) return;
  auto& loc = engine::Localization::Get();
  t->SetText(loc.Text(textKey));
  t->SetFont(engine::ui::Font{loc.Font()});
}

void ShowOnOff(Button* b, bool on) { SetLocalized(LabelOf(b), on ? "On" : "Off"); }

// The index of the choice nearest to `value`.
template <class T, std::size_t N>
int Nearest(const std::array<T, N>& choices, T value) {
  // The comparison is strict, so on a tie the earlier choice stays: for choices 1 and 2, the value
  // 1.5 gives index 0.
  int best = 0;
  for (int i = 1; i < static_cast<int>(N); ++i)
    if (std::fabs(static_cast<double>(choices[i]) - value) < std::fabs(static_cast<double>(choices[best]) - value))
      best = i;
  return best;
}

// Gives Step a valid starting index for whatever cap is stored. An exact match wins; otherwise
// zero or less maps to the last entry, and a positive cap is compared with the first four entries
// only, so that the unlimited entry cannot be picked for being numerically close.
int FrameCapIndex(int fps) {
  for (int i = 0; i < static_cast<int>(kFrameCaps.size()); ++i)
    if (kFrameCaps[static_cast<std::size_t>(i)] == fps) return i;
  // A cap the screen does not offer (edited by hand): the nearest offered one, unlimited last.
  if (fps <= 0) return static_cast<int>(kFrameCaps.size()) - 1;
  return Nearest(std::array<int, 4>{kFrameCaps[0], kFrameCaps[1], kFrameCaps[2], kFrameCaps[3]}, fps);
}

// Stops at the ends instead of wrapping: with 5 choices, index 4 plus 1 stays 4 and index 0 minus
// 1 stays 0. The count must be at least 1, since std::clamp needs its lower bound not to exceed
// the upper.
int Step(int index, int delta, int count) { return std::clamp(index + delta, 0, count - 1); }

// A row of the main page: a label on the left of `x`, the control on the right.
struct Column {
  engine::SceneObject& page;
  // Refers to the screen's own list, so a label made here is also found by Relabel.
  std::vector<LocalizedLabel>& labels;
  float x;

  // Makes the text and records it with its key; a text that is not recorded would stay in the old
  // language after a switch.
  void Label(const std::string& name, const std::string& key, float y) {
    auto& t = ub::MakeText(page, name + "Label", {{0.5f, 0.5f}, {x - 150.f, y}, {280, 60}}, key, 34.f);
    labels.push_back({&t, key});
  }
  // "<" value ">" (the value text and the two buttons).
  void Stepper(const std::string& name, float y, Button*& left, Text*& value, Button*& right) {
    // The outputs are references that the next call with the same variables overwrites, so the
    // caller must copy them into component fields before building another row.
    left = &ub::MakeButton(page, name + "Left", {{0.5f, 0.5f}, {x + 30.f, y}, {64, 64}}, "<");
    value = &ub::MakeText(page, name + "Value", {{0.5f, 0.5f}, {x + 150.f, y}, {170, 60}}, "", 34.f);
    right = &ub::MakeButton(page, name + "Right", {{0.5f, 0.5f}, {x + 270.f, y}, {64, 64}}, ">");
  }
  Button& Toggle(const std::string& name, float y) {
    // As wide as a whole stepper, so both kinds of row line up: the stepper's buttons reach from x
    // + 30 - 32 = x - 2 to x + 270 + 32 = x + 302, which is 304 across.
    return ub::MakeButton(page, name + "Toggle", {{0.5f, 0.5f}, {x + 150.f, y}, {304, 64}}, "");
  }
};

}  // namespace

// --- building ------------------------------------------------------------------------------

std::vector<std::string> SettingsScreenTextKeys() {
  // Nothing ties this list to the building code: a new label or SetLocalized key has to be added
  // here by hand. Only the action labels follow by themselves, from BindableActions().
  std::vector<std::string> keys{"On",
                                "Off",
                                "settingsUnlimited",
                                "settingsFullscreen",
                                "settingsVsync",
                                "settingsFrameCap",
                                "settingsUiScale",
                                "settingsSensitivity",
                                "settingsInvertY",
                                "settingsKeys",
                                "keysReset",
                                "keysBack",
                                "settingsHeading",
                                "settingsSound",
                                "settingsQuality",
                                "settingsLanguage",
                                "settingsPauseOnFocusLoss",
                                "settingsMasterVolume",
                                "settingsEffectsVolume",
                                "uiClose"};
  for (const auto& a : BindableActions()) keys.emplace_back(a.label);
  return keys;
}

SettingsScreenParts BuildSettingsScreen(engine::SceneObject& canvas) {
  auto& panel = ub::MakePanel(canvas, "SettingsPanel", {{0.5f, 0.5f}, {0, 0}, {1240, 720}}).Owner();
  // The component sits on the panel itself, not on a page, so it goes on handling "back" whichever
  // page is showing.
  auto& screen = panel.AddComponent<SettingsScreen>();

  // The main page.
  auto& main = ub::MakeFill(panel, "Main");
  screen.mainPage = &main;
  auto& mainHeading = ub::MakeText(main, "Heading", {{0.5f, 1.f}, {0, -60}, {800, 90}}, "settingsHeading", 64.f);
  screen.labels.push_back({&mainHeading, "settingsHeading"});
  Column left{main, screen.labels, -310.f};
  Column right{main, screen.labels, 310.f};
  Button* l = nullptr;
  Button* r = nullptr;
  Text* value = nullptr;

  // Sound and quality: the components the menu always had, with their own labels.
  // Six rows a column, 80 apart.
  const float row[] = {200.f, 120.f, 40.f, -40.f, -120.f, -200.f};
  left.Label("Sound", "settingsSound", row[0]);
  left.Stepper("Sound", row[0], l, value, r);
  // Only the row's label belongs to the screen. The two buttons and the value text are handed to
  // SoundSettings, which attaches its own listeners and writes the text itself, so
  // SettingsScreen::Refresh leaves this row alone.
  auto& sound = main.AddComponent<SoundSettings>();
  sound.moveLeftButton = l;
  sound.moveRightButton = r;
  sound.textCurrentState = value;
  left.Label("Quality", "settingsQuality", row[1]);
  left.Stepper("Quality", row[1], l, value, r);
  auto& quality = main.AddComponent<GraphicSettingsController>();
  quality.moveLeftButton = l;
  quality.moveRightButton = r;
  quality.textCurrentQuailty = value;

  left.Label("Fullscreen", "settingsFullscreen", row[2]);
  screen.fullscreenButton = &left.Toggle("Fullscreen", row[2]);
  left.Label("Vsync", "settingsVsync", row[3]);
  screen.vsyncButton = &left.Toggle("Vsync", row[3]);
  left.Label("FrameCap", "settingsFrameCap", row[4]);
  Text* capValue = nullptr;
  left.Stepper("FrameCap", row[4], l, capValue, r);
  screen.frameCapLeft = l;
  screen.frameCapRight = r;
  screen.frameCapValue = capValue;
  left.Label("Language", "settingsLanguage", row[5]);
  Text* languageValue = nullptr;
  left.Stepper("Language", row[5], l, languageValue, r);
  screen.languageLeft = l;
  screen.languageRight = r;
  screen.languageValue = languageValue;

  right.Label("UiScale", "settingsUiScale", row[0]);
  Text* scaleValue = nullptr;
  right.Stepper("UiScale", row[0], l, scaleValue, r);
  screen.uiScaleLeft = l;
  screen.uiScaleRight = r;
  screen.uiScaleValue = scaleValue;
  // A slider with its value beside it, in the right column.
  auto slider = [&](const char* name, float y, float min, float max, Text*& shown) -> engine::ui::Slider& {
    auto& obj = ub::MakeRect(main, std::string(name) + "Slider", {{0.5f, 0.5f}, {310.f + 95.f, y}, {190, 44}});
    auto& s = obj.AddComponent<engine::ui::Slider>();
    s.SetRange(min, max);
    shown = &ub::MakeText(main, std::string(name) + "Value", {{0.5f, 0.5f}, {310.f + 250.f, y}, {110, 60}}, "", 30.f);
    return s;
  };
  Text* shown = nullptr;
  right.Label("Sensitivity", "settingsSensitivity", row[1]);
  screen.sensitivity = &slider("Sensitivity", row[1], kMinSensitivity, kMaxSensitivity, shown);
  screen.sensitivityValue = shown;
  right.Label("InvertY", "settingsInvertY", row[2]);
  screen.invertYButton = &right.Toggle("InvertY", row[2]);
  right.Label("PauseOnFocusLoss", "settingsPauseOnFocusLoss", row[3]);
  screen.pauseOnFocusLossButton = &right.Toggle("PauseOnFocusLoss", row[3]);
  right.Label("MasterVolume", "settingsMasterVolume", row[4]);
  // Volumes run from 0 to 1 here and are turned into percent only for display, in Refresh.
  screen.masterVolume = &slider("MasterVolume", row[4], 0.f, 1.f, shown);
  screen.masterVolumeValue = shown;
  right.Label("EffectsVolume", "settingsEffectsVolume", row[5]);
  screen.effectsVolume = &slider("EffectsVolume", row[5], 0.f, 1.f, shown);
  screen.effectsVolumeValue = shown;
  auto& keysButton = ub::MakeButton(main, "KeysButton", {{0.5f, 0.f}, {220, 70}, {360, 90}}, "settingsKeys");
  screen.keysButton = &keysButton;
  // The button's text is recorded like any other label, so Relabel also covers buttons with fixed
  // wording.
  screen.labels.push_back({LabelOf(&keysButton), "settingsKeys"});
  screen.close = &ub::MakeButton(main, "CloseButton", {{0.5f, 0.f}, {-220, 70}, {360, 90}}, "uiClose");
  screen.labels.push_back({LabelOf(screen.close.Get()), "uiClose"});

  // The controls page.
  auto& keysPage = ub::MakeFill(panel, "Keys");
  screen.keysPage = &keysPage;
  auto& heading = ub::MakeText(keysPage, "Heading", {{0.5f, 1.f}, {0, -55}, {800, 80}}, "settingsKeys", 56.f);
  screen.labels.push_back({&heading, "settingsKeys"});
  auto& keys = keysPage.AddComponent<KeyBindingsScreen>();
  screen.keys = &keys;
  const auto& actions = BindableActions();
  constexpr int kPerColumn = 7;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const float x = i < kPerColumn ? -310.f : 310.f;
    // Fills the left column downwards, then the right one. Action 0 is at (-310, 215), action 6 at
    // y = 215 - 396 = -181, and action 9 at x = 310, y = 215 - 132 = 83. Two columns hold 14
    // actions; index 14 would land on the place of index 7.
    const float y = 215.f - 66.f * static_cast<float>(i % kPerColumn);
    const std::string name = std::string("Action") + std::to_string(i);
    auto& label =
        ub::MakeText(keysPage, name + "Label", {{0.5f, 0.5f}, {x - 205.f, y}, {190, 56}}, actions[i].label, 26.f);
    screen.labels.push_back({&label, actions[i].label});
    KeyBindingsScreen::Row row;
    for (int k = 0; k < KeyBindingsScreen::kShownKeys; ++k)
      row.keys[static_cast<std::size_t>(k)] =
          &ub::MakeButton(keysPage, name + "Key" + std::to_string(k),
                          {{0.5f, 0.5f}, {x - 50.f + 118.f * static_cast<float>(k), y}, {112, 52}}, "");
    row.add = &ub::MakeButton(keysPage, name + "Add", {{0.5f, 0.5f}, {x + 262.f, y}, {76, 52}}, "+");
    // The position in `rows` is the action's index: listeners, capture and Refresh all use it to
    // look into BindableActions(), so rows must be added in this order with none skipped.
    keys.rows.push_back(row);
  }
  auto& reset = ub::MakeButton(keysPage, "ResetButton", {{0.5f, 0.f}, {-200, 70}, {360, 80}}, "keysReset");
  keys.reset = &reset;
  screen.labels.push_back({LabelOf(&reset), "keysReset"});
  auto& back = ub::MakeButton(keysPage, "BackButton", {{0.5f, 0.f}, {200, 70}, {360, 80}}, "keysBack");
  screen.backButton = &back;
  screen.labels.push_back({LabelOf(&back), "keysBack"});
  // The main page is the one left active inside the hidden panel.
  keysPage.SetActive(false);

  panel.SetActive(false);
  return {&panel, screen.close.Get()};
}

// --- the main page -------------------------------------------------------------------------

void SettingsScreen::OnFirstFrame() {
  // The toggles negate the setting as it is at the time of the click, not the text on the button,
  // so a value changed elsewhere still flips correctly.
  if (fullscreenButton)
    fullscreenButton->Clicked().AddListener([this] {
      SetFullscreen(!Fullscreen());
      Refresh();
    });
  if (vsyncButton)
    vsyncButton->Clicked().AddListener([this] {
      SetVsync(!Vsync());
      Refresh();
    });
  if (invertYButton)
    invertYButton->Clicked().AddListener([this] {
      SetInvertY(!InvertY());
      Refresh();
    });
  const int caps = static_cast<int>(kFrameCaps.size());
  // The button listeners hold copies of this lambda, so they still work after OnFirstFrame has
  // returned; what they need from the component is reached through `this`.
  auto stepCap = [this, caps](int d) {
    // A cap outside the list is first mapped to its nearest entry and then moved by one step from
    // there. At either end the same cap is simply set again.
    SetFrameCap(kFrameCaps[static_cast<std::size_t>(Step(FrameCapIndex(FrameCap()), d, caps))]);
    Refresh();
  };
  if (frameCapLeft) frameCapLeft->Clicked().AddListener([stepCap] { stepCap(-1); });
  if (frameCapRight) frameCapRight->Clicked().AddListener([stepCap] { stepCap(1); });
  const int scales = static_cast<int>(kUiScales.size());
  auto stepScale = [this, scales](int d) {
    // The current scale is matched by nearness, not equality, so a float that differs slightly
    // from the listed choice still finds its step.
    SetUiScale(kUiScales[static_cast<std::size_t>(Step(Nearest(kUiScales, UiScale()), d, scales))]);
    Refresh();
  };
  if (uiScaleLeft) uiScaleLeft->Clicked().AddListener([stepScale] { stepScale(-1); });
  if (uiScaleRight) uiScaleRight->Clicked().AddListener([stepScale] { stepScale(1); });
  // Refresh sets the slider without notifying, so it does not call this listener again while the
  // player drags.
  if (sensitivity)
    sensitivity->ValueChanged().AddListener([this](float v) {
      SetSensitivity(v);
      Refresh();
    });
  if (pauseOnFocusLossButton)
    pauseOnFocusLossButton->Clicked().AddListener([this] {
      SetPauseOnFocusLoss(!PauseOnFocusLoss());
      Refresh();
    });
  if (masterVolume)
    masterVolume->ValueChanged().AddListener([this](float v) {
      Sound::SoundVolumes::SetMasterVolume(v);
      Refresh();
    });
  if (effectsVolume)
    effectsVolume->ValueChanged().AddListener([this](float v) {
      Sound::SoundVolumes::SetEffectsVolume(v);
      Refresh();
    });
  // Reads the list of languages at each click. An empty list must return before Step, whose count
  // has to be at least 1, and a current language missing from the list counts as index 0.
  auto stepLanguage = [this](int d) {
    auto& loc = engine::Localization::Get();
    const std::vector<std::string> codes = loc.AvailableLanguages();
    if (codes.empty()) return;
    const auto at = std::find(codes.begin(), codes.end(), loc.Language());
    const int now = at == codes.end() ? 0 : static_cast<int>(at - codes.begin());
    const int next = Step(now, d, static_cast<int>(codes.size()));
    // At an end of the list Step returns the same index, so nothing is stored or looked up again.
    if (next == now) return;
    StoreLanguage(codes[static_cast<std::size_t>(next)]);
    // Relabel handles the fixed labels; Refresh is needed as well, because On, Off, the unlimited
    // cap and the language name are not in the labels list.
    Relabel();
    Refresh();
  };
  if (languageLeft) languageLeft->Clicked().AddListener([stepLanguage] { stepLanguage(-1); });
  if (languageRight) languageRight->Clicked().AddListener([stepLanguage] { stepLanguage(1); });
  if (keysButton) keysButton->Clicked().AddListener([this] { ShowKeysPage(); });
  if (backButton) backButton->Clicked().AddListener([this] { ShowMainPage(); });
  Refresh();
}

// Opens on the main page whichever page was left, and looks the texts up again in case the
// language changed while the screen was hidden.
void SettingsScreen::OnEnabled() {
  ShowMainPage();
  Relabel();
  Refresh();
}

void SettingsScreen::Relabel() {
  for (const auto& l : labels) SetLocalized(l.text.Get(), l.key);
}

// One press of "back" undoes one level, innermost first. The wait for a key is tested before the
// page, because the controls page is active during the wait too; in the other order the press
// would leave the page instead of just cancelling.
void SettingsScreen::OnFrame() {
  auto& ui = engine::ui::UISystem::Get();
  if (!ui.BackPressed()) return;
  if (keys && keys->CapturingRow() >= 0)
    keys->CancelCapture();
  else if (keysPage && keysPage->ActiveSelf())
    ShowMainPage();
  else if (close)
    close->Click();
}

// Together with ShowKeysPage this keeps one page active at a time. Hiding the controls page also
// ends a wait for a key, through KeyBindingsScreen::OnDisabled.
void SettingsScreen::ShowMainPage() {
  if (keysPage) keysPage->SetActive(false);
  if (mainPage) mainPage->SetActive(true);
}

void SettingsScreen::ShowKeysPage() {
  if (mainPage) mainPage->SetActive(false);
  if (keysPage) keysPage->SetActive(true);
}

// Runs after each change and when the screen opens. Each control is tested for null, so a screen
// with some fields unset still works for the others.
void SettingsScreen::Refresh() {
  ShowOnOff(fullscreenButton.Get(), Fullscreen());
  ShowOnOff(vsyncButton.Get(), Vsync());
  ShowOnOff(invertYButton.Get(), InvertY());
  ShowOnOff(pauseOnFocusLossButton.Get(), PauseOnFocusLoss());
  // Rounds instead of cutting off: 0.876 shows as 88 %, where a plain cast would give 87 %.
  auto percent = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 100.f))) + " %"; };
  if (masterVolume) masterVolume->SetValueWithoutNotify(Sound::SoundVolumes::MasterVolume());
  if (masterVolumeValue) masterVolumeValue->SetText(percent(Sound::SoundVolumes::MasterVolume()));
  if (effectsVolume) effectsVolume->SetValueWithoutNotify(Sound::SoundVolumes::EffectsVolume());
  if (effectsVolumeValue) effectsVolumeValue->SetText(percent(Sound::SoundVolumes::EffectsVolume()));
  if (languageValue) languageValue->SetText(engine::Localization::Get().LanguageName());
  // Shows the cap itself, not the nearest offered one, so a cap edited by hand appears as it is
  // until a button moves it. Zero or less reads as unlimited.
  if (frameCapValue) {
    const int cap = FrameCap();
    if (cap > 0)
      frameCapValue->SetText(std::to_string(cap));
    else
      SetLocalized(frameCapValue.Get(), "settingsUnlimited");
  }
  if (uiScaleValue) uiScaleValue->SetText(std::to_string(static_cast<int>(std::lround(UiScale() * 100.f))) + " %");
  if (sensitivity) sensitivity->SetValueWithoutNotify(Sensitivity());
  if (sensitivityValue) {
    // One decimal is shown while the setting keeps its full value: 1.26 reads 1.3. snprintf cuts
    // off at the buffer's size and always ends the text.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(Sensitivity()));
    sensitivityValue->SetText(text);
  }
}

// --- the controls page ---------------------------------------------------------------------

void KeyBindingsScreen::OnFirstFrame() {
  const auto& actions = BindableActions();
  for (std::size_t r = 0; r < rows.size() && r < actions.size(); ++r) {
    // The listener keeps the button's position, not a key, and asks for the action's keys at the
    // click. After the first of A, B, C is removed, button 0 stands for B and the next click on it
    // removes B.
    for (std::size_t k = 0; k < rows[r].keys.size(); ++k)
      if (auto* b = rows[r].keys[k].Get())
        b->Clicked().AddListener([this, r, k] {
          const auto keys = KeysOf(BindableActions()[r]);
          if (k < keys.size()) RemoveKey(BindableActions()[r], keys[k]);
          CancelCapture();
          Refresh();
        });
    if (auto* add = rows[r].add.Get()) add->Clicked().AddListener([this, r] { StartCapture(static_cast<int>(r)); });
  }
  if (reset)
    reset->Clicked().AddListener([this] {
      // CancelCapture returns early when no row is waiting, so the Refresh below is still needed
      // to show the reset keys.
      CancelCapture();
      ResetAllBindings();
      Refresh();
    });
  Refresh();
}

// A call while another row waits moves the wait to the new row, since only one index is kept. A
// row outside `rows` is ignored and leaves a running wait as it is.
void KeyBindingsScreen::StartCapture(int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  capturing_ = row;
  // The key or click that started the wait is not the key to bind.
  captureFrame_ = engine::Time::FrameCount();
  // The arrows, Enter and Tab are keys to bind now, not ways round the screen.
  engine::ui::UISystem::Get().SetNavigationEnabled(false);
  Refresh();
}

void KeyBindingsScreen::CancelCapture() {
  // Without a wait nothing happens, so callers need not check first, and navigation is turned back
  // on only by ending a wait that turned it off.
  if (capturing_ < 0) return;
  capturing_ = -1;
  // Both lookups are tested for null, so a cancel that comes from OnDisabled goes through even
  // without a runtime or a UI service.
  if (auto* rt = engine::Runtime::TryCurrent())
    if (auto* ui = rt->FindService<engine::ui::UISystem>()) ui->SetNavigationEnabled(true);
  Refresh();
}

// Polls for the key to bind, from the frame after StartCapture on. If several keys go down in the
// same frame, the one with the lowest enum value is taken and the others are dropped.
void KeyBindingsScreen::OnFrame() {
  if (capturing_ < 0 || engine::Time::FrameCount() <= captureFrame_) return;
  auto& in = engine::input::Input::Get();
  for (std::size_t i = 1; i < engine::input::kKeyCount; ++i) {
    const auto key = static_cast<engine::input::Key>(i);
    // Escape is "back": it cancels the wait (SettingsScreen).
    if (key == engine::input::Key::Escape || !IsCapturableKey(key) || !in.KeyPressed(key)) continue;
    const auto& action = BindableActions()[static_cast<std::size_t>(capturing_)];
    AddKey(action, key);
    // Ends the wait, gives navigation back and refreshes the rows, so the new key appears at once.
    CancelCapture();
    return;
  }
}

void KeyBindingsScreen::Refresh() {
  const auto& actions = BindableActions();
  for (std::size_t r = 0; r < rows.size() && r < actions.size(); ++r) {
    const auto keys = KeysOf(actions[r]);
    for (std::size_t k = 0; k < rows[r].keys.size(); ++k) {
      Button* b = rows[r].keys[k].Get();
      if (!b) continue;
      // Keys fill the buttons from the left and the rest are hidden: two keys show two buttons.
      // Keys beyond kShownKeys have no button until an earlier one is removed.
      const bool shown = k < keys.size();
      b->Owner().SetActive(shown);
      if (shown)
        if (Text* t = LabelOf(b)) t->SetText(KeyLabel(keys[k]));
    }
    if (Button* add = rows[r].add.Get()) {
      const bool waiting = capturing_ == static_cast<int>(r);
      if (Text* t = LabelOf(add)) t->SetText(waiting ? "..." : "+");
      // With all three buttons in use no further key can be added; the waiting row stays usable
      // while its key is awaited.
      add->SetInteractable(waiting || keys.size() < rows[r].keys.size());
    }
  }
}

}  // namespace Thornquill::Menu::Settings
