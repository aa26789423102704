/*
 * Loads language tables from JSON files and answers text lookups from the current table, then the
 * fallback table, then with the key itself. Choosing a language, from a code or from the
 * environment, ends in SetLanguage, which swaps the table, raises the revision and invokes
 * LanguageChanged. An enabled LocalizedBinding listens to that event and passes its text to its
 * callback again. The fallback table has to be loaded before a language is set, because selecting
 * the fallback copies it.
 */
#include "engine/locale/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace {
const std::string kEmpty;

// The code becomes a file name, so dots and path separators are refused and the path stays inside
// the folder. Length must be 1 to 32.
bool ValidCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// A missing entry is fine and leaves out unchanged; one of the wrong type fails, and LoadTable
// then rejects the whole table.
bool OptString(const nlohmann::json& j, const char* key, std::string& out, const std::string& file) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_string()) {
    Log::Error("Language table {}: \"{}\" must be a string", file, key);
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// The table codes a locale name may mean, most specific first: "de_DE.UTF-8@euro" gives
// "de_DE", "de-DE" and "de"; "C" and "POSIX" give none.
std::vector<std::string> LocaleCandidates(std::string_view name) {
  // Cuts off the encoding and modifier; without either, npos keeps the whole name.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::vector<std::string> out;
  const std::size_t sep = name.find_first_of("_-");
  // Only the language part is lowercased, the region stays as written: "DE_AT" gives "de_AT",
  // "de-AT" and "de". Matching against the file names is case-sensitive.
  std::string lang(name.substr(0, sep));
  std::transform(lang.begin(), lang.end(), lang.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  if (sep != std::string_view::npos) {
    const std::string_view region = name.substr(sep + 1);
    out.push_back(lang + '_' + std::string(region));
    out.push_back(lang + '-' + std::string(region));
  }
  out.push_back(std::move(lang));
  return out;
}

// Reads "{<digits>}" at `at`: the number and the length, or -1.
int PlaceholderAt(std::string_view text, std::size_t at, std::size_t& length) {
  // At most three digits are read, so "{1234}" stops at the 4, finds no brace and is plain text.
  // This also keeps n from overflowing. For "{12}" the result is 12 and the length 4; length is
  // written only on success.
  if (at >= text.size() || text[at] != '{') return -1;
  std::size_t i = at + 1;
  int n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - at <= 3) n = n * 10 + (text[i++] - '0');
  if (i == at + 1 || i >= text.size() || text[i] != '}') return -1;
  length = i - at + 1;
  return n;
}
}  // namespace

Localization::Localization(std::filesystem::path folder, std::string_view language) : folder_(std::move(folder)) {
  LoadTable(kFallbackLanguage, fallback_);
  // If the wanted language fails, the fallback is tried. If that fails too, no table is loaded and
  // Text returns keys.
  if (!SetLanguage(language) && language != kFallbackLanguage) SetLanguage(kFallbackLanguage);
}

void Localization::SetFolder(std::filesystem::path folder) {
  folder_ = std::move(folder);
  fallback_ = Table{};
  LoadTable(kFallbackLanguage, fallback_);
  // Copied before language_ is reset below. Clearing current_ matters as well: SetLanguage returns
  // early for a loaded table of the same language and would keep the old folder's texts.
  const std::string want = language_;
  current_ = Table{};
  language_ = std::string(kFallbackLanguage);
  reported_.clear();
  // Raised here even if no table loads from the new folder; a successful SetLanguage raises it
  // once more.
  ++revision_;
  if (!SetLanguage(want) && want != kFallbackLanguage) SetLanguage(kFallbackLanguage);
}

