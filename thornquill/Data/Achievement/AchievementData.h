#pragma once
// The achievements, in the order of content/achievements.json. Each one's progress value
// and its completed and reward-collected flags are saved (AchievementSaveData).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"

namespace Thornquill::Data::Achievement {

class Achievement : public engine::DataAsset {
 public:
  std::string sprite;  // icon name
  std::string id;
  std::string achievementName;
  std::string description;
  int reward = 0;
  int needAchievementVal = 0;
  int achievementVal = 0;
  bool acquired = false;
  bool completed = false;
  engine::EventList<Achievement*> Achieved;

  // What is counted, as authored ("AchievementKilled", "AchievementGoldCount"…).
  std::string kind;
  // AchievementKilled only.
  bool needSpecialName = false;
  std::string specialName;
};

class AchievementData : public engine::DataAsset {
 public:
  bool achievementTutorialFinished = false;
  std::vector<std::unique_ptr<Achievement>> achievements;

  static const std::vector<std::string>& Kinds();

  // Reads content/achievements.json; throws Utils::ContentError naming the file and field.
  static AchievementData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Data::Achievement
