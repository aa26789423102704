#pragma once
// The wallet: gold and food. Every write raises its event, even an unchanged value. The
// setters take any value; the Add/Take helpers saturate at the int limits instead of
// wrapping (gold at 2147483647 plus a coin stays at 2147483647). Buyers check the price
// before they take it.
#include <climits>
#include <cstdint>

#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"

namespace Thornquill::Data {

class MoneyData : public engine::DataAsset {
 public:
  int money = 0;
  int food = 0;
  engine::EventList<> MoneyChanged;
  engine::EventList<> FoodChanged;

  // value + delta, held within the int range (|delta| below 2^62).
  static int SaturatingAdd(int value, std::int64_t delta) {
    const std::int64_t sum = static_cast<std::int64_t>(value) + delta;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
  }

  int Money() const { return money; }
  void SetMoney(int value) {
    money = value;
    MoneyChanged.Invoke();
  }
  // Gold earned (coins, rewards) or, with Take, spent (prices).
  void AddMoney(int amount) { SetMoney(SaturatingAdd(money, amount)); }
  void TakeMoney(int amount) { SetMoney(SaturatingAdd(money, -static_cast<std::int64_t>(amount))); }

  int Food() const { return food; }
  void SetFood(int value) {
    food = value;
    FoodChanged.Invoke();
  }
  void AddFood(int amount) { SetFood(SaturatingAdd(food, amount)); }
  void TakeFood(int amount) { SetFood(SaturatingAdd(food, -static_cast<std::int64_t>(amount))); }
};

}  // namespace Thornquill::Data
