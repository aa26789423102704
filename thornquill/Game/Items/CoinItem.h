#pragma once
// CoinItem: a coin of the item controller: one gold, five points and the hub's coin event.
#include <string>

#include "thornquill/Game/Items/InteractibleItem.h"

namespace Thornquill::Game {

class CoinItem : public InteractibleItem {
 public:
  static constexpr int kMoney = 1;
  const std::string MONEY_STR;

  CoinItem();
  void Interract() override;
};

}  // namespace Thornquill::Game
