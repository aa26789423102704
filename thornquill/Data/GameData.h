#pragma once
// The process-wide data hub: every scene reaches the player's progress through
// GameData::Instance(). It only points at the data assets, which live for the whole
// process; the save component on the same object writes them to the save file.
#include "thornquill/Utils/Singleton.h"

namespace Thornquill::Data::Levels {
class LevelData;
}
namespace Thornquill::Skills {
class SkillData;
}
namespace Thornquill::Data::Home {
class HomeData;
}
namespace Thornquill::Data::Achievement {
class AchievementData;
}

namespace Thornquill::Data {

class CustomizationData;
class MoneyData;
class SaveData;
class UpgradeData;

class GameData : public Utils::Singleton<GameData> {
 public:
  bool sceneLoadingInitialized = false;
  Data::UpgradeData* upgradeData = nullptr;
  Data::CustomizationData* customizationData = nullptr;
  MoneyData* moneyData = nullptr;
  Levels::LevelData* levelData = nullptr;
  SaveData* saveData = nullptr;
  Skills::SkillData* skillData = nullptr;
  Home::HomeData* homeData = nullptr;
  Achievement::AchievementData* achievementData = nullptr;
};

}  // namespace Thornquill::Data
