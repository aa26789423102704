#pragma once
// The player's display, interface and camera choices: each is kept in the preferences under
// its key and applied to the engine when set, and again at game start (ApplyStoredSettings).
//
//   display.fullscreen  0/1    DisplaySettings::SetFullscreen
//   display.vsync       0/1    DisplaySettings::SetVsync
//   display.frameCap    fps    DisplaySettings::SetFrameCap (0: unlimited; used with vsync off)
//   ui.scale            0.75…  UISystem::SetUiScale (every canvas's scale)
//   camera.sensitivity  0.2…   camera::LookSettings::SetSensitivity (free-look camera)
//   camera.invertY      0/1    camera::LookSettings::SetInvertY
//   pauseOnFocusLoss    0/1    read by the game's pause screen (default on)
#include <array>

namespace Thornquill::Menu::Settings {

namespace PrefsKeys {
inline constexpr const char* kFullscreen = "display.fullscreen";
inline constexpr const char* kVsync = "display.vsync";
inline constexpr const char* kFrameCap = "display.frameCap";
inline constexpr const char* kUiScale = "ui.scale";
inline constexpr const char* kSensitivity = "camera.sensitivity";
inline constexpr const char* kInvertY = "camera.invertY";
inline constexpr const char* kPauseOnFocusLoss = "pauseOnFocusLoss";
}  // namespace PrefsKeys

// The choices the settings screen steps through.
inline constexpr std::array<int, 5> kFrameCaps{30, 60, 120, 144, 0};  // 0: unlimited
inline constexpr std::array<float, 6> kUiScales{0.75f, 0.9f, 1.f, 1.1f, 1.25f, 1.5f};
inline constexpr float kMinSensitivity = 0.2f;
inline constexpr float kMaxSensitivity = 2.2f;

// The value in force: the engine's current one (a stored one has been applied at start).
bool Fullscreen();
bool Vsync();
int FrameCap();
float UiScale();
float Sensitivity();
bool InvertY();
// The game pauses when its window loses the focus or is minimised.
bool PauseOnFocusLoss();

// Store and apply.
void SetFullscreen(bool on);
void SetVsync(bool on);
void SetFrameCap(int fps);
void SetUiScale(float scale);
void SetSensitivity(float s);
void SetInvertY(bool on);
void SetPauseOnFocusLoss(bool on);

// Applies what is stored (nothing stored: the engine's value holds). A fullscreen asked for
// on the command line stays for this run even when windowed is stored.
void ApplyStoredPlayerSettings();

}  // namespace Thornquill::Menu::Settings
