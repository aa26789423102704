#include "thornquill/Data/Levels/LevelData.h"

#include <algorithm>
#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data::Levels {

const std::vector<std::string>& LevelData::Kinds() {
  static const std::vector<std::string> kinds = {
      "LevelKill",         "LevelCollectItems", "LevelCollectItemsTime", "LevelCollectItemsMultipleKeys",
      "LevelCollectCoins", "LevelDestruction",  "LevelScores",           "LevelScoresTime",
      "LevelReachPoint",   "LevelRace",         "LevelRaceTime",         "LevelMiniGame",
      "LevelTutorial"};
  return kinds;
}

LevelData LevelData::FromFile(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  LevelData data;
  std::set<std::string> ids;
  data.assetName = "LevelData";
  for (const Utils::ContentNode& e : root["levels"].Items()) {
    auto level = std::make_unique<Level>();
    level->kind = e["kind"].String();
    if (std::find(Kinds().begin(), Kinds().end(), level->kind) == Kinds().end())
      e["kind"].Fail("unknown level kind \"" + level->kind + "\"");
    level->assetName = e["id"].String();
    if (!ids.insert(level->assetName).second) e["id"].Fail("the id \"" + level->assetName + "\" is used twice");
    level->sceneName = e.String("sceneName", "");
    level->description = e["description"].String();
    level->reward = e["reward"].Int(0, 100000000);
    level->xpReward = e["xpReward"].Int(0, 100000000);
    if (auto templates = e.Optional("levelTemplates"))
      for (const Utils::ContentNode& t : templates->Items()) level->levelTemplates.push_back(t.String());
    data.levels.push_back(std::move(level));
  }
  return data;
}

}  // namespace Thornquill::Data::Levels
