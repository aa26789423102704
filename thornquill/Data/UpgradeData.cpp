#include "thornquill/Data/UpgradeData.h"

#include <cmath>
#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data {

int UpgradeData::UpgradeInfo::Price() const {
  const int l = currentUpgradeLevel;
  float growth = static_cast<float>(startPrice) * 0.6f;  // single precision, in this order
  growth = growth * static_cast<float>(l);
  growth = growth * static_cast<float>(l);
  return startPrice + l * startPrice + static_cast<int>(std::ceil(growth));
}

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
    if (!names.insert(info.name).second) e["name"].Fail("the name \"" + info.name + "\" is used twice");
    info.description = e.String("description", "");
    info.elementSprite = e.String("sprite", "");
    info.maxUpgradeLevel = e["maxUpgradeLevel"].Int(0, 1000);
    info.startPrice = e["startPrice"].Int(0, 100000000);
    data.elements.push_back(std::move(info));
  }
  return data;
}

}  // namespace Thornquill::Data
