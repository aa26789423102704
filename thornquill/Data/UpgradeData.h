#pragma once
// The upgrades the player buys with gold, in the order of the upgrade tab. The current
// levels are saved (UpgradeSaveData); everything else is authored in content/upgrades.json.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"

namespace Thornquill::Data {

class UpgradeData : public engine::DataAsset {
 public:
  class UpgradeInfo {
   public:
    std::string elementSprite;  // icon name
    int maxUpgradeLevel = 0;
    int currentUpgradeLevel = 0;
    int startPrice = 0;
    std::string name;
    std::string description;

    int MaxUpgradeLevel() const { return maxUpgradeLevel; }
    int CurrentUpgradeLevel() const { return currentUpgradeLevel; }
    void SetCurrentUpgradeLevel(int level) { currentUpgradeLevel = level; }
    const std::string& Name() const { return name; }
    const std::string& Description() const { return description; }
    const std::string& Sprite() const { return elementSprite; }
    // Price of the next level: startPrice + L x startPrice + the rounded-up single-precision
    // product startPrice x 0.6 x L x L (taken in that order), L the current level. The
    // float 0.6 lies a hair above 0.6, so 100 x 0.6 x 1 x 1 rounds up to 61. Content whose
    // top price does not fit in an int is refused when it loads; a price beyond it (a level
    // the content does not have) reads as 2147483647.
    int Price() const;
    // The same price in 64 bits, for any level.
    static std::int64_t PriceAt(int startPrice, int level);
  };

  std::vector<UpgradeInfo> elements;
  // Not read by any rule; kept with the asset's fields.
  UpgradeInfo MyProperty;

  // The first upgrade with exactly this name, or nullptr.
  UpgradeInfo* GetUpgradeByName(const std::string& name);
  const UpgradeInfo* GetUpgradeByName(const std::string& name) const;
  // The level of the named upgrade, 0 when there is no such upgrade.
  int LevelOf(const std::string& name) const;

  int Count() const { return static_cast<int>(elements.size()); }
  UpgradeInfo& operator[](int i) { return elements[static_cast<std::size_t>(i)]; }
  const UpgradeInfo& operator[](int i) const { return elements[static_cast<std::size_t>(i)]; }
  auto begin() { return elements.begin(); }
  auto end() { return elements.end(); }
  auto begin() const { return elements.begin(); }
  auto end() const { return elements.end(); }

  // Reads content/upgrades.json; throws Utils::ContentError naming the file and field,
  // also for a start price and maximum level whose top price (the one shown at the
  // maximum level) does not fit in the wallet's int.
  static UpgradeData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Data
