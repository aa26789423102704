#pragma once
// HealthPackItem: a health pack of the item controller: it gives the player the ten health
// its "+10" promises (never above the maximum).
#include "thornquill/Game/Items/InteractibleItem.h"

namespace Thornquill::Game {

class HealthPackItem : public InteractibleItem {
 public:
  static constexpr const char* kHealthStr = "+10";
  static constexpr float kHealth = 10.f;

  void Interract() override;
};

}  // namespace Thornquill::Game
