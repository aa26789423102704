// Every localisation key the game uses has an English text: the keys the C++ sources look
// up (literals, named constants, and the computed keys whose sources are listed below) and
// the content fields that are keys. A key without a text shows as the bare key in game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/locale/Localization.h"
#include "engine/render/Quality.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Menu/Settings/QualityLevels.h"
#include "thornquill/Menu/Settings/SettingsScreen.h"
#include "thornquill/Menu/Settings/SoundSettings.h"

namespace fs = std::filesystem;
using Thornquill::Data::GameAssets;
using Thornquill::Data::Home::HomeData;

namespace {

struct Source {
  std::string path;  // relative to the source folder, for messages
  std::string text;  // comments blanked out, string literals kept
};

// Blanks out // and /* */ comments (keeping line breaks, so offsets give the same lines).
std::string WithoutComments(const std::string& in) {
  std::string out = in;
  enum { Code, Line, Block, Str, Chr } st = Code;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = in[i], n = i + 1 < in.size() ? in[i + 1] : '\0';
    switch (st) {
      case Code:
        if (c == '/' && n == '/') st = Line, out[i] = ' ';
        else if (c == '/' && n == '*') st = Block, out[i] = ' ';
        else if (c == '"') st = Str;
        else if (c == '\'') st = Chr;
        break;
      case Line:
        if (c == '\n') st = Code;
        else out[i] = ' ';
        break;
      case Block:
        if (c == '*' && n == '/') out[i] = out[i + 1] = ' ', ++i, st = Code;
        else if (c != '\n') out[i] = ' ';
        break;
      case Str:
      case Chr:
        if (c == '\\') ++i;
        else if (c == (st == Str ? '"' : '\'')) st = Code;
        break;
    }
  }
  return out;
}

std::vector<Source> GameSources() {
  std::vector<Source> out;
  const fs::path root = fs::path(THORNQUILL_SOURCE_DIR);
  for (auto& e : fs::recursive_directory_iterator(root / "thornquill")) {
    if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
    out.push_back({fs::relative(e.path(), root).generic_string(), WithoutComments(testing_support::ReadText(e.path()))});
  }
  return out;
}

int LineOf(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The text between the parenthesis at `open` and its partner, string literals respected.
std::string Arguments(const std::string& text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return text.substr(open + 1, i - open - 1);
    }
  }
  return {};
}

std::string WithoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\t') out += c;
  return out;
}

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The offsets of the '(' of every call of `name` (a whole word; after "." or "->" when
// `member`).
std::vector<std::size_t> CallsOf(const std::string& text, const std::string& name, bool member) {
  std::vector<std::size_t> out;
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    if (at > 0 && IdentChar(text[at - 1])) continue;
    std::size_t after = at + name.size();
    if (after < text.size() && IdentChar(text[after])) continue;
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (after >= text.size() || text[after] != '(') continue;
    if (member) {
      std::size_t before = at;
      while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1]))) --before;
      const bool dot = before >= 1 && text[before - 1] == '.';
      const bool arrow = before >= 2 && text[before - 2] == '-' && text[before - 1] == '>';
      if (!dot && !arrow) continue;
    }
    out.push_back(after);
  }
  return out;
}

// The text of a string literal that is the whole of `arg` ("key"), if it is one.
std::optional<std::string> Literal(const std::string& arg) {
  if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return std::nullopt;
  const std::string inner = arg.substr(1, arg.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\') return std::nullopt;  // keys need no escapes
    if (inner[i] == '"') return std::nullopt;
  }
  return inner;
}

bool KeyConstantName(const std::string& name) {
  return name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1])) &&
         std::all_of(name.begin(), name.end(), IdentChar);
}

// `kName` or `Scope::kName`: the constant's name.
std::optional<std::string> NamedConstant(const std::string& arg) {
  const std::size_t colons = arg.rfind("::");
  const std::string name = colons == std::string::npos ? arg : arg.substr(colons + 2);
  if (!KeyConstantName(name)) return std::nullopt;
  for (std::size_t i = 0; colons != std::string::npos && i < colons; ++i)
    if (!IdentChar(arg[i]) && arg[i] != ':') return std::nullopt;
  return name;
}

// Every `kName = "literal"` of a source.
void CollectConstants(const std::string& text, std::map<std::string, std::set<std::string>>& out) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != 'k' || (i > 0 && IdentChar(text[i - 1]))) continue;
    std::size_t end = i;
    while (end < text.size() && IdentChar(text[end])) ++end;
    const std::string name = text.substr(i, end - i);
    if (!KeyConstantName(name)) continue;
    std::size_t at = end;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at + 1 >= text.size() || text[at] != '=' || text[at + 1] == '=') continue;
    ++at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size() || text[at] != '"') continue;
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) continue;
    if (auto value = Literal(text.substr(at, close - at + 1))) out[name].insert(*value);
  }
}

// Splits a call's arguments at the commas of its own level.
std::vector<std::string> SplitArguments(const std::string& args) {
  std::vector<std::string> out(1);
  int depth = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (c == '"') {
      const std::size_t start = i;
      for (++i; i < args.size() && args[i] != '"'; ++i)
        if (args[i] == '\\') ++i;
      out.back() += args.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) out.emplace_back();
    else out.back() += c;
  }
  for (auto& a : out) a = WithoutSpaces(a);
  return out;
}

std::vector<std::string> EnumKeys() {
  std::vector<std::string> out;
  for (int t = 0; t <= static_cast<int>(HomeData::ImprovementType::Life); ++t)
    out.push_back(HomeData::TypeName(static_cast<HomeData::ImprovementType>(t)));
  return out;
}

