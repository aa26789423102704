#pragma once
// The actions the player can rebind, each a named input button or one side of a named axis,
// with their keys as the input service holds them. Changes go through the input service,
// which keeps them in the preferences as "input.<name>" (a list of key names).
#include <string>
#include <vector>

#include "engine/input/Keys.h"

namespace Thornquill::Menu::Settings {

struct BindableAction {
  enum class Side { Button, Positive, Negative };
  const char* label;  // localisation key
  const char* input;  // the input button or axis
  Side side = Side::Button;
};

// Walk forward/back, turn left/right, sprint, jump, bite, eat, camera mode, frame-time
// overlay, fullscreen, screenshot, pause.
const std::vector<BindableAction>& BindableActions();

std::vector<engine::input::Key> KeysOf(const BindableAction& action);
// Adds a key to the action (false: it has it already, or the input is unknown).
bool AddKey(const BindableAction& action, engine::input::Key key);
// Removes a key from the action (false: it did not have it).
bool RemoveKey(const BindableAction& action, engine::input::Key key);
// Every action back to the keys the game defines (the stored keys are forgotten).
void ResetAllBindings();

// What a key is called on the screen: "W", "Space", "Left Shift", "F12", "Mouse 1".
std::string KeyLabel(engine::input::Key key);

// Keys the settings screen takes when it waits for one: every key and the right and middle
// mouse buttons (the left one clicks the screen's own buttons).
bool IsCapturableKey(engine::input::Key key);

}  // namespace Thornquill::Menu::Settings
