// The language tables and the keys the game uses agree, in both directions: every key the
// C++ sources look up (literals, named constants, and the computed keys whose sources are
// listed below) and every content field that is a key has a text in every table of
// content/locale, and no table has a key nothing uses. A key without a text shows as the
// English text or the bare key in game; an unused key is a text nobody sees (or a look-up
// this test does not know about). A translation keeps the English text's placeholders.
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

#include "engine/core/Log.h"
#include "engine/locale/Localization.h"
#include "engine/render/Quality.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/LevelUp/LevelUpMenu.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/Vehicles/VehicleRaces.h"
#include "thornquill/Game/World/PopulationCatalog.h"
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
        if (c == '/' && n == '/')
          st = Line, out[i] = ' ';
        else if (c == '/' && n == '*')
          st = Block, out[i] = ' ';
        else if (c == '"')
          st = Str;
        else if (c == '\'')
          st = Chr;
        break;
      case Line:
        if (c == '\n')
          st = Code;
        else
          out[i] = ' ';
        break;
      case Block:
        if (c == '*' && n == '/')
          out[i] = out[i + 1] = ' ', ++i, st = Code;
        else if (c != '\n')
          out[i] = ' ';
        break;
      case Str:
      case Chr:
        if (c == '\\')
          ++i;
        else if (c == (st == Str ? '"' : '\''))
          st = Code;
        break;
    }
  }
  return out;
}

std::vector<Source> GameSources() {
  std::vector<Source> out;
  const fs::path root = fs::path(THORNQUILL_SOURCE_DIR);
  // The game, and the program around it (which shows the menu's content-error message).
  for (const char* folder : {"thornquill", "app"}) {
    for (auto& e : fs::recursive_directory_iterator(root / folder)) {
      if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
      out.push_back(
          {fs::relative(e.path(), root).generic_string(), WithoutComments(testing_support::ReadText(e.path()))});
    }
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
    if (c == ',' && depth == 0)
      out.emplace_back();
    else
      out.back() += c;
  }
  for (auto& a : out) a = WithoutSpaces(a);
  return out;
}

// The keys the mission templates look up: item canvases' labels and localized popups.
std::vector<std::string> MissionPieceKeys() {
  std::vector<std::string> out;
  const auto templates = Thornquill::Data::Levels::MissionTemplates::FromFile(
      std::filesystem::path(THORNQUILL_CONTENT_DIR) / "missions.json");
  for (const auto& t : templates.templates)
    for (const auto& p : t.pieces) {
      if (!p.localizationText.empty()) out.push_back(p.localizationText);
      if (p.localized) out.push_back(p.popupString);
    }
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
      // The boat race's reset question and counter label (fields with these defaults).
      {"localiztionStringReload",
       [](const GameAssets&) { return Keys{Thornquill::Data::Levels::MinigameBoat::kReloadKey}; }},
      {"localiztionStringTargetText",
       [](const GameAssets&) { return Keys{Thornquill::Data::Levels::MinigameBoat::kTargetTextKey}; }},
      // The mission pieces' texts: the keys content/missions.json gives them.
      {"localizationText", [](const GameAssets&) { return MissionPieceKeys(); }},
      {"popupString", [](const GameAssets&) { return MissionPieceKeys(); }},
      // What the missions show: the keys content/levels.json names for each mission's texts.
      {"levelKey",
       [](const GameAssets& a) {
         Keys k;
         for (auto& l : a.levelData.levels)
           for (auto& key : l->TextKeys()) k.push_back(key);
         return k;
       }},
      // The level-up panel's headline, by the level reached.
      {"HeadlineKey(level)",
       [](const GameAssets&) {
         Keys k;
         for (int level = 1; level <= 20; ++level) k.push_back(Thornquill::Game::LevelUpMenu::HeadlineKey(level));
         return k;
       }},
      // The species' names: the animals and mate candidates of content/population.json.
      {"NameKey(species)",
       [](const GameAssets&) {
         const auto catalog = Thornquill::Game::PopulationCatalog::Load(std::filesystem::path(THORNQUILL_CONTENT_DIR) /
                                                                        "population.json");
         Keys k;
         for (auto& a : catalog.animals) k.push_back(Thornquill::Game::AnimalBotBase::NameKey(a.name));
         for (auto& m : catalog.mates) k.push_back(Thornquill::Game::AnimalBotBase::NameKey(m.name));
         return k;
       }},
  };
  return table;
}

using Used = std::map<std::string, std::set<std::string>>;  // key -> where it is used

