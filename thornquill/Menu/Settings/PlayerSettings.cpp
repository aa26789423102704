/*
 * Stores each choice in the preferences and passes it to the engine service that uses it. The
 * getters ask that service, so the preferences are read back only by ApplyStoredPlayerSettings.
 * The pause on focus loss is the exception: it lives in the preferences alone and is read from
 * there each time. Numbers are limited both when set and when loaded, since a stored value need
 * not have come through these setters.
 */
#include "thornquill/Menu/Settings/PlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/CameraRig.h"
#include "engine/core/PrefsStore.h"
#include "engine/platform/GameWindow.h"
#include "engine/ui/UISystem.h"

namespace Thornquill::Menu::Settings {

namespace {
using engine::PrefsStore;

engine::DisplaySettings& Display() { return engine::DisplaySettings::Get(); }
engine::camera::LookSettings& Look() { return engine::camera::LookSettings::Get(); }
engine::ui::UISystem& Ui() { return engine::ui::UISystem::Get(); }

float CleanUiScale(float s) {
  // Tested before the clamp because NaN would pass through std::clamp unchanged. An infinite value
  // also becomes 1, not the nearest limit.
  if (!std::isfinite(s)) return 1.f;
  // Relies on kUiScales being in ascending order: 0.1 gives 0.75 and 3 gives 1.5. A value between
  // two choices, such as 0.8, is kept and not moved to either.
  return std::clamp(s, kUiScales.front(), kUiScales.back());
}
float CleanSensitivity(float s) {
  if (!std::isfinite(s)) return 1.f;
  return std::clamp(s, kMinSensitivity, kMaxSensitivity);
}
}  // namespace

bool Fullscreen() { return Display().Fullscreen(); }
bool Vsync() { return Display().Vsync(); }
int FrameCap() { return Display().FrameCap(); }
float UiScale() { return Ui().UiScale(); }
float Sensitivity() { return Look().Sensitivity(); }
bool InvertY() { return Look().InvertY(); }

void SetFullscreen(bool on) {
  PrefsStore::SetInt(PrefsKeys::kFullscreen, on ? 1 : 0);
  Display().SetFullscreen(on);
}

void SetVsync(bool on) {
  PrefsStore::SetInt(PrefsKeys::kVsync, on ? 1 : 0);
  Display().SetVsync(on);
}

void SetFrameCap(int fps) {
  // A negative cap becomes 0, which means unlimited.
  fps = std::max(fps, 0);
  PrefsStore::SetInt(PrefsKeys::kFrameCap, fps);
  Display().SetFrameCap(fps);
}

void SetUiScale(float scale) {
  scale = CleanUiScale(scale);
  PrefsStore::SetFloat(PrefsKeys::kUiScale, scale);
  Ui().SetUiScale(scale);
}

void SetSensitivity(float s) {
  s = CleanSensitivity(s);
  PrefsStore::SetFloat(PrefsKeys::kSensitivity, s);
  Look().SetSensitivity(s);
}

void SetInvertY(bool on) {
  PrefsStore::SetInt(PrefsKeys::kInvertY, on ? 1 : 0);
  Look().SetInvertY(on);
}

void ApplyStoredPlayerSettings() {
  if (PrefsStore::HasKey(PrefsKeys::kFullscreen) && PrefsStore::GetInt(PrefsKeys::kFullscreen) != 0)
    Display().SetFullscreen(true);
  if (PrefsStore::HasKey(PrefsKeys::kVsync)) Display().SetVsync(PrefsStore::GetInt(PrefsKeys::kVsync) != 0);
  if (PrefsStore::HasKey(PrefsKeys::kFrameCap))
    Display().SetFrameCap(std::max(PrefsStore::GetInt(PrefsKeys::kFrameCap), 0));
  // The range is applied to the value passed on; the stored one stays as it was.
  if (PrefsStore::HasKey(PrefsKeys::kUiScale))
    Ui().SetUiScale(CleanUiScale(PrefsStore::GetFloat(PrefsKeys::kUiScale, 1.f)));
  if (PrefsStore::HasKey(PrefsKeys::kSensitivity))
    Look().SetSensitivity(CleanSensitivity(PrefsStore::GetFloat(PrefsKeys::kSensitivity, 1.f)));
  if (PrefsStore::HasKey(PrefsKeys::kInvertY)) Look().SetInvertY(PrefsStore::GetInt(PrefsKeys::kInvertY) != 0);
}

// With nothing stored the default of 1 makes this true.
bool PauseOnFocusLoss() { return engine::PrefsStore::GetInt(PrefsKeys::kPauseOnFocusLoss, 1) != 0; }

void SetPauseOnFocusLoss(bool on) { engine::PrefsStore::SetInt(PrefsKeys::kPauseOnFocusLoss, on ? 1 : 0); }

}  // namespace Thornquill::Menu::Settings
