// The mission templates as content: what a bad file or a level naming a missing template
// says.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

using namespace Thornquill::Data::Levels;

// Runs the parser on the text and returns the message of the ContentError it throws, or an empty
// string when the text is accepted. An exception of another type is not caught here and fails the
// calling test.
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
  // A valid piece, spliced in front of the faulty one in the first case. The fault then sits at
  // pieces[1], so the case also shows that the reported index is that of the bad piece and not
  // simply 0.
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
    // Compares only as many characters as the case spells out, so a case can stop early: the bad
    // position ends at the colon and leaves the rest of the wording free. If nothing was thrown,
    // error is empty, substr(0, n) yields an empty string and the check fails.
    EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
  }
  // The same apple on its own is accepted, so the error in the first case comes from the piece
  // after it.
  EXPECT_EQ(ErrorOf(R"({"templates": [{"id": "collectApples", "pieces": [)" + apple + "]}]}"), "");
}

TEST(MissionTemplatesContent, ValidateNamesTheLevelWhoseTemplateIsMissing) {
  const MissionTemplates templates = MissionTemplates::FromText(
      R"({"templates": [{"id": "reachPond", "pieces": [{"type": "QuestPointReached", "position": [53, 0, 30]}]}]})",
      "missions.json");
  LevelData levels;
  // Three kinds of level: tutorial names no template, reachPond names one that exists, and
  // reachRoof names one that does not. Only the last may be reported.
  for (const char* id : {"tutorial", "reachPond", "reachRoof"}) {
    auto level = std::make_unique<Level>();
    level->assetName = id;
    if (std::string(id) != "tutorial") level->levelTemplates = {id};
    levels.levels.push_back(std::move(level));
  }
  try {
    templates.Validate(levels);
    // ADD_FAILURE records the failure without throwing, so reaching this line does not lead into
    // the catch below.
    ADD_FAILURE() << "a missing template passed";
  } catch (const Thornquill::Utils::ContentError& e) {
    EXPECT_STREQ(e.what(), "levels.json: reachRoof.levelTemplates[0]: no template \"reachRoof\" in missions.json");
  }
  // Drops reachRoof, which was pushed last. The two levels left must pass, which pins the error
  // above on that level alone.
  levels.levels.pop_back();
  EXPECT_NO_THROW(templates.Validate(levels));
  // The game's own files agree.
  const MissionTemplates game = MissionTemplates::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/missions.json");
  EXPECT_NO_THROW(game.Validate(LevelData::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/levels.json")));
  EXPECT_NE(game.Find("balloonFetch"), nullptr);
}

// A collecting mission whose pieces hold fewer items than its goal could never be won: the
// game refuses it when it loads, naming the mission and the goal.
TEST(MissionTemplatesContent, ACollectingMissionNeedsAsManyItemsAsItsGoal) {
  const MissionTemplates templates = MissionTemplates::FromText(
      R"({"templates": [
        {"id": "apples", "pieces": [
          {"type": "QuestCollectItem", "itemName": "apple", "position": [1, 0, 1]},
          {"type": "QuestCollectItem", "itemName": "apple", "position": [2, 0, 1]},
          {"type": "QuestCollectItem", "itemName": "pear", "position": [3, 0, 1]}]},
        {"id": "toys", "pieces": [
          {"type": "QuestCollectItem", "itemName": "ball", "position": [1, 0, 1]},
          {"type": "QuestCollectItem", "itemName": "sock", "position": [2, 0, 1]}]},
        {"id": "coins", "pieces": [
          {"type": "Template", "template": "CoinItem", "position": [1, 0, 1]}]},
        {"id": "dig", "pieces": [
          {"type": "QuestOnTriggerActivateObject", "itemName": "bone", "position": [1, 0, 1]}]}]})",
      "missions.json");
  struct Case {
    const char* id;
    // A factory rather than a finished level: the case list is copied out of an initializer list,
    // and a unique_ptr cannot be copied.
    std::function<std::unique_ptr<Level>()> make;
    const char* error;  // nullptr: accepted
  };
  // Captures by value because name and need are gone by the time the returned function is called
  // in the loop below.
  auto items = [](const char* name, int need) {
    return [=] {
      auto l = std::make_unique<LevelCollectItems>();
      l->itemName = name;
      l->needItems = need;
      return std::unique_ptr<Level>(std::move(l));
    };
  };
  // The two apples cases sit on either side of the limit: the pieces hold two apples and a pear,
  // the pear does not count, so a goal of 2 passes and 3 is refused.
  const std::vector<Case> cases = {
      {"apples", items("apple", 2), nullptr},
      {"apples", items("apple", 3), "levels.json: apples.needItems: 3 needed but its pieces in missions.json hold 2"},
      {"toys",
       [] {
         auto l = std::make_unique<LevelCollectItemsMultipleKeys>();
         // Of the two keys only ball has a piece; slipper has none, and the sock in the template
         // is not asked for. That makes 1 item against a goal of 2.
         l->itemName = {"ball", "slipper"};
         l->needItems = 2;
         return std::unique_ptr<Level>(std::move(l));
       },
       "levels.json: toys.needItems: 2 needed but its pieces in missions.json hold 1"},
      {"coins",
       [] {
         auto l = std::make_unique<LevelCollectCoins>();
         // Coins come from a Template piece placing CoinItem, not from a QuestCollectItem, and the
         // one piece counts as 1 against a goal of 2.
         l->needCoins = 2;
         return std::unique_ptr<Level>(std::move(l));
       },
       "levels.json: coins.needCoins: 2 needed but its pieces in missions.json hold 1"},
      {"dig", items("bone", 6), nullptr},  // a dig spot hands out bones again and again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Each case gets its own LevelData with a single level, so an error can only come from the
    // case being tried.
    LevelData levels;
    auto level = c.make();
    level->assetName = c.id;
    // The one id serves as both the level's name and its template's, so it picks the pieces to
    // count and is also the name the error must begin with.
    level->levelTemplates = {c.id};
    levels.levels.push_back(std::move(level));
    if (!c.error) {
      EXPECT_NO_THROW(templates.Validate(levels));
      continue;
    }
    try {
      templates.Validate(levels);
      ADD_FAILURE() << "an unwinnable mission passed";
    } catch (const Thornquill::Utils::ContentError& e) {
      // Compares the whole message, so the field, the goal and the counted number must all match.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

}  // namespace
