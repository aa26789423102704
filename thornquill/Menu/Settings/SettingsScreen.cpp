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
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Menu::Settings {

namespace {
namespace ub = Utils;
using engine::ui::Button;
using engine::ui::Text;

engine::ui::Text* LabelOf(Button* b) { return b ? b->FindComponentInChildren<Text>(true) : nullptr; }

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
  int best = 0;
  for (int i = 1; i < static_cast<int>(N); ++i)
    if (std::fabs(static_cast<double>(choices[i]) - value) < std::fabs(static_cast<double>(choices[best]) - value)) best = i;
  return best;
}

int FrameCapIndex(int fps) {
  for (int i = 0; i < static_cast<int>(kFrameCaps.size()); ++i)
    if (kFrameCaps[static_cast<std::size_t>(i)] == fps) return i;
  // A cap the screen does not offer (edited by hand): the nearest offered one, unlimited last.
  if (fps <= 0) return static_cast<int>(kFrameCaps.size()) - 1;
  return Nearest(std::array<int, 4>{kFrameCaps[0], kFrameCaps[1], kFrameCaps[2], kFrameCaps[3]}, fps);
}

int Step(int index, int delta, int count) { return std::clamp(index + delta, 0, count - 1); }

// A row of the main page: a label on the left of `x`, the control on the right.
struct Column {
  engine::SceneObject& page;
  std::vector<LocalizedLabel>& labels;
  float x;

  void Label(const std::string& name, const std::string& key, float y) {
    auto& t = ub::MakeText(page, name + "Label", {{0.5f, 0.5f}, {x - 150.f, y}, {280, 60}}, key, 34.f);
    labels.push_back({&t, key});
  }
  // "<" value ">" (the value text and the two buttons).
  void Stepper(const std::string& name, float y, Button*& left, Text*& value, Button*& right) {
    left = &ub::MakeButton(page, name + "Left", {{0.5f, 0.5f}, {x + 30.f, y}, {64, 64}}, "<");
    value = &ub::MakeText(page, name + "Value", {{0.5f, 0.5f}, {x + 150.f, y}, {170, 60}}, "", 34.f);
    right = &ub::MakeButton(page, name + "Right", {{0.5f, 0.5f}, {x + 270.f, y}, {64, 64}}, ">");
  }
  Button& Toggle(const std::string& name, float y) {
    return ub::MakeButton(page, name + "Toggle", {{0.5f, 0.5f}, {x + 150.f, y}, {304, 64}}, "");
  }
};

}  // namespace

// --- building ------------------------------------------------------------------------------

std::vector<std::string> SettingsScreenTextKeys() {
  std::vector<std::string> keys{"On",           "Off",           "settingsUnlimited", "settingsFullscreen", "settingsVsync",
                                "settingsFrameCap", "settingsUiScale", "settingsSensitivity", "settingsInvertY", "settingsKeys",
                                "keysReset",    "keysBack"};
  for (const auto& a : BindableActions()) keys.emplace_back(a.label);
  return keys;
}

