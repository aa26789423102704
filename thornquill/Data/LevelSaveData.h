#pragma once
#include <vector>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data::Levels {
class LevelData;
}

namespace Thornquill::Data {

// How often each mission was offered, in the asset's list order.
class LevelSaveData : public ISavable {
 public:
  std::vector<int> startedLevels;

  Levels::LevelData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
