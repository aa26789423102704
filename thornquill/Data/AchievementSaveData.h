#pragma once
#include <optional>
#include <vector>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data::Achievement {
class AchievementData;
}

namespace Thornquill::Data {

// The achievement hint flag and each achievement's progress, in the asset's list order.
class AchievementSaveData : public ISavable {
 public:
  class AchieveSave {
   public:
    bool acquired = false;
    int value = 0;
    bool completed = false;
    AchieveSave(bool acquired, int value, bool completed) : acquired(acquired), value(value), completed(completed) {}
  };

  bool achievementTutorFinished = false;
  // A save written elsewhere may hold null entries; they are skipped.
  std::vector<std::optional<AchieveSave>> achieveSavings;

  Achievement::AchievementData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
