/*
 * Loads the data assets into one heap object and then hands their addresses to the hub. Load has
 * to come first, and the returned object must stay alive while the hub is in use, because AttachTo
 * stores raw pointers to its members.
 */
#include "thornquill/Data/GameAssets.h"

#include "thornquill/Data/GameData.h"

namespace Thornquill::Data {

std::unique_ptr<GameAssets> GameAssets::Load(const std::filesystem::path& contentDir) {
  auto assets = std::make_unique<GameAssets>();
  assets->upgradeData = Data::UpgradeData::FromFile(contentDir / kUpgradesFile);
  assets->customizationData = Data::CustomizationData::FromFile(contentDir / kCustomizationFile);
  assets->levelData = Levels::LevelData::FromFile(contentDir / kLevelsFile);
  assets->homeData = Home::HomeData::FromFile(contentDir / kHomeFile);
  assets->achievementData = Achievement::AchievementData::FromFile(contentDir / kAchievementsFile);
  // Money and skill data have no content file here, so they keep their constructed state and just
  // receive a name.
  assets->moneyData.assetName = "MoneyData";
  assets->skillData.assetName = "SkillData";
  return assets;
}

void GameAssets::AttachTo(GameData& hub) {
  hub.upgradeData = &upgradeData;
  hub.customizationData = &customizationData;
  hub.moneyData = &moneyData;
  hub.levelData = &levelData;
  hub.skillData = &skillData;
  hub.homeData = &homeData;
  hub.achievementData = &achievementData;
}

}  // namespace Thornquill::Data
