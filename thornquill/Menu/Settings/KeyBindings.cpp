/*
 * Reads and changes the bindings directly on the input service, so no copy here can go stale.
 * AddKey and RemoveKey take the present list from KeysOf, edit it and hand the whole list to
 * Store, which picks the button or axis call by the action's side.
 */
#include "thornquill/Menu/Settings/KeyBindings.h"

#include <algorithm>
#include <cctype>

#include "engine/input/Input.h"

namespace Thornquill::Menu::Settings {

namespace {
using engine::input::Input;
using engine::input::Key;
using Side = BindableAction::Side;

// Sets the keys of the action's side, keeping the other side of an axis.
bool Store(const BindableAction& a, std::vector<Key> keys) {
  auto& in = Input::Get();
  if (a.side == Side::Button) return in.RebindButton(a.input, std::move(keys));
  const auto* axis = in.FindAxis(a.input);
  if (!axis) return false;
  if (a.side == Side::Positive) return in.RebindAxis(a.input, std::move(keys), axis->negative);
  return in.RebindAxis(a.input, axis->positive, std::move(keys));
}
}  // namespace

const std::vector<BindableAction>& BindableActions() {
  static const std::vector<BindableAction> actions{
      {"actionWalkForward", "Vertical", Side::Positive},
      {"actionWalkBack", "Vertical", Side::Negative},
      {"actionTurnLeft", "Horizontal", Side::Negative},
      {"actionTurnRight", "Horizontal", Side::Positive},
      {"actionSprint", "Fire3"},
      {"actionJump", "Jump"},
      {"actionBite", "Fire1"},
      {"actionEat", "Eat"},
      {"actionCameraMode", "CameraMode"},
      {"actionFrameTime", "FrameTimeOverlay"},
      {"actionFullscreen", "Fullscreen"},
      {"actionScreenshot", "Screenshot"},
      {"actionPause", "Pause"},
  };
  return actions;
}

std::vector<Key> KeysOf(const BindableAction& a) {
  auto& in = Input::Get();
  if (a.side == Side::Button) {
    const auto* b = in.FindButton(a.input);
    // An unknown input gives an empty list, just like an action with no keys.
    return b ? b->keys : std::vector<Key>{};
  }
  const auto* axis = in.FindAxis(a.input);
  if (!axis) return {};
  return a.side == Side::Positive ? axis->positive : axis->negative;
}

bool AddKey(const BindableAction& a, Key key) {
  // Key::Count marks the end of the enum and is not a key.
  if (key == Key::None || key >= Key::Count) return false;
  auto keys = KeysOf(a);
  if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
  keys.push_back(key);
  return Store(a, std::move(keys));
}

bool RemoveKey(const BindableAction& a, Key key) {
  auto keys = KeysOf(a);
  const auto n = std::erase(keys, key);
  // Nothing is stored when the key was not there. Removing the last key stores an empty list,
  // leaving that side unbound.
  return n > 0 && Store(a, std::move(keys));
}

void ResetAllBindings() {
  auto& in = Input::Get();
  // Vertical and Horizontal are listed once per side, so each of those axes is reset twice.
  for (const auto& a : BindableActions()) in.ResetBinding(a.input);
}

std::string KeyLabel(Key key) {
  std::string s(engine::input::KeyName(key));
  bool start = true;
  for (char& c : s) {
    // The flag is set for the first character and after each space, so "left shift" becomes "Left
    // Shift". The cast is needed because toupper is undefined for negative char values.
    if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = c == ' ';
  }
  return s;
}

bool IsCapturableKey(Key key) { return key != Key::None && key < Key::Count && key != Key::Mouse0; }

}  // namespace Thornquill::Menu::Settings
