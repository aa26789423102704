#pragma once
#include <vector>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data::Home {
class HomeData;
}

namespace Thornquill::Data {

// The home hint flag and which improvements are built, in the asset's list order.
class HomeSaveData : public ISavable {
 public:
  bool homeTutorialFinished = false;
  std::vector<bool> boughtImprovements;

  Home::HomeData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
