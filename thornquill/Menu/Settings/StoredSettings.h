#pragma once
// The player's stored sound, graphics, language, display, interface and camera choices (key
// bindings the input service reads itself), applied when the game starts (otherwise a player
// who turned sound off would hear it again after every restart until the settings menu was
// opened).
#include <string>
#include <string_view>

namespace Thornquill::Menu::Settings {

void ApplyStoredSettings();

// The language choice is kept in "language": a language code, or empty (or absent) to
// follow the environment's language.
inline constexpr const char* kLanguageKey = "language";

std::string StoredLanguage();
// Shows the stored language, or the environment's when none is stored. A stored code that
// has no table (any more) is kept but not used: the language follows the environment, with
// a warning in the log.
void ApplyStoredLanguage();
// The settings screen's choice: switches to `code` ("" = the environment's language) and
// stores it. An unknown code changes and stores nothing: false, with `error` (when given)
// naming the available languages.
bool StoreLanguage(std::string_view code, std::string* error = nullptr);

}  // namespace Thornquill::Menu::Settings
