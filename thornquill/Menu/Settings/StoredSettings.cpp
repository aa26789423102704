#include "thornquill/Menu/Settings/StoredSettings.h"

#include "thornquill/Menu/Settings/GraphicSettingsController.h"
#include "thornquill/Menu/Settings/PlayerSettings.h"
#include "thornquill/Menu/Settings/SoundSettings.h"

namespace Thornquill::Menu::Settings {

void ApplyStoredSettings() {
  SoundSettings::ApplyStoredSoundState();
  GraphicSettingsController::ApplyStoredQuality();
  ApplyStoredPlayerSettings();
}

}  // namespace Thornquill::Menu::Settings
