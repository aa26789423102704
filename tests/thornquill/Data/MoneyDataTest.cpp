// The wallet's arithmetic saturates at the int limits instead of wrapping.
#include <gtest/gtest.h>

#include <climits>

#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameStateFinish.h"

using Thornquill::Data::MoneyData;

namespace {

// One table drives the four operations. Taking INT_MIN from 0 would give 2147483648, one above
// INT_MAX, so taking needs a guard at the upper end as well as the lower.
TEST(MoneyData, AddingAndTakingSaturateAtTheIntLimits) {
  const struct {
    const char* name;
    int start;
    void (MoneyData::*op)(int);
    int amount;
    int expected;
  } cases[] = {
      {"a coin on a full wallet", INT_MAX, &MoneyData::AddMoney, 1, INT_MAX},
      {"a reward on a full wallet", INT_MAX - 5, &MoneyData::AddMoney, INT_MAX, INT_MAX},
      {"an ordinary coin", 10, &MoneyData::AddMoney, 3, 13},
      {"an ordinary price", 1000, &MoneyData::TakeMoney, 261, 739},
      {"a price taken from the lowest value", INT_MIN, &MoneyData::TakeMoney, 1, INT_MIN},
      {"taking the lowest int", 0, &MoneyData::TakeMoney, INT_MIN, INT_MAX},
      {"food on a full larder", INT_MAX, &MoneyData::AddFood, 3, INT_MAX},
      {"food eaten", 2, &MoneyData::TakeFood, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoneyData wallet;
    // The operation decides which counter is used, and with it the event, the setter and the
    // getter.
    const bool food = c.op == &MoneyData::AddFood || c.op == &MoneyData::TakeFood;
    int events = 0;
    (food ? wallet.FoodChanged : wallet.MoneyChanged).Subscribe([&] { ++events; });
    if (food)
      wallet.SetFood(c.start);
    else
      wallet.SetMoney(c.start);
    (wallet.*c.op)(c.amount);
    EXPECT_EQ(food ? wallet.Food() : wallet.Money(), c.expected);
    // One event comes from the setter and one from the operation, even where the value is already
    // at its limit and stays the same.
    EXPECT_EQ(events, 2);
  }
}

// A mission's reward with the economy bonus is worked out without wrapping.
TEST(MoneyData, TheEconomyRewardSaturates) {
  // At 5 percent a point, 100 with 3 gives 115; 100000000 with 1000 would be 5100000000, so the
  // result stops at INT_MAX.
  EXPECT_EQ(Thornquill::Game::GameStateFinish::RewardWithEconomy(100, 3), 115);
  EXPECT_EQ(Thornquill::Game::GameStateFinish::RewardWithEconomy(100000000, 1000), INT_MAX);
}

}  // namespace
