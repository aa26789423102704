/*
 * Copies gold and food between the saved fields and the live wallet, doing nothing without one.
 */
#include "thornquill/Data/MoneySaveData.h"

#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"

namespace Thornquill::Data {

MoneyData* MoneySaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->moneyData : nullptr;
}

void MoneySaveData::Save() {
  auto* data = Data();
  if (!data) return;
  gold = data->Money();
  food = data->Food();
}

void MoneySaveData::Load() {
  auto* data = Data();
  if (!data) return;
  // The setters raise the change events, so a subscribed display such as MoneyTextRefresh updates.
  data->SetMoney(gold);
  data->SetFood(food);
}

void MoneySaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  data->SetMoney(0);
  data->SetFood(0);
}

}  // namespace Thornquill::Data
