/*
 * Loads whole content directories through GameAssets::Load and checks what comes back or which
 * ContentError is thrown. The failure tests copy the shipped content to a temporary directory and
 * overwrite one file there, so the other files stay valid. Price limits are checked twice: on
 * UpgradeInfo directly, and through Load, which must refuse an upgrade whose top price passes
 * INT_MAX. The last test covers the hand-over, where AttachTo points a GameData hub at the loaded
 * parts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Utils/ContentReader.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

// Counts are lower bounds so that content can grow; the first upgrade's name is fixed.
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
  // The message is searched for as a substring, so a case may give just the path of the field. In
  // the last case the first upgrade fits, while the second at level 60 costs about 61000000 +
  // 2160000000 = 2221000000, above INT_MAX, hence index 1 in its message.
  const struct {
    const char* file;
    const char* json;
    const char* message;
  } cases[] = {
      {"upgrades.json", R"({"upgrades": [{"name": "a", "startPrice": 1}]})",
       "upgrades.json: upgrades[0].maxUpgradeLevel: missing"},
      {"upgrades.json",
       R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 1, "startPrice": 1}, {"name": "a", "maxUpgradeLevel": 1, "startPrice": 1}]})",
       "upgrades.json: upgrades[1].name: the name \"a\" is used twice"},
      {"customization.json", R"({"breeds": [{"animalName": "Fox", "price": 0, "skins": []}]})",
       "customization.json: breeds[0].skins: a breed needs at least one skin"},
      {"customization.json", R"({"breeds": []})", "customization.json: breeds: at least one breed is needed"},
      {"levels.json",
       R"({"levels": [{"id": "a", "kind": "LevelFly", "description": "d", "reward": 1, "xpReward": 1}]})",
       "levels.json: levels[0].kind: unknown level kind \"LevelFly\""},
      {"home.json", R"({"improvements": [{"name": "a", "type": "Luck", "improveValue": 1, "price": 1}]})",
       "home.json: improvements[0].type: unknown improvement type \"Luck\""},
      {"achievements.json",
       R"({"achievements": [{"id": "k", "kind": "AchievementKilled", "achievementName": "n", "description": "d", "reward": 1, "needAchievementVal": -5}]})",
       "achievements.json: achievements[0].needAchievementVal"},
      {"home.json", "{ not json", "home.json: not valid JSON"},
      // The price shown at level 1000 would be about 6e13 gold.
      {"upgrades.json", R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 1000, "startPrice": 100000000}]})",
       "upgrades.json: upgrades[0].startPrice: a start price of 100000000 with maxUpgradeLevel 1000 makes the top "
       "price"},
      {"upgrades.json",
       R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 5, "startPrice": 1}, {"name": "b", "maxUpgradeLevel": 60, "startPrice": 1000000}]})",
       "upgrades.json: upgrades[1].startPrice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing_support::TempDir dir(false);
    // Copying first keeps the replaced file the sole difference from content that loads.
    fs::copy(THORNQUILL_CONTENT_DIR, dir.Path(), fs::copy_options::recursive);
    testing_support::WriteText(dir / c.file, c.json);
    try {
      (void)Data::GameAssets::Load(dir.Path());
      // Reached when the bad file was accepted; without it such a case would pass silently.
      ADD_FAILURE() << "loaded without an error";
    } catch (const Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Prices are worked out in 64 bits: the largest start price and level the content can
// have give the right price there, and Price() never wraps to a negative number.
TEST(GameAssets, UpgradePricesDoNotOverflow) {
  Data::UpgradeData::UpgradeInfo u;
  u.startPrice = 100;
  // Each price is the start price times level + 1, plus 0.6 times the start price times the level
  // squared, with a tiny excess that rounds up. Level 2 gives 300 + 241 = 541 and level 4 gives
  // 500 + 961 = 1461.
  const int small[] = {100, 261, 541, 941, 1461};  // levels 0 to 4
  for (int level = 0; level < 5; ++level) {
    u.currentUpgradeLevel = level;
    EXPECT_EQ(u.Price(), small[level]) << level;
  }
  u.startPrice = 100000000;
  u.currentUpgradeLevel = 1000;
  const std::int64_t exact = Data::UpgradeData::UpgradeInfo::PriceAt(u.startPrice, u.currentUpgradeLevel);
  // The growth part is about 6e13, and the factor is not exactly 0.6, so the result is held to a
  // window of 10000000 on either side.
  EXPECT_GT(exact, std::int64_t{100000000} * 1001 + std::int64_t{59999990000000});
  EXPECT_LT(exact, std::int64_t{100000000} * 1001 + std::int64_t{60000010000000});
  // PriceAt keeps the 64-bit value, while Price() returns an int and stops at the limit.
  EXPECT_EQ(u.Price(), INT_MAX);
  // A small one: start 1 at level 100 is 101 + ceil(6000.0005).
  EXPECT_EQ(Data::UpgradeData::UpgradeInfo::PriceAt(1, 100), 101 + 6001);
  // Exactly at the wallet's limit still loads; one gold more does not.
  testing_support::TempDir dir(false);
  fs::copy(THORNQUILL_CONTENT_DIR, dir.Path(), fs::copy_options::recursive);
  // Searches for the largest start price whose price at level 1000 still fits an int, which works
  // because the price rises with the start price. Doubling stops at 2048, since 4096 is too much;
  // the halving steps then add 1024, 256, 128, 64, 32, 16, 4 and 1 to reach 3573.
  int start = 1;
  while (Data::UpgradeData::UpgradeInfo::PriceAt(start * 2, 1000) <= INT_MAX) start *= 2;
  for (int step = start / 2; step > 0; step /= 2)
    if (Data::UpgradeData::UpgradeInfo::PriceAt(start + step, 1000) <= INT_MAX) start += step;
  testing_support::WriteText(
      dir / "upgrades.json",
      R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 1000, "startPrice": )" + std::to_string(start) + "}]}");
  EXPECT_NO_THROW((void)Data::GameAssets::Load(dir.Path()));
  // One more, 3574, costs about 601001 * 3574 = 2147977574, above 2147483647.
  testing_support::WriteText(
      dir / "upgrades.json",
      R"({"upgrades": [{"name": "a", "maxUpgradeLevel": 1000, "startPrice": )" + std::to_string(start + 1) + "}]}");
  EXPECT_THROW((void)Data::GameAssets::Load(dir.Path()), Utils::ContentError);
}

// The hub holds addresses of members inside the assets object, so the assets must outlive any use
// of the hub. Comparing addresses rather than values proves that nothing was copied.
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
