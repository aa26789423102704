#include "engine/locale/Localization.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace {
const std::string kEmpty;

bool ValidCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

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
}  // namespace

Localization::Localization(std::filesystem::path folder, std::string_view language) : folder_(std::move(folder)) {
  LoadTable(kFallbackLanguage, fallback_);
  if (!SetLanguage(language) && language != kFallbackLanguage) SetLanguage(kFallbackLanguage);
}

void Localization::SetFolder(std::filesystem::path folder) {
  folder_ = std::move(folder);
  fallback_ = Table{};
  LoadTable(kFallbackLanguage, fallback_);
  const std::string want = language_;
  current_ = Table{};
  language_ = std::string(kFallbackLanguage);
  reported_.clear();
  ++revision_;
  if (!SetLanguage(want) && want != kFallbackLanguage) SetLanguage(kFallbackLanguage);
}

bool Localization::LoadTable(std::string_view code, Table& out) const {
  if (!ValidCode(code)) {
    Log::Error("'{}' is not a language code (letters, digits, '-' and '_' only)", code);
    return false;
  }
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
      continue;
    }
    t.texts.emplace(key, value.get<std::string>());
  }
  t.loaded = true;
  out = std::move(t);
  return true;
}

bool Localization::SetLanguage(std::string_view language) {
  if (current_.loaded && language == language_) return true;
  Table t;
  if (language == kFallbackLanguage && fallback_.loaded) {
    t = fallback_;
  } else if (!LoadTable(language, t)) {
    if (!folder_.empty()) Log::Error("Language '{}' is not available; staying with '{}'", language, language_);
    return false;
  }
  current_ = std::move(t);
  language_ = std::string(language);
  ++revision_;
  LanguageChanged.Invoke();
  return true;
}

const std::string& Localization::LanguageName() const {
  return current_.name.empty() ? language_ : current_.name;
}

std::vector<std::string> Localization::AvailableLanguages() const {
  std::vector<std::string> out;
  std::error_code ec;
  if (folder_.empty()) return out;
  for (auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string code = entry.path().stem().string();
    if (ValidCode(code)) out.push_back(std::move(code));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Localization::Text(std::string_view key) {
  const std::string k(key);
  if (auto it = current_.texts.find(k); it != current_.texts.end()) return it->second;
  auto fb = fallback_.texts.find(k);
  if (reported_.insert(language_ + '\n' + k).second) {
    if (fb != fallback_.texts.end())
      Log::Warning("No '{}' text for key \"{}\"; using the '{}' one", language_, k, kFallbackLanguage);
    else
      Log::Warning("No text for key \"{}\" in '{}'; showing the key", k, language_);
  }
  return fb != fallback_.texts.end() ? fb->second : k;
}

bool Localization::HasText(std::string_view key) const {
  const std::string k(key);
  return current_.texts.count(k) || fallback_.texts.count(k);
}

const std::string& Localization::Font() const {
  if (!current_.font.empty()) return current_.font;
  return fallback_.font.empty() ? kEmpty : fallback_.font;
}

const std::string& Localization::FontMaterial() const {
  if (!current_.fontMaterial.empty()) return current_.fontMaterial;
  return fallback_.fontMaterial.empty() ? kEmpty : fallback_.fontMaterial;
}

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
  if (!IsActiveAndEnabled() || !apply_ || key_.empty()) return;
  Localization& l = Localization::Get();
  apply_(l.Text(key_), l);
}

void LocalizedBinding::OnEnabled() {
  Localization& l = Localization::Get();
  token_ = l.LanguageChanged.Subscribe([this] { Refresh(); });
  Refresh();
}

void LocalizedBinding::OnDisabled() {
  if (auto* rt = Runtime::TryCurrent())
    if (auto* l = rt->FindService<Localization>()) l->LanguageChanged.Unsubscribe(token_);
  token_ = {};
}

}  // namespace engine
