#pragma once
#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

class MoneyData;

// The wallet: gold and food.
class MoneySaveData : public ISavable {
 public:
  int gold = 0;
  int food = 0;

  MoneyData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
