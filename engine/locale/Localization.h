#pragma once
// Localisation: the text of a key in the current language, and the font and font material
// that language is drawn with. One table per language in <folder>/<lang>.json:
//
//   { "language": "en",
//     "name": "English",
//     "font": "Sans",                 // font asset name the UI and 3D texts use
//     "fontMaterial": "Sans Outline", // material of 3D texts drawn with that font
//     "texts": { "startRace": "Go!", … } }
//
// A key the current language lacks falls back to the fallback language ("en"), and a key
// no table has yields the key itself; either is logged once per language and key.
// Switching the language raises LanguageChanged; LocalizedBinding refreshes a component on it.
//
// Texts may hold numbered placeholders, "{0}", "{1}", …, which Format fills in; a
// translation keeps the placeholders of the English text (in whatever order its grammar
// needs). ChooseLanguage picks the language the game shows: the player's explicit choice,
// otherwise the one the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG),
// otherwise English. (The constructor and SetLanguage take a code as it is.)
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class Localization : public RuntimeService {
 public:
  static constexpr std::string_view kFallbackLanguage = "en";

  // No folder: every key reads as itself until SetFolder.
  Localization() = default;
  // Loads `language` (falling back to "en" when it cannot be loaded) from `folder`.
  explicit Localization(std::filesystem::path folder, std::string_view language = kFallbackLanguage);

  static Localization& Get() { return Runtime::Current().Service<Localization>(); }

  // Where the tables are; reloads the current language (or "en") from there.
  void SetFolder(std::filesystem::path folder);
  const std::filesystem::path& Folder() const { return folder_; }

  // Switches to another language. Language codes are letters, digits, '-' and '_' only.
  // False (and the current language kept, with an error in the log) when the table is
  // missing or invalid. Raises LanguageChanged when the language changed.
  bool SetLanguage(std::string_view language);
  const std::string& Language() const { return language_; }
  // Display name of the current language ("English"); the code when the table has none.
  const std::string& LanguageName() const;
  // Codes of the tables in the folder, sorted.
  std::vector<std::string> AvailableLanguages() const;
  static std::vector<std::string> AvailableLanguagesIn(const std::filesystem::path& folder);

  // Reads an environment variable; null when it is not set.
  using EnvironmentReader = std::function<const char*(const char*)>;
  // The language of `available` the environment asks for: the first of LANGUAGE (a
  // colon-separated list of preferences), LC_ALL, LC_MESSAGES and LANG that is set and not
  // empty decides. A locale name counts by its language: "de_DE.UTF-8" is "de_DE" when
  // there is such a table, else "de". "C", "POSIX", nothing set, or a language without a
  // table: "en". `env` defaults to the process environment.
  static std::string LanguageFromEnvironment(const std::vector<std::string>& available,
                                             const EnvironmentReader& env = nullptr);
  // Follows the player's choice: the language `code` when it is not empty, otherwise the
  // environment's. An unknown code is refused with `error` (when given) set to one line
  // naming the available languages, and the current language is kept.
  bool ChooseLanguage(std::string_view code, std::string* error = nullptr);
  // The explicit choice in force; empty while the language follows the environment.
  const std::string& Choice() const { return choice_; }

  // The text for the key (see the fallbacks above).
  std::string Text(std::string_view key);
  // The text for the key with "{0}", "{1}", … replaced by the arguments in that place; a
  // placeholder without an argument stays as it is.
  std::string Format(std::string_view key, const std::vector<std::string>& args);
  static std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& args);
  // The numbers of the placeholders a text holds, sorted, each once.
  static std::vector<int> Placeholders(std::string_view text);
  // Whether the current language or the fallback language has the key.
  bool HasText(std::string_view key) const;
  const std::string& Font() const;
  const std::string& FontMaterial() const;
  // The key-text pairs of the current language's own table (without the fallback's).
  const std::unordered_map<std::string, std::string>& OwnTexts() const { return current_.texts; }

  // Every text of the current language and of the fallback language (what the UI may
  // show; the font atlas takes its characters from these), in no particular order.
  std::vector<std::string> Texts() const;
  // Goes up each time the tables in use change (a language switch, a new folder).
  std::uint64_t Revision() const { return revision_; }

  EventList<> LanguageChanged;

 private:
  struct Table {
    std::string code;
    std::string name;
    std::string font;
    std::string fontMaterial;
    std::unordered_map<std::string, std::string> texts;
    bool loaded = false;
  };
  // Reads <folder>/<code>.json; false with an error logged when it cannot.
  bool LoadTable(std::string_view code, Table& out) const;

  std::filesystem::path folder_;
  std::string language_{kFallbackLanguage};
  std::string choice_;
  Table current_;
  Table fallback_;
  std::unordered_set<std::string> reported_;  // "<lang>\n<key>" already logged
  std::uint64_t revision_ = 0;
};

// Keeps a component's text in the current language: the apply function runs with the
// key's text when the binding is enabled, when the key changes and after each language
// switch.
//
//   auto& b = obj.AddComponent<engine::LocalizedBinding>();
//   b.Bind("startRace", [&label](const std::string& text, const engine::Localization& l) {
//     label.SetText(text);
//     label.SetFont(l.Font());
//   });
class LocalizedBinding : public SceneComponent {
 public:
  using Apply = std::function<void(const std::string& text, const Localization& locale)>;
  void Bind(std::string key, Apply apply);
  void SetKey(std::string key);
  const std::string& Key() const { return key_; }
  // Applies the current text now (when enabled).
  void Refresh();

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::string key_;
  Apply apply_;
  EventToken token_;
};

}  // namespace engine
