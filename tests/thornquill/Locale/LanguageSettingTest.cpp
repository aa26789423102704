// The player's language: kept in the prefs under "language" (empty: follow the
// environment), applied when the game boots, and what the home shop then shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/locale/Localization.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Menu/Settings/StoredSettings.h"

namespace fs = std::filesystem;
using namespace Thornquill::Menu::Settings;

namespace {

// Sets the locale variables for one test and puts the old ones back afterwards.
class Environment {
 public:
  // LANGUAGE, LC_ALL and LC_MESSAGES conventionally outrank LANG, so all four are cleared before
  // LANG is set. Otherwise the machine running the tests could decide the language.
  explicit Environment(const char* lang) {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      // The value is copied into a string before unsetenv, because the pointer from getenv may not
      // outlive a change to the environment. An empty optional marks a variable that was not set,
      // which differs from one set to an empty text.
      const char* old = std::getenv(v);
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
      unsetenv(v);
    }
    setenv("LANG", lang, 1);
  }
  // A variable that was unset before is unset again, not left empty. This also removes the LANG
  // set by the constructor.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The folder is a member, so it exists before the constructor's body runs and the reload happens
// with the test's own folder in place. Tests declare this before the Runtime, which is therefore
// destroyed first.
struct Prefs {
  testing_support::TempDir data;  // the data folder of the test
  Prefs() { engine::PrefsStore::Reload(); }
  ~Prefs() { engine::PrefsStore::Reload(); }
};

const fs::path kTables = fs::path(THORNQUILL_CONTENT_DIR) / "locale";

// Goes through three steps on one runtime: a valid choice, a refused one and a return to the
// environment. Each step checks both the language in use and the stored value, since the two could
// drift apart.
TEST(LanguageSetting, AChoiceIsStoredAndAnUnknownOneChangesNothing) {
  // An English environment, so German below can come only from the choice.
  Environment env("en_GB.UTF-8");
  Prefs prefs;
  engine::Runtime rt;
  auto& locale = rt.AddService<engine::Localization>(kTables);
  ASSERT_TRUE(StoreLanguage("de"));
  EXPECT_EQ(locale.Language(), "de");
  EXPECT_EQ(engine::PrefsStore::GetString(kLanguageKey), "de");

  std::string error;
  EXPECT_FALSE(StoreLanguage("fr", &error));
  // The whole message is compared, including the list of languages, so this text has to follow a
  // change in either.
  EXPECT_EQ(error, "Unknown language 'fr'; available: de, en");
  EXPECT_EQ(locale.Language(), "de");
  EXPECT_EQ(engine::PrefsStore::GetString(kLanguageKey), "de") << "the refused code is not stored";

  ASSERT_TRUE(StoreLanguage(""));
  EXPECT_EQ(locale.Language(), "en") << "follows the environment again";
  // Following the environment is stored as an empty value; the key is not removed.
  EXPECT_TRUE(engine::PrefsStore::HasKey(kLanguageKey));
  EXPECT_EQ(StoredLanguage(), "");
}

// Each case gets a fresh environment, prefs and runtime, so nothing carries over. With LANG
// de_AT.UTF-8 and "xx" stored, for example, the language shown is German, a warning is logged and
// "xx" stays in the prefs.
TEST(LanguageSetting, TheStoredChoiceOrElseTheEnvironmentHoldsFromTheStart) {
  struct Case {
    const char* lang;                   // LANG of the environment
    // No value means the key was never written, while an empty string is a stored wish to follow
    // the environment. Both show the environment's language without a warning.
    std::optional<std::string> stored;  // the prefs' "language"
    const char* shown;
    bool warned;
  };
  // In the last case the environment leads to English, so German would mean that the stored code
  // had been followed as a path.
  const Case cases[] = {
      {"de_DE.UTF-8", std::nullopt, "de", false},
      {"C", std::nullopt, "en", false},
      {"de_DE.UTF-8", "", "de", false},
      {"de_DE.UTF-8", "en", "en", false},
      {"en_US.UTF-8", "de", "de", false},
      {"de_AT.UTF-8", "xx", "de", true},  // a table no longer there: the environment's
      {"C", "../de", "en", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " / " + c.stored.value_or("(none)"));
    Environment env(c.lang);
    Prefs prefs;
    // Written straight to the prefs, because StoreLanguage refuses unknown codes and could not set
    // up the cases with an unusable one.
    if (c.stored) engine::PrefsStore::SetString(kLanguageKey, *c.stored);
    engine::Runtime rt;
    auto& locale = rt.AddService<engine::Localization>(kTables);
    // The capture has to exist before the settings are applied, or the warning would be missed.
    engine::LogCapture log;
    ApplyStoredSettings();
    EXPECT_EQ(locale.Language(), c.shown);
    // Checked in both directions: a usable or empty choice must not log the warning either.
    EXPECT_EQ(log.Contains("cannot be used"), c.warned);
    if (c.stored) {
      EXPECT_EQ(StoredLanguage(), *c.stored) << "the stored choice is kept as it was";
    }
  }
}

// The game as it boots: a player who chose German is offered the home's plots in German.
TEST(LanguageSetting, ThePlayersGermanReachesTheHomeShop) {
  Environment env("en_US.UTF-8");
  Prefs prefs;
  // Stored before the boot scene loads, as that is when the choice is applied. The environment is
  // English, so it cannot supply the German.
  engine::PrefsStore::SetString(kLanguageKey, "de");
  engine::Runtime rt;
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  EXPECT_EQ(engine::Localization::Get().Language(), "de");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  auto& animal = rt.Scenes().Active()->Find("Player/Models")->Node().Child(0)->Owner();
  auto* door = rt.Scenes().Active()->Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  // Standing the animal at the door is what starts the loading of the home, which gets up to 120
  // frames to appear.
  animal.Node().SetPosition(door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(rt.StepUntil([&] { return rt.Scenes().Get("home") != nullptr; }, 120)) << "the door loads the home";
  rt.StepFrames(5);
  engine::Scene* home = rt.Scenes().Get("home");
  // Ten gold is too little for the bed, so the purchase below ends in the refusal message and not
  // in a sale.
  Thornquill::Data::GameData::Instance()->moneyData->SetMoney(10);
  auto* plot = home->Find("HomeYard/Plot_improvementBed");
  ASSERT_NE(plot, nullptr);
  animal.Node().SetPosition(plot->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  rt.StepFrames(10);
  // A missing object or text gives a placeholder with its path, so the comparison fails with a
  // readable message instead of dereferencing null.
  auto text = [&](const char* path) {
    auto* o = home->Find(path);
    auto* t = o ? o->FindComponent<engine::ui::Text>() : nullptr;
    return t ? t->GetText() : std::string("(no ") + path + ")";
  };
  EXPECT_EQ(text("HomeCanvas/Offer/Name"), "Weiches Bett kaufen");
  EXPECT_EQ(text("HomeCanvas/Offer/Stats"), "Gesundheit +5");
  EXPECT_EQ(text("HomeCanvas/Offer/Buy/Label"), "Kaufen");
  EXPECT_EQ(text("HomeCanvas/HomeTutor/Close/Label"), "OK");
  auto* buy = home->Find("HomeCanvas/Offer/Buy");
  ASSERT_TRUE(buy && buy->ActiveInHierarchy());
  // The click itself is accepted although the gold is short; the refusal shows up in the message
  // afterwards.
  ASSERT_TRUE(buy->FindComponent<engine::ui::Button>()->Click());
  rt.StepFrames(1);
  // The plot's name stands inside the sentence, so both the sentence and the name in it have to be
  // German.
  EXPECT_EQ(text("HomeCanvas/HomeMessage"), "Zu wenig Gold für „Weiches Bett“");
}

}  // namespace

namespace {

// The game's own screens and HUD labels come from the tables too: booted in German, the
// town's interface speaks German, and in English, English.
TEST(LanguageSetting, TheGameScreensAndHudSpeakTheChosenLanguage) {
  struct Case {
    const char* language;
    std::vector<std::pair<const char*, const char*>> texts;
  };
  // Both languages are booted against the same English environment. The German row shows that the
  // stored choice wins, and the English row that the labels change with it. Texts are compared
  // exactly, including case, as in "food".
  const Case cases[] = {
      {"de",
       {{"GameCanvas/Pause/Heading", "Pause"},
        {"GameCanvas/Pause/Continue/Label", "Weiter"},
        {"GameCanvas/Pause/Menu/Label", "Hauptmenü"},
        {"GameCanvas/GameOver/Heading", "Du bist ohnmächtig geworden"},
        {"GameCanvas/Win/Heading", "Auftrag erfüllt"},
        {"GameCanvas/Hud/GoldLabel", "Gold"},
        {"GameCanvas/Hud/FoodLabel", "Futter"},
        {"GameCanvas/Hud/UpgradesButton/Label", "Verbesserungen"}}},
      {"en",
       {{"GameCanvas/Pause/Continue/Label", "Continue"},
        {"GameCanvas/GameOver/Heading", "You fainted"},
        {"GameCanvas/Hud/FoodLabel", "food"}}},
  };
  for (const Case& c : cases) {
    Environment env("en_US.UTF-8");
    Prefs prefs;
    engine::PrefsStore::SetString(kLanguageKey, c.language);
    // A new runtime for each language, because the language is applied at boot and the scenes are
    // then built afresh.
    engine::Runtime rt;
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(2);
    for (const auto& [path, want] : c.texts) {
      auto* o = rt.Scenes().Active()->Find(path);
      auto* t = o ? o->FindComponent<engine::ui::Text>() : nullptr;
      // Ends the whole test at a missing label, since the next line dereferences it; a wrong text
      // merely fails and the loop goes on.
      ASSERT_NE(t, nullptr) << c.language << ": " << path;
      EXPECT_EQ(t->GetText(), want) << c.language << ": " << path;
    }
  }
}

}  // namespace
