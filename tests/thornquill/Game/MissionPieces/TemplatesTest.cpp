// The mission templates as content: what a bad file or a level naming a missing template
// says.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

using namespace Thornquill::Data::Levels;

std::string ErrorOf(const std::string& text) {
  try {
    MissionTemplates::FromText(text, "missions.json");
  } catch (const Thornquill::Utils::ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(MissionTemplatesContent, ErrorsNameTheMissionAndTheField) {
  struct Case {
    const char* what;
    std::string text;
    std::string says;  // the error's start: file, mission, field
  };
  const std::string apple = R"({"type": "QuestCollectItem", "position": [1, 0, 2], "itemName": "apple"})";
  const std::vector<Case> cases = {
      {"an item without a name", R"({"templates": [{"id": "collectApples", "pieces": [)" + apple + R"(,
          {"type": "QuestCollectItem", "position": [1, 0, 2]}]}]})",
       "missions.json: collectApples.pieces[1].itemName: missing"},
      {"a field of another piece", R"({"templates": [{"id": "reachPond", "pieces": [
          {"type": "QuestPointReached", "position": [1, 0, 2], "itemName": "apple"}]}]})",
       "missions.json: reachPond.pieces[0].itemName: not a field of QuestPointReached"},
      {"an unknown piece",
       R"({"templates": [{"id": "reachPond", "pieces": [{"type": "QuestTeleport", "position": [0, 0, 0]}]}]})",
       "missions.json: reachPond.pieces[0].type: unknown piece"},
      {"a bad position",
       R"({"templates": [{"id": "cartHaul", "pieces": [{"type": "QuestCart", "position": [0, 0]}]}]})",
       "missions.json: cartHaul.pieces[0].position:"},
      {"a trail without markers",
       R"({"templates": [{"id": "reachBridge", "pieces": [{"type": "QuestSteps", "position": [0, 0, 0], "points": []}]}]})",
       "missions.json: reachBridge.pieces[0].points: expected at least one marker"},
      {"two templates for one mission", R"({"templates": [{"id": "a", "pieces": []}, {"id": "a", "pieces": []}]})",
       "missions.json: templates[1].id: the mission \"a\" has two templates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(c.text);
    EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
  }
  EXPECT_EQ(ErrorOf(R"({"templates": [{"id": "collectApples", "pieces": [)" + apple + "]}]}"), "");
}

TEST(MissionTemplatesContent, ValidateNamesTheLevelWhoseTemplateIsMissing) {
  const MissionTemplates templates = MissionTemplates::FromText(
      R"({"templates": [{"id": "reachPond", "pieces": [{"type": "QuestPointReached", "position": [53, 0, 30]}]}]})",
      "missions.json");
  LevelData levels;
  for (const char* id : {"tutorial", "reachPond", "reachRoof"}) {
    auto level = std::make_unique<Level>();
    level->assetName = id;
    if (std::string(id) != "tutorial") level->levelTemplates = {id};
    levels.levels.push_back(std::move(level));
  }
  try {
    templates.Validate(levels);
    ADD_FAILURE() << "a missing template passed";
  } catch (const Thornquill::Utils::ContentError& e) {
    EXPECT_STREQ(e.what(), "levels.json: reachRoof.levelTemplates[0]: no template \"reachRoof\" in missions.json");
  }
  levels.levels.pop_back();
  EXPECT_NO_THROW(templates.Validate(levels));
  // The game's own files agree.
  const MissionTemplates game = MissionTemplates::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/missions.json");
  EXPECT_NO_THROW(game.Validate(LevelData::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/levels.json")));
  EXPECT_NE(game.Find("balloonFetch"), nullptr);
}

}  // namespace
