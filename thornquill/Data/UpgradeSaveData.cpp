#include "thornquill/Data/UpgradeSaveData.h"

#include "thornquill/Data/GameData.h"
#include "thornquill/Data/UpgradeData.h"

namespace Thornquill::Data {

Data::UpgradeData* UpgradeSaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->upgradeData : nullptr;
}

void UpgradeSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  currentUpgradeLevel.assign(data->elements.size(), 0);
  for (std::size_t i = 0; i < data->elements.size(); ++i)
    currentUpgradeLevel[i] = data->elements[i].currentUpgradeLevel;
}

// A save from a build with fewer upgrades leaves the new ones at level 0; levels of
// upgrades this build no longer has are ignored.
void UpgradeSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  for (std::size_t i = 0; i < data->elements.size(); ++i)
    data->elements[i].currentUpgradeLevel = i < currentUpgradeLevel.size() ? currentUpgradeLevel[i] : 0;
}

void UpgradeSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  for (auto& e : data->elements) e.currentUpgradeLevel = 0;
}

}  // namespace Thornquill::Data
