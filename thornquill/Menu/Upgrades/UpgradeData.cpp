/*
 * Reads the authored upgrades into records in file order, checking each entry as it goes, so a bad
 * entry ends the load and no partial list is returned. Current levels are not read here and stay
 * at zero.
 */
#include "thornquill/Menu/Upgrades/UpgradeData.h"

#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Menu::Upgrades {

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
    // insert gives false in second when the name is already in the set, so of two equal names the
    // later one is reported.
    if (!names.insert(info.name).second) e["name"].Fail("the name \"" + info.name + "\" is used twice");
    info.description = e.String("description", "");
    info.elementSprite = e.String("sprite", "");
    info.maxUpgradeLevel = e["maxUpgradeLevel"].Int(0, 1000);
    info.startPrice = e["startPrice"].Int(0, 100000000);
    data.elements.push_back(std::move(info));
  }
  return data;
}

}  // namespace Thornquill::Menu::Upgrades