// Builds the table in a local and moves it to out only at the end, so a failure at any step leaves
// the caller's table unchanged.
bool Localization::LoadTable(std::string_view code, Table& out) const {
  if (!ValidCode(code)) {
    Log::Error("'{}' is not a language code (letters, digits, '-' and '_' only)", code);
    return false;
  }
  // Having no folder is not logged as an error, and SetLanguage keeps quiet about it too.
  if (folder_.empty()) return false;
  const std::filesystem::path path = folder_ / (std::string(code) + ".json");
  const std::string file = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Language table {} cannot be opened", file);
    return false;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    Log::Error("Language table {} is not valid JSON: {}", file, e.what());
    return false;
  }
  if (!j.is_object()) {
    Log::Error("Language table {} must be a JSON object", file);
    return false;
  }
  Table t;
  t.code = std::string(code);
  if (!OptString(j, "name", t.name, file) || !OptString(j, "font", t.font, file) ||
      !OptString(j, "fontMaterial", t.fontMaterial, file))
    return false;
  // The "language" entry is optional, but if present it must equal the file's code, which catches
  // a table copied under a new name.
  if (auto it = j.find("language"); it != j.end() && !(it->is_string() && it->get<std::string>() == code)) {
    Log::Error("Language table {} says it is \"{}\", not \"{}\"", file, it->is_string() ? it->get<std::string>() : "?",
               code);
    return false;
  }
  auto texts = j.find("texts");
  if (texts == j.end() || !texts->is_object()) {
    Log::Error("Language table {} needs a \"texts\" object of key-text pairs", file);
    return false;
  }
  for (auto& [key, value] : texts->items()) {
    if (!value.is_string()) {
      Log::Error("Language table {}: the text of \"{}\" is not a string; the key is skipped", file, key);
      // One bad text costs only its own key, unlike the header entries above, which fail the
      // table.
      continue;
    }
    t.texts.emplace(key, value.get<std::string>());
  }
  t.loaded = true;
  out = std::move(t);
  return true;
}

bool Localization::SetLanguage(std::string_view language) {
  // The loaded check lets a language be tried again when its name is set but no table was read.
  if (current_.loaded && language == language_) return true;
  Table t;
  if (language == kFallbackLanguage && fallback_.loaded) {
    // A copy, since fallback_ must stay filled for lookups after the next switch.
    t = fallback_;
  } else if (!LoadTable(language, t)) {
    if (!folder_.empty()) Log::Error("Language '{}' is not available; staying with '{}'", language, language_);
    return false;
  }
  // Table, name and revision are all updated before the event, because subscribers read them from
  // inside their callbacks. On failure none of them changes and no event is sent.
  current_ = std::move(t);
  language_ = std::string(language);
  ++revision_;
  LanguageChanged.Invoke();
  return true;
}

const std::string& Localization::LanguageName() const { return current_.name.empty() ? language_ : current_.name; }

std::vector<std::string> Localization::AvailableLanguages() const {
  std::vector<std::string> out;
  std::error_code ec;
  if (folder_.empty()) return out;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception. Files are judged by name alone, so a listed language can still fail to load.
  for (auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string code = entry.path().stem().string();
    if (ValidCode(code)) out.push_back(std::move(code));
  }
  // Directory order is unspecified; sorting makes the list repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Localization::AvailableLanguagesIn(const std::filesystem::path& folder) {
  Localization probe;
  probe.folder_ = folder;
  return probe.AvailableLanguages();
}

// The first variable that is set and not empty decides. With LANGUAGE "fr:de_AT" and tables "de"
// and "en", "fr" finds nothing, then "de_AT" and "de-AT" fail and "de" is returned.
std::string Localization::LanguageFromEnvironment(const std::vector<std::string>& available,
                                                  const EnvironmentReader& env) {
  const EnvironmentReader read = env ? env : [](const char* name) -> const char* { return std::getenv(name); };
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* raw = read(variable);
    if (!raw || !*raw) continue;
    std::string_view value(raw);
    // Only LANGUAGE lists several; a ':' cannot be part of a locale name anyway.
    while (!value.empty()) {
      const std::size_t colon = value.find(':');
      for (const std::string& code : LocaleCandidates(value.substr(0, colon)))
        if (std::find(available.begin(), available.end(), code) != available.end()) return code;
      if (colon == std::string_view::npos) break;
      value.remove_prefix(colon + 1);
    }
    // Nothing in the deciding variable matched, so the fallback is used; later variables are not
    // consulted.
    return std::string(kFallbackLanguage);
  }
  return std::string(kFallbackLanguage);
}

// An empty code drops the stored choice and follows the environment, returning true whatever could
// be loaded. Any other code must be in the available list and load. The error pointer may be null.
bool Localization::ChooseLanguage(std::string_view code, std::string* error) {
  const std::vector<std::string> available = AvailableLanguages();
  if (code.empty()) {
    choice_.clear();
    const std::string wanted = LanguageFromEnvironment(available);
    if (!SetLanguage(wanted) && wanted != kFallbackLanguage) SetLanguage(kFallbackLanguage);
    return true;
  }
  if (std::find(available.begin(), available.end(), code) == available.end()) {
    if (error) {
      std::string list;
      for (const std::string& a : available) list += (list.empty() ? "" : ", ") + a;
      *error = "Unknown language '" + std::string(code) + "'; available: " + (list.empty() ? "none" : list);
    }
    return false;
  }
  if (!SetLanguage(code)) {
    if (error) *error = "The language table '" + std::string(code) + "' cannot be used (see the log)";
    return false;
  }
  // Stored only after the switch worked, so a failed request keeps both the previous language and
  // the previous choice.
  choice_ = std::string(code);
  return true;
}