SettingsScreenParts BuildSettingsScreen(engine::SceneObject& canvas) {
  auto& panel = ub::MakePanel(canvas, "SettingsPanel", {{0.5f, 0.5f}, {0, 0}, {1240, 720}}).Owner();
  auto& screen = panel.AddComponent<SettingsScreen>();

  // The main page.
  auto& main = ub::MakeFill(panel, "Main");
  screen.mainPage = &main;
  ub::MakeText(main, "Heading", {{0.5f, 1.f}, {0, -60}, {800, 90}}, "Settings", 64.f);
  Column left{main, screen.labels, -310.f};
  Column right{main, screen.labels, 310.f};
  Button* l = nullptr;
  Button* r = nullptr;
  Text* value = nullptr;

  // Sound and quality: the components the menu always had, with their own labels.
  ub::MakeText(main, "SoundLabel", {{0.5f, 0.5f}, {-460.f, 190.f}, {280, 60}}, "Sound", 34.f);
  left.Stepper("Sound", 190.f, l, value, r);
  auto& sound = main.AddComponent<SoundSettings>();
  sound.moveLeftButton = l;
  sound.moveRightButton = r;
  sound.textCurrentState = value;
  ub::MakeText(main, "QualityLabel", {{0.5f, 0.5f}, {-460.f, 100.f}, {280, 60}}, "Quality", 34.f);
  left.Stepper("Quality", 100.f, l, value, r);
  auto& quality = main.AddComponent<GraphicSettingsController>();
  quality.moveLeftButton = l;
  quality.moveRightButton = r;
  quality.textCurrentQuailty = value;

  left.Label("Fullscreen", "settingsFullscreen", 10.f);
  screen.fullscreenButton = &left.Toggle("Fullscreen", 10.f);
  left.Label("Vsync", "settingsVsync", -80.f);
  screen.vsyncButton = &left.Toggle("Vsync", -80.f);
  left.Label("FrameCap", "settingsFrameCap", -170.f);
  Text* capValue = nullptr;
  left.Stepper("FrameCap", -170.f, l, capValue, r);
  screen.frameCapLeft = l;
  screen.frameCapRight = r;
  screen.frameCapValue = capValue;

  right.Label("UiScale", "settingsUiScale", 190.f);
  Text* scaleValue = nullptr;
  right.Stepper("UiScale", 190.f, l, scaleValue, r);
  screen.uiScaleLeft = l;
  screen.uiScaleRight = r;
  screen.uiScaleValue = scaleValue;
  right.Label("Sensitivity", "settingsSensitivity", 100.f);
  auto& sliderObj = ub::MakeRect(main, "SensitivitySlider", {{0.5f, 0.5f}, {310.f + 110.f, 100.f}, {220, 44}});
  auto& slider = sliderObj.AddComponent<engine::ui::Slider>();
  slider.SetRange(kMinSensitivity, kMaxSensitivity);
  screen.sensitivity = &slider;
  screen.sensitivityValue = &ub::MakeText(main, "SensitivityValue", {{0.5f, 0.5f}, {310.f + 265.f, 100.f}, {80, 60}}, "", 30.f);
  right.Label("InvertY", "settingsInvertY", 10.f);
  screen.invertYButton = &right.Toggle("InvertY", 10.f);
  auto& keysButton = ub::MakeButton(main, "KeysButton", {{0.5f, 0.5f}, {310.f, -125.f}, {420, 80}}, "settingsKeys");
  screen.keysButton = &keysButton;
  screen.labels.push_back({LabelOf(&keysButton), "settingsKeys"});
  screen.close = &ub::MakeButton(main, "CloseButton", {{0.5f, 0.f}, {0, 70}, {360, 90}}, "Close");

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
    const float y = 215.f - 66.f * static_cast<float>(i % kPerColumn);
    const std::string name = std::string("Action") + std::to_string(i);
    auto& label = ub::MakeText(keysPage, name + "Label", {{0.5f, 0.5f}, {x - 205.f, y}, {190, 56}}, actions[i].label, 26.f);
    screen.labels.push_back({&label, actions[i].label});
    KeyBindingsScreen::Row row;
    for (int k = 0; k < KeyBindingsScreen::kShownKeys; ++k)
      row.keys[static_cast<std::size_t>(k)] = &ub::MakeButton(
          keysPage, name + "Key" + std::to_string(k), {{0.5f, 0.5f}, {x - 50.f + 118.f * static_cast<float>(k), y}, {112, 52}}, "");
    row.add = &ub::MakeButton(keysPage, name + "Add", {{0.5f, 0.5f}, {x + 262.f, y}, {76, 52}}, "+");
    keys.rows.push_back(row);
  }
  auto& reset = ub::MakeButton(keysPage, "ResetButton", {{0.5f, 0.f}, {-200, 70}, {360, 80}}, "keysReset");
  keys.reset = &reset;
  screen.labels.push_back({LabelOf(&reset), "keysReset"});
  auto& back = ub::MakeButton(keysPage, "BackButton", {{0.5f, 0.f}, {200, 70}, {360, 80}}, "keysBack");
  screen.backButton = &back;
  screen.labels.push_back({LabelOf(&back), "keysBack"});
  keysPage.SetActive(false);

  panel.SetActive(false);
  return {&panel, screen.close.Get()};
}

// --- the main page -------------------------------------------------------------------------

