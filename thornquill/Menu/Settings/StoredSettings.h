#pragma once
// The player's stored sound, graphics, display, interface and camera choices (key bindings
// the input service reads itself), applied when the game starts (otherwise
// a player who turned sound off would hear it again after every restart until the
// settings menu was opened).
namespace Thornquill::Menu::Settings {

void ApplyStoredSettings();

}  // namespace Thornquill::Menu::Settings
