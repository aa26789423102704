/*
 * Exercises text lookup, language switching, language choice and placeholder filling, using small
 * tables written to a temporary folder as well as the tables the game ships. Tests on the fixture
 * start from an English and a German table, and any extra or replacement table is written before
 * the service is added, because adding it loads the English table from the folder. From there a
 * lookup goes to the current language, then to English, and finally gives back the key itself. A
 * language change raises an event, moves the revision on and refreshes bound labels. Log captures
 * are opened before or after loading, depending on whether load messages are meant to count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "tests/support/TempDir.h"

using engine::Localization;
using engine::LocalizedBinding;
using engine::Runtime;
using testing_support::TempDir;
using testing_support::WriteText;

namespace {

// The German table leaves out energyFill and fontMaterial on purpose, so that tests can watch both
// fall back to English. The folder belongs to the fixture and so outlives the Runtime that a test
// creates locally.
struct LocaleFixture : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    WriteText(dir / "en.json", R"({"language": "en", "name": "English", "font": "Sans", "fontMaterial": "Sans Outline",
      "texts": {"startRace": "Go!", "killed": "Killed", "energyFill": "Energy restored!"}})");
    WriteText(dir / "de.json", R"({"language": "de", "name": "Deutsch", "font": "Serif",
      "texts": {"startRace": "Los!", "killed": "Erlegt"}})");
  }
};

TEST_F(LocaleFixture, TextsAndFontOfTheCurrentLanguage) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  EXPECT_EQ(l.Language(), "en");
  EXPECT_EQ(l.LanguageName(), "English");
  EXPECT_EQ(l.Text("startRace"), "Go!");
  EXPECT_EQ(l.Font(), "Sans");
  EXPECT_EQ(l.FontMaterial(), "Sans Outline");
  // Sorted by code: "de" comes first although en.json was written before it.
  EXPECT_EQ(l.AvailableLanguages(), (std::vector<std::string>{"de", "en"}));
}

// The capture starts after loading, so it counts messages from the lookups alone. Two Text calls
// and one HasText call must leave a single line. Since Text never signals a missing key by its
// result, HasText is the way to tell. An empty key reads as an empty string.
TEST_F(LocaleFixture, MissingKeyReadsAsItselfAndIsLoggedOnce) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  engine::LogCapture log;
  EXPECT_EQ(l.Text("runAwayPolice"), "runAwayPolice");
  EXPECT_EQ(l.Text("runAwayPolice"), "runAwayPolice");
  EXPECT_FALSE(l.HasText("runAwayPolice"));
  EXPECT_EQ(log.Count("runAwayPolice"), 1);
  EXPECT_EQ(l.Text(""), "");
}

// The event is raised inside SetLanguage, since the counter is already 1 when the call returns.
// Falling back works per key: startRace comes from German while energyFill, looked up twice, comes
// from English and is logged once.
TEST_F(LocaleFixture, SwitchingLanguageRaisesTheEventAndFallsBackToEnglishPerKey) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  int changes = 0;
  l.LanguageChanged.Subscribe([&] { ++changes; });
  ASSERT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(l.Text("startRace"), "Los!");
  EXPECT_EQ(l.Font(), "Serif");
  EXPECT_EQ(l.FontMaterial(), "Sans Outline") << "a table without its own material uses the English one";
  engine::LogCapture log;
  EXPECT_EQ(l.Text("energyFill"), "Energy restored!");
  EXPECT_EQ(l.Text("energyFill"), "Energy restored!");
  EXPECT_EQ(log.Count("energyFill"), 1);
  // Setting the language that is already current succeeds, but must not raise the event again.
  EXPECT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(changes, 1) << "same language: no change";
}

// Three broken tables: xx is cut off in the middle of its JSON, yy names a language other than its
// file name, and fr has no language entry and a number where a text belongs. The first two are
// refused whole, while fr loads without the bad entry.
TEST_F(LocaleFixture, BadLanguagesAreRefusedAndTheCurrentOneKept) {
  WriteText(dir / "xx.json", "{ \"texts\": { ");
  WriteText(dir / "yy.json", R"({"language": "zz", "texts": {}})");
  WriteText(dir / "fr.json", R"({"texts": {"startRace": "Partez !", "killed": 3}})");
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  struct Case {
    const char* code;
    const char* logged;
  };
  // The codes with slashes must be turned down by their form, before a path is built from them:
  // "en/../de" would otherwise lead to the de.json that does exist in the folder.
  const Case cases[] = {
      {"pt", "cannot be opened"},          {"xx", "not valid JSON"},
      {"yy", "says it is \"zz\""},         {"../en", "not a language code"},
      {"en/../de", "not a language code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A new capture per case, so a message logged for an earlier code cannot satisfy the check for
    // this one.
    engine::LogCapture log;
    EXPECT_FALSE(l.SetLanguage(c.code));
    EXPECT_TRUE(log.Contains(c.logged));
    EXPECT_EQ(l.Language(), "en");
    EXPECT_EQ(l.Text("startRace"), "Go!");
  }
  // A missing language entry is accepted. The number under "killed" is logged and dropped, so that
  // key falls back to the English "Killed" while startRace is French.
  engine::LogCapture log;
  EXPECT_TRUE(l.SetLanguage("fr"));
  EXPECT_TRUE(log.Contains("text of \"killed\" is not a string"));
  EXPECT_EQ(l.Text("startRace"), "Partez !");
  EXPECT_EQ(l.Text("killed"), "Killed");
}

// Bind calls the callback at once, so the label has its text before any language change. The
// callback also gets the service, which lets a label take the font from the same table as its
// text.
TEST_F(LocaleFixture, BindingsRefreshWhenTheLanguageChanges) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  auto& obj = rt.CreateObject("label");
  std::string text, font;
  auto& b = obj.AddComponent<LocalizedBinding>();
  b.Bind("startRace", [&](const std::string& t, const Localization& loc) {
    text = t;
    font = loc.Font();
  });
  EXPECT_EQ(text, "Go!");
  EXPECT_EQ(font, "Sans");
  l.SetLanguage("de");
  EXPECT_EQ(text, "Los!");
  EXPECT_EQ(font, "Serif");

  // While the object is inactive the switch to English passes it by, so text stays "Los!".
  // Activating it must refresh the label without another language change.
  obj.SetActive(false);
  l.SetLanguage("en");
  EXPECT_EQ(text, "Los!") << "a hidden label is not touched";
  obj.SetActive(true);
  EXPECT_EQ(text, "Go!") << "and catches up when shown";
  b.SetKey("killed");
  EXPECT_EQ(text, "Killed");
  // If the destroyed binding were still subscribed, the switch to German would turn text from
  // "Killed" into "Erlegt".
  engine::DestroyImmediate(obj);
  l.SetLanguage("de");  // the destroyed binding is no longer called
  EXPECT_EQ(text, "Killed");
}

// No folder is added here, so Get() has to return a usable service whose lookups fall through to
// the key and whose font is empty.
TEST(Locale, WithoutTablesKeysReadAsThemselves) {
  Runtime rt;
  auto& l = Localization::Get();
  EXPECT_EQ(l.Text("startRace"), "startRace");
  EXPECT_EQ(l.Font(), "");
  EXPECT_TRUE(l.AvailableLanguages().empty());
}

TEST(Locale, TheGamesEnglishTableLoadsCleanly) {
  Runtime rt;
  // Opened before the service is added, unlike in most tests here, because the messages of
  // interest are the ones logged while the table loads.
  engine::LogCapture log;
  auto& l = rt.AddService<Localization>(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale");
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  EXPECT_EQ(l.Language(), "en");
  EXPECT_TRUE(l.HasText("runAwayPolice"));
  EXPECT_FALSE(l.Font().empty());
}

}  // namespace

namespace {

TEST_F(LocaleFixture, TextsListsWhatTheUiMayShowAndTheRevisionFollowsTableChanges) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  const std::uint64_t first = l.Revision();
  auto texts = l.Texts();
  // The test makes no claim about order or repeats in Texts(), so both are removed before
  // comparing.
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Energy restored!", "Go!", "Killed"}));

  ASSERT_TRUE(l.SetLanguage("de"));
  EXPECT_GT(l.Revision(), first);
  texts = l.Texts();
  for (const char* t : {"Los!", "Erlegt", "Energy restored!"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " (the fallback's texts count too)";
  // Asking for the same language leaves the revision alone, but SetFolder raises it even for the
  // same folder. A caller that caches by revision will therefore refresh after a reload.
  const std::uint64_t second = l.Revision();
  EXPECT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(l.Revision(), second) << "the same language again changes nothing";
  l.SetFolder(dir.Path());
  EXPECT_GT(l.Revision(), second);
}

}  // namespace

// --- choosing the language ---------------------------------------------------------------

namespace {

using Env = std::map<std::string, std::string>;

// Stands in for getenv: null means the variable is not set, while an empty value comes back as "".
// The lambda holds env by reference and returns a pointer into its strings, so env must outlive
// the reader and stay unchanged while the result is in use.
Localization::EnvironmentReader Reader(const Env& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and the first non-empty one decides even if
// its language is unavailable: LANGUAGE=fr with LANG=de_DE.UTF-8 gives "en", not "de". LANGUAGE
// may be a list, so in "fr:de_DE:en" fr is skipped and de_DE gives "de". A full match such as
// pt_BR is accepted, but pt_PT does not settle for pt_BR.
TEST(LocaleEnvironment, TheFirstSetVariableDecidesByItsLanguage) {
  const std::vector<std::string> available{"de", "en", "pt_BR"};
  struct Case {
    Env env;
    const char* language;
  };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "de"}}, "de"},
      {{{"LANG", "de_AT@euro"}}, "de"},
      {{{"LANG", "DE_de.utf8"}}, "de"},
      {{{"LANG", "C"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LANG", ""}}, "en"},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
      {{{"LANG", "pt_PT.UTF-8"}}, "en"},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "de"},
      {{{"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
      {{{"LC_ALL", "de_CH.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANGUAGE", "de"}, {"LC_ALL", "en_US.UTF-8"}}, "de"},
      {{{"LANGUAGE", "fr:de_DE:en"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LANGUAGE", "fr"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LANG", "de_DE.UTF-8"}}, "de"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& [k, v] : c.env) trace += k + "=" + v + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(Localization::LanguageFromEnvironment(available, Reader(c.env)), c.language);
  }
}

TEST_F(LocaleFixture, AnExplicitChoiceWinsAndAnEmptyOneFollowsTheEnvironment) {
  // The process environment, as the game reads it; restored afterwards.
  struct Saved {
    std::string name;
    // Empty means the variable was not set at all, which must be restored with unsetenv; a
    // variable set to "" holds an empty string instead.
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* old = std::getenv(v);
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment is changed below.
    saved.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    unsetenv(v);
  }
  setenv("LANG", "de_DE.UTF-8", 1);

  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  EXPECT_EQ(l.Language(), "en") << "the table folder alone chooses nothing";
  // Choice() gives back what was asked for and Language() what came of it: after choosing "" they
  // are "" and "de".
  ASSERT_TRUE(l.ChooseLanguage(""));
  EXPECT_EQ(l.Language(), "de");
  EXPECT_EQ(l.Choice(), "");
  EXPECT_EQ(l.Text("startRace"), "Los!");
  EXPECT_EQ(l.Text("energyFill"), "Energy restored!") << "a key the German table lacks reads in English";

  ASSERT_TRUE(l.ChooseLanguage("en"));
  EXPECT_EQ(l.Language(), "en");
  EXPECT_EQ(l.Choice(), "en");
  EXPECT_EQ(l.Text("startRace"), "Go!");
  ASSERT_TRUE(l.ChooseLanguage(""));
  EXPECT_EQ(l.Language(), "de") << "back to the environment's language";

  // The environment is read again on each empty choice, so changing LANG to C takes effect with
  // the next call and leads to English.
  setenv("LANG", "C", 1);
  ASSERT_TRUE(l.ChooseLanguage(""));
  EXPECT_EQ(l.Language(), "en");

  for (const auto& s : saved) {
    if (s.value)
      setenv(s.name.c_str(), s.value->c_str(), 1);
    else
      unsetenv(s.name.c_str());
  }
}

// An explicit code must match an available one exactly: "DE" is refused here, although
// LANG=DE_de.utf8 is understood when the environment is read. A refusal leaves language and choice
// as they were and raises no event.
TEST_F(LocaleFixture, AnUnknownLanguageIsRefusedWithTheAvailableOnes) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  ASSERT_TRUE(l.ChooseLanguage("de"));
  int changes = 0;
  l.LanguageChanged.Subscribe([&] { ++changes; });
  for (const char* code : {"fr", "../en", "DE"}) {
    SCOPED_TRACE(code);
    std::string error;
    EXPECT_FALSE(l.ChooseLanguage(code, &error));
    EXPECT_EQ(error, std::string("Unknown language '") + code + "'; available: de, en");
    EXPECT_EQ(l.Language(), "de");
    EXPECT_EQ(l.Choice(), "de");
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Localization::AvailableLanguagesIn(dir.Path()), (std::vector<std::string>{"de", "en"}));

  // Built without a runtime or folder, so there is nothing to list and the message ends in "none".
  Localization none;
  std::string error;
  EXPECT_FALSE(none.ChooseLanguage("de", &error));
  EXPECT_EQ(error, "Unknown language 'de'; available: none");
}

// Placeholders() gives the numbers sorted and without repeats, so "{1}: {0}/{1}" yields 0 and 1. A
// number without an argument stays in the text, as {2} does with one argument. Inserted text is
// not scanned again: "{0}{0}" with "{1}" and "b" gives "{1}{1}", not "bb".
TEST(LocaleFormat, PlaceholdersAreFilledInTheTranslationsOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* out;
    std::vector<int> placeholders;
  };
  const Case cases[] = {
      {"Buy {0}", {"Soft Bed"}, "Buy Soft Bed", {0}},
      {"{0} kaufen", {"Weiches Bett"}, "Weiches Bett kaufen", {0}},
      {"{1}: {0}/{1}", {"3", "20"}, "20: 3/20", {0, 1}},
      {"{0} and {2}", {"a"}, "a and {2}", {0, 2}},
      {"no place {x} {} {", {"a"}, "no place {x} {} {", {}},
      {"{0}{0}", {"{1}", "b"}, "{1}{1}", {0}},
      {"Zu wenig Gold für „{0}“", {"Kaustumpf"}, "Zu wenig Gold für „Kaustumpf“", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Localization::FillPlaceholders(c.text, c.args), c.out);
    EXPECT_EQ(Localization::Placeholders(c.text), c.placeholders);
  }
}

TEST_F(LocaleFixture, FormatLooksTheKeyUpFirst) {
  // Replaces the fixture's tables, which has to happen before the service is added and loads them.
  WriteText(dir / "en.json", R"({"texts": {"buy": "Buy {0}"}})");
  WriteText(dir / "de.json", R"({"texts": {"buy": "{0} kaufen"}})");
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  EXPECT_EQ(l.Format("buy", {"Bed"}), "Buy Bed");
  ASSERT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(l.Format("buy", {"Bett"}), "Bett kaufen");
}

TEST(Locale, TheGamesTablesAreEnglishAndGerman) {
  const auto folder = std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale";
  // Checks that these two codes are present rather than comparing the whole list, so adding
  // another language does not break the test.
  const auto codes = Localization::AvailableLanguagesIn(folder);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "de"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "en"), codes.end());
  Runtime rt;
  engine::LogCapture log;
  // The second argument selects the starting language, so the capture covers loading in German
  // too.
  auto& l = rt.AddService<Localization>(folder, "de");
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  EXPECT_EQ(l.Language(), "de");
  EXPECT_EQ(l.LanguageName(), "Deutsch");
  // The argument is itself a looked-up text: improvementBed gives "Weiches Bett", which then fills
  // the placeholder of buyImprovement. Rewording either entry in the game's German table means
  // changing this line.
  EXPECT_EQ(l.Format("buyImprovement", {l.Text("improvementBed")}), "Weiches Bett kaufen");
}

}  // namespace