// Every key the sources under `sources` and the content use.
Used UsedKeys(const std::vector<Source>& sources, const GameAssets& assets) {
  Used used;
  auto use = [&](const std::string& key, const std::string& where) { used[key].insert(where); };

  // Named key constants: kName = "literal", wherever they are defined.
  std::map<std::string, std::set<std::string>> constants;
  for (auto& s : sources) CollectConstants(s.text, constants);

  // Look-ups: Localization::Text(key) is the only Text(...) with an argument in the game;
  // Localization::Format(key, {args}) takes the key first.
  int sites = 0;
  for (auto& s : sources) {
    std::vector<std::pair<std::size_t, std::string>> lookups;
    for (const std::size_t open : CallsOf(s.text, "Text", true))
      lookups.emplace_back(open, WithoutSpaces(Arguments(s.text, open)));
    for (const std::size_t open : CallsOf(s.text, "Format", true))
      lookups.emplace_back(open, SplitArguments(Arguments(s.text, open)).front());
    for (const auto& [open, arg] : lookups) {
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
        for (auto& key : k->second(assets)) use(key, where + " (" + arg + ")");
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

  // Content fields that are keys.
  for (auto& i : assets.homeData.improvements) use(i.name, "home.json: improvements name");
  for (auto& u : assets.upgradeData.elements) {
    use(u.Name(), "upgrades.json: upgrades name");
    use(u.Description(), "upgrades.json: upgrades description");
  }
  for (auto& l : assets.levelData.levels) use(l->description, "levels.json: levels description");
  for (auto& a : assets.achievementData.achievements) {
    use(a->achievementName, "achievements.json: achievements achievementName");
    use(a->description, "achievements.json: achievements description");
  }
  return used;
}

std::string Where(const std::set<std::string>& where) {
  return *where.begin() + (where.size() > 1 ? " and " + std::to_string(where.size() - 1) + " more" : "");
}

// A problem of one table: the keys it lacks and those nothing uses.
struct TableCheck {
  std::vector<std::string> missing;  // "key (used at …)"
  std::vector<std::string> unused;
  std::vector<std::string> placeholders;  // "key: …" where the placeholders differ from English
};

TableCheck Check(const engine::Localization& table, const engine::Localization& english, const Used& used) {
  TableCheck out;
  const auto& own = table.OwnTexts();
  for (const auto& [key, where] : used)
    if (!key.empty() && !own.count(key)) out.missing.push_back(key + " (used at " + Where(where) + ")");
  for (const auto& [key, text] : own) {
    if (!used.count(key)) out.unused.push_back(key);
    auto en = english.OwnTexts().find(key);
    if (en != english.OwnTexts().end() &&
        engine::Localization::Placeholders(text) != engine::Localization::Placeholders(en->second))
      out.placeholders.push_back(key + ": \"" + text + "\" against the English \"" + en->second + "\"");
  }
  std::sort(out.unused.begin(), out.unused.end());
  std::sort(out.missing.begin(), out.missing.end());
  return out;
}

std::string Lines(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += "\n  " + i;
  return out;
}

struct GameKeys : ::testing::Test {
  static void SetUpTestSuite() {
    assets = GameAssets::Load(THORNQUILL_CONTENT_DIR).release();
    sources = new std::vector<Source>(GameSources());
  }
  static void TearDownTestSuite() {
    delete assets;
    delete sources;
  }
  static const GameAssets* assets;
  static const std::vector<Source>* sources;
};
const GameAssets* GameKeys::assets = nullptr;
const std::vector<Source>* GameKeys::sources = nullptr;

TEST_F(GameKeys, EveryTableHasEveryKeyTheCodeAndTheContentUseAndNoOther) {
  ASSERT_GT(sources->size(), 100u) << "the game's sources are under " << THORNQUILL_SOURCE_DIR;
  const Used used = UsedKeys(*sources, *assets);
  ASSERT_TRUE(used.count("runAwayPolice")) << "the brave person's message key is looked up through Human::kRunAwayKey";
  ASSERT_TRUE(used.count("buyImprovement")) << "keys passed to Localization::Format count";
  for (auto& [key, where] : used) EXPECT_FALSE(key.empty()) << Where(where);

  const fs::path folder = fs::path(THORNQUILL_CONTENT_DIR) / "locale";
  const auto languages = engine::Localization::AvailableLanguagesIn(folder);
  ASSERT_GE(languages.size(), 2u) << "English and at least one translation";
  const engine::Localization english(folder, "en");
  ASSERT_EQ(english.Language(), "en");
  for (const std::string& code : languages) {
    SCOPED_TRACE(code + ".json");
    engine::LogCapture log;
    const engine::Localization table(folder, code);
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    ASSERT_EQ(table.Language(), code);
    const TableCheck c = Check(table, english, used);
    EXPECT_TRUE(c.missing.empty()) << code << ".json has no text for" << Lines(c.missing);
    EXPECT_TRUE(c.unused.empty()) << code << ".json has keys nothing uses (remove them, or add their look-up to "
                                  << "ComputedKeys() in this test):" << Lines(c.unused);
    EXPECT_TRUE(c.placeholders.empty()) << code << ".json changes placeholders:" << Lines(c.placeholders);
  }
}

// The check itself: a table that lacks a used key, has one nothing uses, or drops a
// placeholder is reported by the key's name.
TEST_F(GameKeys, TheCheckNamesMissingUnusedAndChangedKeys) {
  const Used used = UsedKeys(*sources, *assets);
  const fs::path real = fs::path(THORNQUILL_CONTENT_DIR) / "locale";
  const engine::Localization english(real, "en");
  testing_support::TempDir dir;
  // The German table with one key taken away, one added and one placeholder dropped.
  std::string de = testing_support::ReadText(real / "de.json");
  auto cut = [&](const std::string& what, const std::string& with) {
    const std::size_t at = de.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    de.replace(at, what.size(), with);
  };
  cut("\"runAwayPolice\":", "\"runAwayPoliceOld\":");
  cut("\"{0} kaufen\"", "\"Kaufen\"");
  testing_support::WriteText(dir / "de.json", de);
  testing_support::WriteText(dir / "en.json", testing_support::ReadText(real / "en.json"));
  const engine::Localization table(dir.Path(), "de");
  ASSERT_EQ(table.Language(), "de");
  const TableCheck c = Check(table, english, used);
  ASSERT_EQ(c.missing.size(), 1u) << Lines(c.missing);
  EXPECT_EQ(c.missing[0].rfind("runAwayPolice (used at ", 0), 0u) << c.missing[0];
  EXPECT_EQ(c.unused, std::vector<std::string>{"runAwayPoliceOld"});
  ASSERT_EQ(c.placeholders.size(), 1u);
  EXPECT_EQ(c.placeholders[0].rfind("buyImprovement:", 0), 0u) << c.placeholders[0];
}

}  // namespace
