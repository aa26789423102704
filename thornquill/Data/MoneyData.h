#pragma once
// The wallet: gold and food. Every write raises its event, even an unchanged value; nothing
// is clamped (buyers check the price before they subtract).
#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"

namespace Thornquill::Data {

class MoneyData : public engine::DataAsset {
 public:
  int money = 0;
  int food = 0;
  engine::EventList<> MoneyChanged;
  engine::EventList<> FoodChanged;

  int Money() const { return money; }
  void SetMoney(int value) {
    money = value;
    MoneyChanged.Invoke();
  }
  int Food() const { return food; }
  void SetFood(int value) {
    food = value;
    FoodChanged.Invoke();
  }
};

}  // namespace Thornquill::Data
