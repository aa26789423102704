/*
 * Reads the home improvements from a JSON file and answers questions about them by type or name.
 * The bought flags are not read here: they start false and are set from HomeSaveData by list
 * position. GetAllValueBonusesOfImprovement counts bought entries alone, so its result changes as
 * soon as a flag does.
 */
#include "thornquill/Data/Home/HomeData.h"

#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data::Home {

int HomeData::GetAllValueBonusesOfImprovement(ImprovementType type) const {
  int sum = 0;
  // With a bought Speed improvement of 5 and an unbought one of 10, the Speed sum is 5.
  for (const Improvement& i : improvements)
    if (i.bought && i.type == type) sum += i.improveValue;
  return sum;
}

// The pointer refers into the vector, so adding or removing improvements can leave it dangling.
HomeData::Improvement* HomeData::FindImprovement(const std::string& n) {
  for (Improvement& i : improvements)
    if (i.name == n) return &i;
  return nullptr;
}

const char* HomeData::TypeName(ImprovementType type) {
  switch (type) {
    case ImprovementType::Speed:
      return "Speed";
    case ImprovementType::Attack:
      return "Attack";
    case ImprovementType::Swim:
      return "Swim";
    case ImprovementType::Energy:
      return "Energy";
    case ImprovementType::Life:
      return "Life";
  }
  // Reached just for a number cast to the enum that matches none of its values.
  return "Speed";
}

HomeData HomeData::FromFile(const std::filesystem::path& file) {
  // The order must follow the ImprovementType values, since the index found below is cast straight
  // to the enum: "Swim" is at 2, which is ImprovementType::Swim.
  static const char* kTypes[] = {"Speed", "Attack", "Swim", "Energy", "Life"};
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  HomeData data;
  data.assetName = "HomeData";
  std::set<std::string> names;
  for (const Utils::ContentNode& e : root["improvements"].Items()) {
    Improvement imp;
    imp.name = e["name"].String();
    if (!names.insert(imp.name).second) e["name"].Fail("the name \"" + imp.name + "\" is used twice");
    const std::string type = e["type"].String();
    int t = -1;
    for (int i = 0; i < 5; ++i)
      if (type == kTypes[i]) t = i;
    if (t < 0) e["type"].Fail("unknown improvement type \"" + type + "\" (Speed, Attack, Swim, Energy or Life)");
    imp.type = static_cast<ImprovementType>(t);
    imp.improveValue = e["improveValue"].Int(0, 1000000);
    imp.price = e["price"].Int(0, 100000000);
    data.improvements.push_back(std::move(imp));
  }
  return data;
}

}  // namespace Thornquill::Data::Home
