#pragma once
#include <vector>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Menu::Upgrades {
class UpgradeData;
}

namespace Thornquill::Data {

// The level of every upgrade, in the asset's list order.
class UpgradeSaveData : public ISavable {
 public:
  std::vector<int> currentUpgradeLevel;

  Menu::Upgrades::UpgradeData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
