#pragma once
// Every data asset of the game, loaded from the content folder and owned here for the
// whole process. The hub (GameData) only points at them.
#include <filesystem>
#include <memory>

#include "thornquill/Data/Achievement/AchievementData.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data {

class GameData;

class GameAssets {
 public:
  // The content files, in content/.
  static constexpr const char* kUpgradesFile = "upgrades.json";
  static constexpr const char* kCustomizationFile = "customization.json";
  static constexpr const char* kLevelsFile = "levels.json";
  static constexpr const char* kHomeFile = "home.json";
  static constexpr const char* kAchievementsFile = "achievements.json";

  // Reads every asset; throws Utils::ContentError naming the file and field of a bad value.
  static std::unique_ptr<GameAssets> Load(const std::filesystem::path& contentDir);

  // Points the hub's asset fields at these assets (the save component is not set here).
  void AttachTo(GameData& hub);

  Data::UpgradeData upgradeData;
  Data::CustomizationData customizationData;
  MoneyData moneyData;
  Levels::LevelData levelData;
  Skills::SkillData skillData;
  Home::HomeData homeData;
  Achievement::AchievementData achievementData;
};

}  // namespace Thornquill::Data
