// content/levels.json: the shipped missions in their saved order, and a bad entry named by
// the file, the mission and the field.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

namespace lv = Thornquill::Data::Levels;

// Loads the real content file, so reordering it or changing a mission's kind shows up here. The
// kind string and the C++ class behind each entry have to agree, because later code casts to that
// class.
TEST(LevelData, TheShippedMissionsKeepTheirSavedPlacesAndLoadAsTheirKinds) {
  const auto data = lv::LevelData::FromFile(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "levels.json");
  // The first thirteen are in players' save files by position.
  const char* saved[] = {"tutorial", "killRats",      "collectApples", "collectCoins",    "reachPond",
                         "raceDog",  "destroyGarden", "scores",        "collectEggsTime", "raceCatTime",
                         "kickBall", "collectFood",   "scoresTime"};
  // A fatal check, since index 27 is read below and needs at least 28 entries. More missions may
  // be appended without touching this test.
  ASSERT_GE(data.Count(), 28);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(data[i].assetName, saved[i]) << i;
  EXPECT_EQ(data[27].assetName, "nightWalk");
  for (const auto& l : data.levels) {
    SCOPED_TRACE(l->assetName);
    EXPECT_FALSE(l->description.empty());
    if (l->kind == "LevelKill") {
      EXPECT_NE(dynamic_cast<const lv::LevelKill*>(l.get()), nullptr);
    }
    if (l->kind == "LevelCollectItemsTime") {
      EXPECT_NE(dynamic_cast<const lv::LevelCollectItemsTime*>(l.get()), nullptr);
    }
    if (l->kind == "LevelRaceTime") {
      EXPECT_NE(dynamic_cast<const lv::LevelRaceTime*>(l.get()), nullptr);
    }
    if (l->kind == "LevelTutorial") {
      // The tutorial is expected to answer false here.
      EXPECT_FALSE(l->RefreshGameInfo());
    }
    // A mission with pieces names its own template.
    if (!l->levelTemplates.empty()) {
      // The list is either empty or holds exactly one name, equal to the mission's own id.
      EXPECT_EQ(l->levelTemplates, std::vector<std::string>{l->assetName});
    }
  }
  // A reference cast throws std::bad_cast when the mission at that position is of another kind, so
  // these lines check the kind as well as the values. The indexes 18, 13 and 15 tie them to the
  // order in the file.
  const auto& toys = dynamic_cast<const lv::LevelCollectItemsMultipleKeys&>(data[18]);
  EXPECT_EQ(toys.itemName, (std::vector<std::string>{"ball", "sock", "slipper"}));
  const auto& squirrels = dynamic_cast<const lv::LevelKill&>(data[13]);
  EXPECT_TRUE(squirrels.needToKillSpecialName);
  EXPECT_EQ(squirrels.specialName, "Squirrel");
  EXPECT_FALSE(dynamic_cast<const lv::LevelKill&>(data[15]).needToKillSpecialName) << "huntAny counts any animal";
}

// Each case plants one bad or absent field in a mission with the id k and expects the error to
// lead straight to it.
TEST(LevelData, ABadMissionIsNamedWithItsFieldInOneLine) {
  // The entry is an unfinished JSON object that ends in a comma, ready for the shared fields;
  // field is the name the error must give.
  struct Case {
    const char* entry;
    const char* field;
  };
  // These shared fields are the same in each case, so the fault in the entry is what the loader
  // should report.
  const std::string base = R"("sceneName": "game", "description": "questKillRats", "reward": 1, "xpReward": 1)";
  for (Case c : {
           Case{R"({"id": "k", "kind": "LevelKill", "specialNameLocalizationName": "x", )", "needKills"},
           Case{R"({"id": "k", "kind": "LevelKill", "needKills": -1, "specialNameLocalizationName": "x", )",
                "needKills"},
           Case{R"({"id": "k", "kind": "LevelKill", "needKills": 2, "needToKillSpecialName": true,
                    "specialNameLocalizationName": "x", )",
                "specialName"},
           Case{R"({"id": "k", "kind": "LevelCollectItemsTime", "itemName": "egg", "needItems": 3,
                    "itemLocalizationName": "x", "loseMessage": "y", )",
                "time"},
           Case{R"({"id": "k", "kind": "LevelCollectItemsMultipleKeys", "itemName": [], "needItems": 3,
                    "itemLocalizationName": "x", )",
                "itemName"},
           Case{R"({"id": "k", "kind": "LevelReachPoint", "shortDescriptionLocalizationKey": "", )",
                "shortDescriptionLocalizationKey"},
           Case{R"({"id": "k", "kind": "LevelFly", )", "kind"},
       }) {
    SCOPED_TRACE(c.field);
    testing_support::TempDir dir;
    const auto file = dir / "levels.json";
    // The pieces join to one object: the array opens, the entry and the shared fields follow, then
    // the closing brace ends the mission and the bracket and brace end the file.
    testing_support::WriteText(file, std::string(R"({"levels": [)") + c.entry + base + "}]}");
    try {
      lv::LevelData::FromFile(file);
      // Reached when loading did not throw. An exception of another type passes the catch below
      // and fails the test too.
      ADD_FAILURE() << "loaded";
    } catch (const Thornquill::Utils::ContentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("levels.json"), std::string::npos) << what;
      EXPECT_NE(what.find("mission \"k\""), std::string::npos) << what;
      // The mission is the first in the list, so the first case must name levels[0].needKills.
      EXPECT_NE(what.find(std::string("levels[0].") + c.field), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

}  // namespace
