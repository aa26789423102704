#pragma once
#include <vector>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

class UpgradeData;

// The level of every upgrade, in the asset's list order.
class UpgradeSaveData : public ISavable {
 public:
  std::vector<int> currentUpgradeLevel;

  Data::UpgradeData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