std::string Localization::Format(std::string_view key, const std::vector<std::string>& args) {
  return FillPlaceholders(Text(key), args);
}

// Goes through the text once and does not scan inserted arguments, so a "{1}" inside an argument
// stays as it is. A number without an argument is also kept: "{0} of {2}" with "3" and "5" gives
// "3 of {2}".
std::string Localization::FillPlaceholders(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const int n = PlaceholderAt(text, i, length);
    if (n >= 0 && static_cast<std::size_t>(n) < args.size()) {
      out += args[static_cast<std::size_t>(n)];
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Returns each number once, in ascending order: "{1} {0} {1}" gives 0 and 1.
std::vector<int> Localization::Placeholders(std::string_view text) {
  std::vector<int> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t length = 0;
    if (const int n = PlaceholderAt(text, i, length); n >= 0) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string Localization::Text(std::string_view key) {
  const std::string k(key);
  if (auto it = current_.texts.find(k); it != current_.texts.end()) return it->second;
  auto fb = fallback_.texts.find(k);
  // The insert succeeds only the first time, so a missing key is logged once per language, however
  // often it is drawn. Language codes cannot contain a newline, which keeps the joined entry
  // unambiguous.
  if (reported_.insert(language_ + '\n' + k).second) {
    if (fb != fallback_.texts.end())
      Log::Warning("No '{}' text for key \"{}\"; using the '{}' one", language_, k, kFallbackLanguage);
    else
      Log::Warning("No text for key \"{}\" in '{}'; showing the key", k, language_);
  }
  return fb != fallback_.texts.end() ? fb->second : k;
}

// Unlike Text, this neither logs a missing key nor marks it as reported.
bool Localization::HasText(std::string_view key) const {
  const std::string k(key);
  return current_.texts.count(k) || fallback_.texts.count(k);
}

// Falls back separately from the material, so a table may set just one of them. The reference is
// to a stored field, whose value can change with the language.
const std::string& Localization::Font() const {
  if (!current_.font.empty()) return current_.font;
  return fallback_.font.empty() ? kEmpty : fallback_.font;
}

const std::string& Localization::FontMaterial() const {
  if (!current_.fontMaterial.empty()) return current_.fontMaterial;
  return fallback_.fontMaterial.empty() ? kEmpty : fallback_.fontMaterial;
}

// Fallback texts are included because Text can return them too. A key present in both tables
// contributes both texts.
std::vector<std::string> Localization::Texts() const {
  std::vector<std::string> out;
  out.reserve(current_.texts.size() + fallback_.texts.size());
  for (const auto& [key, text] : current_.texts) out.push_back(text);
  for (const auto& [key, text] : fallback_.texts) out.push_back(text);
  return out;
}

// --- binding --------------------------------------------------------------------------------

void LocalizedBinding::Bind(std::string key, Apply apply) {
  key_ = std::move(key);
  apply_ = std::move(apply);
  Refresh();
}

void LocalizedBinding::SetKey(std::string key) {
  key_ = std::move(key);
  Refresh();
}

void LocalizedBinding::Refresh() {
  // Does nothing until the component is active and has a callback and a key, so Bind and SetKey
  // may be called earlier; OnEnabled catches up. Setting an empty key leaves the last applied text
  // in place.
  if (!IsActiveAndEnabled() || !apply_ || key_.empty()) return;
  Localization& l = Localization::Get();
  apply_(l.Text(key_), l);
}

void LocalizedBinding::OnEnabled() {
  Localization& l = Localization::Get();
  // The callback captures this, so the subscription must not outlive the component; OnDisabled
  // ends it through the token.
  token_ = l.LanguageChanged.Subscribe([this] { Refresh(); });
  // The language may have changed while the component was disabled and not listening.
  Refresh();
}

void LocalizedBinding::OnDisabled() {
  // The runtime or the service may already be gone during shutdown, so both are looked up with a
  // null check instead of through Get.
  if (auto* rt = Runtime::TryCurrent())
    if (auto* l = rt->FindService<Localization>()) l->LanguageChanged.Unsubscribe(token_);
  token_ = {};
}

}  // namespace engine
