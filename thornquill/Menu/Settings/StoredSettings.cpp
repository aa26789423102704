/*
 * Puts the stored sound, quality, language and player settings into force with one call, and
 * reads, applies and stores the language choice. The localization service decides whether a code
 * can be used.
 */
#include "thornquill/Menu/Settings/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/locale/Localization.h"
#include "thornquill/Menu/Settings/GraphicSettingsController.h"
#include "thornquill/Menu/Settings/PlayerSettings.h"
#include "thornquill/Menu/Settings/SoundSettings.h"

namespace Thornquill::Menu::Settings {

void ApplyStoredSettings() {
  SoundSettings::ApplyStoredSoundState();
  GraphicSettingsController::ApplyStoredQuality();
  ApplyStoredLanguage();
  ApplyStoredPlayerSettings();
}

std::string StoredLanguage() { return engine::PrefsStore::GetString(kLanguageKey); }

void ApplyStoredLanguage() {
  auto& locale = engine::Localization::Get();
  const std::string stored = StoredLanguage();
  std::string error;
  if (locale.ChooseLanguage(stored, &error)) return;
  engine::Log::Warning("Settings: stored \"{}\" = \"{}\" cannot be used ({}); following the environment's language",
                       kLanguageKey, stored, error);
  locale.ChooseLanguage({});
}

bool StoreLanguage(std::string_view code, std::string* error) {
  // Switches first and stores second: a refused code returns before SetString, so the earlier
  // stored choice is still there at the next start.
  if (!engine::Localization::Get().ChooseLanguage(code, error)) return false;
  engine::PrefsStore::SetString(kLanguageKey, code);
  return true;
}

}  // namespace Thornquill::Menu::Settings