void SettingsScreen::OnFirstFrame() {
  if (fullscreenButton) fullscreenButton->Clicked().AddListener([this] {
    SetFullscreen(!Fullscreen());
    Refresh();
  });
  if (vsyncButton) vsyncButton->Clicked().AddListener([this] {
    SetVsync(!Vsync());
    Refresh();
  });
  if (invertYButton) invertYButton->Clicked().AddListener([this] {
    SetInvertY(!InvertY());
    Refresh();
  });
  const int caps = static_cast<int>(kFrameCaps.size());
  auto stepCap = [this, caps](int d) {
    SetFrameCap(kFrameCaps[static_cast<std::size_t>(Step(FrameCapIndex(FrameCap()), d, caps))]);
    Refresh();
  };
  if (frameCapLeft) frameCapLeft->Clicked().AddListener([stepCap] { stepCap(-1); });
  if (frameCapRight) frameCapRight->Clicked().AddListener([stepCap] { stepCap(1); });
  const int scales = static_cast<int>(kUiScales.size());
  auto stepScale = [this, scales](int d) {
    SetUiScale(kUiScales[static_cast<std::size_t>(Step(Nearest(kUiScales, UiScale()), d, scales))]);
    Refresh();
  };
  if (uiScaleLeft) uiScaleLeft->Clicked().AddListener([stepScale] { stepScale(-1); });
  if (uiScaleRight) uiScaleRight->Clicked().AddListener([stepScale] { stepScale(1); });
  if (sensitivity) sensitivity->ValueChanged().AddListener([this](float v) {
    SetSensitivity(v);
    Refresh();
  });
  if (keysButton) keysButton->Clicked().AddListener([this] { ShowKeysPage(); });
  if (backButton) backButton->Clicked().AddListener([this] { ShowMainPage(); });
  Refresh();
}

void SettingsScreen::OnEnabled() {
  ShowMainPage();
  for (const auto& l : labels) SetLocalized(l.text.Get(), l.key);
  Refresh();
}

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

void SettingsScreen::ShowMainPage() {
  if (keysPage) keysPage->SetActive(false);
  if (mainPage) mainPage->SetActive(true);
}

void SettingsScreen::ShowKeysPage() {
  if (mainPage) mainPage->SetActive(false);
  if (keysPage) keysPage->SetActive(true);
}

void SettingsScreen::Refresh() {
  ShowOnOff(fullscreenButton.Get(), Fullscreen());
  ShowOnOff(vsyncButton.Get(), Vsync());
  ShowOnOff(invertYButton.Get(), InvertY());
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
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(Sensitivity()));
    sensitivityValue->SetText(text);
  }
}

// --- the controls page ---------------------------------------------------------------------

void KeyBindingsScreen::OnFirstFrame() {
  const auto& actions = BindableActions();
  for (std::size_t r = 0; r < rows.size() && r < actions.size(); ++r) {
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
  if (reset) reset->Clicked().AddListener([this] {
    CancelCapture();
    ResetAllBindings();
    Refresh();
  });
  Refresh();
}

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
  if (capturing_ < 0) return;
  capturing_ = -1;
  if (auto* rt = engine::Runtime::TryCurrent())
    if (auto* ui = rt->FindService<engine::ui::UISystem>()) ui->SetNavigationEnabled(true);
  Refresh();
}

void KeyBindingsScreen::OnFrame() {
  if (capturing_ < 0 || engine::Time::FrameCount() <= captureFrame_) return;
  auto& in = engine::input::Input::Get();
  for (std::size_t i = 1; i < engine::input::kKeyCount; ++i) {
    const auto key = static_cast<engine::input::Key>(i);
    // Escape is "back": it cancels the wait (SettingsScreen).
    if (key == engine::input::Key::Escape || !IsCapturableKey(key) || !in.KeyPressed(key)) continue;
    const auto& action = BindableActions()[static_cast<std::size_t>(capturing_)];
    AddKey(action, key);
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
      const bool shown = k < keys.size();
      b->Owner().SetActive(shown);
      if (shown)
        if (Text* t = LabelOf(b)) t->SetText(KeyLabel(keys[k]));
    }
    if (Button* add = rows[r].add.Get()) {
      const bool waiting = capturing_ == static_cast<int>(r);
      if (Text* t = LabelOf(add)) t->SetText(waiting ? "..." : "+");
      add->SetInteractable(waiting || keys.size() < rows[r].keys.size());
    }
  }
}

}  // namespace Thornquill::Menu::Settings
