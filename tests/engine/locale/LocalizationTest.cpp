#include <gtest/gtest.h>

#include <algorithm>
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
  EXPECT_EQ(l.AvailableLanguages(), (std::vector<std::string>{"de", "en"}));
}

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
  EXPECT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(changes, 1) << "same language: no change";
}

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
  const Case cases[] = {
      {"pt", "cannot be opened"},
      {"xx", "not valid JSON"},
      {"yy", "says it is \"zz\""},
      {"../en", "not a language code"},
      {"en/../de", "not a language code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    engine::LogCapture log;
    EXPECT_FALSE(l.SetLanguage(c.code));
    EXPECT_TRUE(log.Contains(c.logged));
    EXPECT_EQ(l.Language(), "en");
    EXPECT_EQ(l.Text("startRace"), "Go!");
  }
  engine::LogCapture log;
  EXPECT_TRUE(l.SetLanguage("fr"));
  EXPECT_TRUE(log.Contains("text of \"killed\" is not a string"));
  EXPECT_EQ(l.Text("startRace"), "Partez !");
  EXPECT_EQ(l.Text("killed"), "Killed");
}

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

  obj.SetActive(false);
  l.SetLanguage("en");
  EXPECT_EQ(text, "Los!") << "a hidden label is not touched";
  obj.SetActive(true);
  EXPECT_EQ(text, "Go!") << "and catches up when shown";
  b.SetKey("killed");
  EXPECT_EQ(text, "Killed");
  engine::DestroyImmediate(obj);
  l.SetLanguage("de");  // the destroyed binding is no longer called
  EXPECT_EQ(text, "Killed");
}

TEST(Locale, WithoutTablesKeysReadAsThemselves) {
  Runtime rt;
  auto& l = Localization::Get();
  EXPECT_EQ(l.Text("startRace"), "startRace");
  EXPECT_EQ(l.Font(), "");
  EXPECT_TRUE(l.AvailableLanguages().empty());
}

TEST(Locale, TheGamesEnglishTableLoadsCleanly) {
  Runtime rt;
  engine::LogCapture log;
  auto& l = rt.AddService<Localization>(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale");
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  EXPECT_EQ(l.Language(), "en");
  EXPECT_TRUE(l.HasText("startRace"));
  EXPECT_FALSE(l.Font().empty());
}

}  // namespace

namespace {

TEST_F(LocaleFixture, TextsListsWhatTheUiMayShowAndTheRevisionFollowsTableChanges) {
  Runtime rt;
  auto& l = rt.AddService<Localization>(dir.Path());
  const std::uint64_t first = l.Revision();
  auto texts = l.Texts();
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Energy restored!", "Go!", "Killed"}));

  ASSERT_TRUE(l.SetLanguage("de"));
  EXPECT_GT(l.Revision(), first);
  texts = l.Texts();
  for (const char* t : {"Los!", "Erlegt", "Energy restored!"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " (the fallback's texts count too)";
  const std::uint64_t second = l.Revision();
  EXPECT_TRUE(l.SetLanguage("de"));
  EXPECT_EQ(l.Revision(), second) << "the same language again changes nothing";
  l.SetFolder(dir.Path());
  EXPECT_GT(l.Revision(), second);
}

}  // namespace
