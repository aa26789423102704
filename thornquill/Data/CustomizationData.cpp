#include "thornquill/Data/CustomizationData.h"

#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data {

const std::array<const char*, CustomizationData::Phenotype::kCount>& CustomizationData::Phenotype::Names() {
  static const std::array<const char*, kCount> names = {
      "neckThick",      "neckSmall", "bellyThin",  "bellyFat", "tailThin",  "tailFat",   "cheekHairLong",
      "cheekHairShort", "earsRound", "earsPointy", "noseBig",  "noseSmall", "bigEyes",   "cheekSmall",
      "head1",          "head2",     "armsThick",  "armsThin", "handsBig",  "legsThick", "legsThin"};
  return names;
}

int& CustomizationData::Phenotype::At(std::size_t i) {
  int* fields[kCount] = {&neckThick,      &neckSmall, &bellyThin,  &bellyFat, &tailThin,  &tailFat,   &cheekHairLong,
                         &cheekHairShort, &earsRound, &earsPointy, &noseBig,  &noseSmall, &bigEyes,   &cheekSmall,
                         &head1,          &head2,     &armsThick,  &armsThin, &handsBig,  &legsThick, &legsThin};
  return *fields[i];
}

CustomizationData CustomizationData::FromFile(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  CustomizationData data;
  data.assetName = "CustomizationData";
  std::set<std::string> names;
  for (const Utils::ContentNode& b : root["breeds"].Items()) {
    Animal a;
    a.animalName = b["animalName"].String();
    if (!names.insert(a.animalName).second) b["animalName"].Fail("the breed \"" + a.animalName + "\" is listed twice");
    a.price = b["price"].Int(0, 100000000);
    if (auto size = b.Optional("animalSize")) {
      a.animalSize.babyBaseScale = size->Float("babyBaseScale", a.animalSize.babyBaseScale);
      a.animalSize.babyGrowthSpeed = size->Float("babyGrowthSpeed", a.animalSize.babyGrowthSpeed);
      a.animalSize.maleMaxScale = size->Float("maleMaxScale", a.animalSize.maleMaxScale);
      a.animalSize.femaleMaxScale = size->Float("femaleMaxScale", a.animalSize.femaleMaxScale);
    }
    for (const Utils::ContentNode& s : b["skins"].Items()) {
      Skin skin;
      skin.playerSkin = s["playerSkin"].String();
      skin.price = s["price"].Int(0, 100000000);
      a.skins.push_back(std::move(skin));
    }
    // The first skin of every breed is owned in a new game, so a breed needs one.
    if (a.skins.empty()) b["skins"].Fail("a breed needs at least one skin");
    data.animal.push_back(std::move(a));
  }
  if (data.animal.empty())
    root["breeds"].Fail("at least one breed is needed (the first one is the player's in a new game)");
  return data;
}

}  // namespace Thornquill::Data
