#pragma once
// The upgrades the player buys with gold, in the order of the upgrade tab. The current
// levels are saved (UpgradeSaveData); everything else is authored in content/upgrades.json.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"

namespace Thornquill::Menu::Upgrades {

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
  };

  std::vector<UpgradeInfo> elements;

  int Count() const { return static_cast<int>(elements.size()); }
  UpgradeInfo& operator[](int i) { return elements[static_cast<std::size_t>(i)]; }
  const UpgradeInfo& operator[](int i) const { return elements[static_cast<std::size_t>(i)]; }
  auto begin() { return elements.begin(); }
  auto end() { return elements.end(); }
  auto begin() const { return elements.begin(); }
  auto end() const { return elements.end(); }

  // Reads content/upgrades.json; throws Utils::ContentError naming the file and field.
  static UpgradeData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Menu::Upgrades