// The look-ups whose key is computed, with where their keys come from. A new computed
// look-up must be added here, so that its keys are checked too.
const std::map<std::string, std::function<std::vector<std::string>(const GameAssets&)>>& ComputedKeys() {
  using Keys = std::vector<std::string>;
  static const std::map<std::string, std::function<Keys(const GameAssets&)>> table = {
      // The improvement kinds' labels are the names of the enumeration.
      {"HomeData::TypeName(improvement.type)", [](const GameAssets&) { return EnumKeys(); }},
      // Improvement titles: the names in content/home.json (checked with the content below).
      {"improvement.name", [](const GameAssets&) { return Keys{}; }},
      // Upgrade titles and descriptions: content/upgrades.json (checked below).
      {"info.Name()", [](const GameAssets&) { return Keys{}; }},
      {"info.Description()", [](const GameAssets&) { return Keys{}; }},
      {"SoundStateName(currentSoundState)",
       [](const GameAssets&) {
         using Thornquill::Menu::Settings::SoundState;
         return Keys{Thornquill::Menu::Settings::SoundStateName(SoundState::On),
                     Thornquill::Menu::Settings::SoundStateName(SoundState::Off)};
       }},
      // The quality level names, of the renderer in a window and of a headless run.
      {"namesQualitySettings[static_cast<std::size_t>(index)]",
       [](const GameAssets&) {
         Keys k = engine::render::QualitySettings().Names();
         for (auto& n : Thornquill::Menu::Settings::NamedQualityLevels().Names()) k.push_back(n);
         return k;
       }},
      // The settings screen's labels and values.
      {"textKey", [](const GameAssets&) { return Thornquill::Menu::Settings::SettingsScreenTextKeys(); }},
      // GameMessage shows the keys its callers pass (their literals are checked as call sites).
      {"v", [](const GameAssets&) { return Keys{}; }},
      {"shortDescripton", [](const GameAssets&) { return Keys{}; }},
      {"description[startWithIndex]", [](const GameAssets&) { return Keys{}; }},
  };
  return table;
}

TEST(LocaleKeys, EveryKeyTheCodeAndTheContentUseHasAnEnglishText) {
  const engine::Localization english(fs::path(THORNQUILL_CONTENT_DIR) / "locale", "en");
  const auto assets = GameAssets::Load(THORNQUILL_CONTENT_DIR);
  const auto sources = GameSources();
  ASSERT_GT(sources.size(), 100u) << "the game's sources are under " << THORNQUILL_SOURCE_DIR;

  std::map<std::string, std::set<std::string>> used;  // key -> where it is used
  auto use = [&](const std::string& key, const std::string& where) { used[key].insert(where); };

  // Named key constants: kName = "literal", wherever they are defined.
  std::map<std::string, std::set<std::string>> constants;
  for (auto& s : sources) CollectConstants(s.text, constants);

  // Look-ups: Localization::Text(key) is the only Text(...) with an argument in the game.
  int sites = 0;
  for (auto& s : sources) {
    for (const std::size_t open : CallsOf(s.text, "Text", true)) {
      const std::string arg = WithoutSpaces(Arguments(s.text, open));
      if (arg.empty()) continue;  // some other Text() accessor
      ++sites;
      const std::string where = s.path + ":" + std::to_string(LineOf(s.text, open));
      if (auto key = Literal(arg)) {
        use(*key, where);
      } else if (auto name = NamedConstant(arg)) {
        auto c = constants.find(*name);
        if (c == constants.end()) {
          ADD_FAILURE() << where << ": the key constant " << *name << " is defined nowhere as a literal";
          continue;
        }
        for (auto& v : c->second) use(v, where + " (" + *name + ")");
      } else if (auto k = ComputedKeys().find(arg); k != ComputedKeys().end()) {
        for (auto& key : k->second(*assets)) use(key, where + " (" + arg + ")");
      } else {
        ADD_FAILURE() << where << ": a text looked up by the computed key `" << arg
                      << "`: add where its keys come from to ComputedKeys() in this test";
      }
    }
    // The message box's callers pass keys.
    for (const std::size_t open : CallsOf(s.text, "ShowWithPause", false))
      for (auto& a : SplitArguments(Arguments(s.text, open)))
        if (auto key = Literal(a); key && !key->empty())
          use(*key, s.path + ":" + std::to_string(LineOf(s.text, open)) + " (ShowWithPause)");
  }
  EXPECT_GE(sites, 10) << "the look-ups were not found: has Localization::Text been renamed?";
  ASSERT_TRUE(used.count("runAwayPolice")) << "the brave person's message key is looked up through Human::kRunAwayKey";

  // Content fields that are keys.
  for (auto& i : assets->homeData.improvements) use(i.name, "home.json: improvements name");
  for (auto& u : assets->upgradeData.elements) {
    use(u.Name(), "upgrades.json: upgrades name");
    use(u.Description(), "upgrades.json: upgrades description");
  }
  for (auto& l : assets->levelData.levels) use(l->description, "levels.json: levels description");
  for (auto& a : assets->achievementData.achievements) {
    use(a->achievementName, "achievements.json: achievements achievementName");
    use(a->description, "achievements.json: achievements description");
  }

  for (auto& [key, where] : used) {
    EXPECT_FALSE(key.empty()) << *where.begin();
    EXPECT_TRUE(english.HasText(key)) << "no English text for \"" << key << "\", used at " << *where.begin()
                                      << (where.size() > 1 ? " and " + std::to_string(where.size() - 1) + " more" : "");
  }
}

}  // namespace
