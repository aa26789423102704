/*
 * Builds the achievement list from a JSON file and rejects the whole file at the first bad entry.
 * Kinds() holds the accepted kind names, and FromFile checks each entry against it before reading
 * the rest. Progress and the completed flags are not read here; they keep their defaults until
 * AchievementSaveData fills them in by list position, so reordering the file shifts saved progress
 * onto other achievements.
 */
#include "thornquill/Data/Achievement/AchievementData.h"

#include <algorithm>
#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data::Achievement {

const std::vector<std::string>& AchievementData::Kinds() {
  static const std::vector<std::string> kinds = {
      "AchievementBabyGrowsUp",     "AchievementBabyMake",      "AchievementBreedBought", "AchievementSkinBought",
      "AchievementHomeImprovement", "AchievementPlayerDeath",   "AchievementKilled",      "AchievementFoodCount",
      "AchievementGoldCount",       "AchievementPlayerGetLevel"};
  return kinds;
}

AchievementData AchievementData::FromFile(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  AchievementData data;
  data.assetName = "AchievementData";
  std::set<std::string> ids;
  for (const Utils::ContentNode& e : root["achievements"].Items()) {
    auto a = std::make_unique<Achievement>();
    a->kind = e["kind"].String();
    if (std::find(Kinds().begin(), Kinds().end(), a->kind) == Kinds().end())
      e["kind"].Fail("unknown achievement kind \"" + a->kind + "\"");
    a->id = e["id"].String();
    // insert reports false in its second member when the id is already in the set, so a repeat
    // fails at its second use.
    if (!ids.insert(a->id).second) e["id"].Fail("the id \"" + a->id + "\" is used twice");
    a->assetName = a->id;
    a->sprite = e.String("sprite", "");
    a->achievementName = e["achievementName"].String();
    a->description = e["description"].String();
    a->reward = e["reward"].Int(0, 100000000);
    // The upper limit still fits a 32-bit int, whose maximum is 2147483647.
    a->needAchievementVal = e["needAchievementVal"].Int(0, 2000000000);
    // For other kinds these two keys are not read, so the fields keep false and an empty name even
    // if the file gives them.
    if (a->kind == "AchievementKilled") {
      a->needSpecialName = e.Bool("needSpecialName", false);
      a->specialName = e.String("specialName", "");
      if (a->needSpecialName && a->specialName.empty())
        e["specialName"].Fail("needSpecialName is set but no specialName is given");
    }
    data.achievements.push_back(std::move(a));
  }
  return data;
}

}  // namespace Thornquill::Data::Achievement
