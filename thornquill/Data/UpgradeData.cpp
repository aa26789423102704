/*
 * Loads the upgrade list from a content file, finds upgrades by name and works out their prices.
 * FromFile checks each entry with the same PriceAt that Price later uses, so content whose top
 * price exceeds an int never gets in. Current levels are not read from the file and stay 0 until
 * set elsewhere.
 */
#include "thornquill/Data/UpgradeData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data {

// At level 0 the growth is zero and the price is the start price. For 100 at level 2 the base is
// 300 and the growth lies just above 240, rounded up to 241, which gives 541.
std::int64_t UpgradeData::UpgradeInfo::PriceAt(int startPrice, int level) {
  float growth = static_cast<float>(startPrice) * 0.6f;  // single precision, in this order
  growth = growth * static_cast<float>(level);
  growth = growth * static_cast<float>(level);
  // |base| stays below 2^63 - 4e18 for any two ints; the product is held to 4e18 (it
  // exceeds that only far beyond any price the wallet can pay), so the sum cannot overflow.
  const std::int64_t base = static_cast<std::int64_t>(startPrice) * (1 + static_cast<std::int64_t>(level));
  // The clamp must precede the cast, because converting a double outside the 64-bit range is
  // undefined.
  const double rounded = std::clamp(std::ceil(static_cast<double>(growth)), -4e18, 4e18);
  return base + static_cast<std::int64_t>(rounded);
}

int UpgradeData::UpgradeInfo::Price() const {
  const std::int64_t price = PriceAt(startPrice, currentUpgradeLevel);
  return price > INT_MAX ? INT_MAX : price < INT_MIN ? INT_MIN : static_cast<int>(price);
}

// The pointer aims into elements, so adding or removing upgrades can leave it dangling.
UpgradeData::UpgradeInfo* UpgradeData::GetUpgradeByName(const std::string& n) {
  for (UpgradeInfo& e : elements)
    if (e.name == n) return &e;
  return nullptr;
}

const UpgradeData::UpgradeInfo* UpgradeData::GetUpgradeByName(const std::string& n) const {
  for (const UpgradeInfo& e : elements)
    if (e.name == n) return &e;
  return nullptr;
}

int UpgradeData::LevelOf(const std::string& n) const {
  const UpgradeInfo* u = GetUpgradeByName(n);
  return u ? u->currentUpgradeLevel : 0;
}

UpgradeData UpgradeData::FromFile(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  UpgradeData data;
  data.assetName = "UpgradeData";
  std::set<std::string> names;
  for (const Utils::ContentNode& e : root["upgrades"].Items()) {
    UpgradeInfo info;
    info.name = e["name"].String();
    if (info.name.empty()) e["name"].Fail("an upgrade needs a name");
    // Lookups return the first match, so a second upgrade of the same name could not be reached by
    // name.
    if (!names.insert(info.name).second) e["name"].Fail("the name \"" + info.name + "\" is used twice");
    info.description = e.String("description", "");
    info.elementSprite = e.String("sprite", "");
    info.maxUpgradeLevel = e["maxUpgradeLevel"].Int(0, 1000);
    info.startPrice = e["startPrice"].Int(0, 100000000);
    // Checking the maximum level is enough, since with no negative inputs the price never falls as
    // the level rises. A start price of 100000000 passes with maximum level 5 and is refused with
    // 6.
    const std::int64_t top = UpgradeInfo::PriceAt(info.startPrice, info.maxUpgradeLevel);
    if (top > INT_MAX)
      e["startPrice"].Fail("a start price of " + std::to_string(info.startPrice) + " with maxUpgradeLevel " +
                           std::to_string(info.maxUpgradeLevel) + " makes the top price " + std::to_string(top) +
                           ", more than the wallet holds (2147483647)");
    data.elements.push_back(std::move(info));
  }
  return data;
}

}  // namespace Thornquill::Data
