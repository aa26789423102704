#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Utils/ContentReader.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

TEST(GameAssets, TheShippedContentLoads) {
  auto assets = Data::GameAssets::Load(THORNQUILL_CONTENT_DIR);
  EXPECT_GE(assets->upgradeData.Count(), 6);
  EXPECT_EQ(assets->upgradeData[0].Name(), "lifeUpgradeName");
  EXPECT_GE(assets->customizationData.animal.size(), 2u);
  for (const auto& b : assets->customizationData.animal) EXPECT_FALSE(b.skins.empty()) << b.animalName;
  EXPECT_GT(assets->levelData.Count(), 0);
  EXPECT_FALSE(assets->homeData.improvements.empty());
  EXPECT_FALSE(assets->achievementData.achievements.empty());
}

// Copies the shipped content, replaces one file, and expects a message naming file and field.
TEST(GameAssets, BadContentIsReportedWithFileAndField) {
  const struct {
    const char* file;
    const char* json;
    const char* message;
  } cases[] = {
      {"upgrades.json", R"({"upgrades": [{"name": "a", "startPrice": 1}]})", "upgrades.json: upgrades[0].maxUpgradeLevel: missing"},
      {"upgrades.json", R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 1, "startPrice": 1}, {"name": "a", "maxUpgradeLevel": 1, "startPrice": 1}]})",
       "upgrades.json: upgrades[1].name: the name \"a\" is used twice"},
      {"customization.json", R"({"breeds": [{"animalName": "Fox", "price": 0, "skins": []}]})",
       "customization.json: breeds[0].skins: a breed needs at least one skin"},
      {"customization.json", R"({"breeds": []})", "customization.json: breeds: at least one breed is needed"},
      {"levels.json", R"({"levels": [{"id": "a", "kind": "LevelFly", "description": "d", "reward": 1, "xpReward": 1}]})",
       "levels.json: levels[0].kind: unknown level kind \"LevelFly\""},
      {"home.json", R"({"improvements": [{"name": "a", "type": "Luck", "improveValue": 1, "price": 1}]})",
       "home.json: improvements[0].type: unknown improvement type \"Luck\""},
      {"achievements.json",
       R"({"achievements": [{"id": "k", "kind": "AchievementKilled", "achievementName": "n", "description": "d", "reward": 1, "needAchievementVal": -5}]})",
       "achievements.json: achievements[0].needAchievementVal"},
      {"home.json", "{ not json", "home.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing_support::TempDir dir(false);
    fs::copy(THORNQUILL_CONTENT_DIR, dir.Path(), fs::copy_options::recursive);
    testing_support::WriteText(dir / c.file, c.json);
    try {
      (void)Data::GameAssets::Load(dir.Path());
      ADD_FAILURE() << "loaded without an error";
    } catch (const Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(GameAssets, AttachPointsTheHubAtEveryAsset) {
  auto assets = Data::GameAssets::Load(THORNQUILL_CONTENT_DIR);
  Data::GameData hub;
  assets->AttachTo(hub);
  EXPECT_EQ(hub.upgradeData, &assets->upgradeData);
  EXPECT_EQ(hub.customizationData, &assets->customizationData);
  EXPECT_EQ(hub.moneyData, &assets->moneyData);
  EXPECT_EQ(hub.levelData, &assets->levelData);
  EXPECT_EQ(hub.skillData, &assets->skillData);
  EXPECT_EQ(hub.homeData, &assets->homeData);
  EXPECT_EQ(hub.achievementData, &assets->achievementData);
}

}  // namespace
