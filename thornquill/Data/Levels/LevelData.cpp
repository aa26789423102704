/*
 * Builds the list of missions from the authored JSON. FromFile walks the "levels" array, looks up
 * a reader by the entry's kind, lets it create the matching subclass with its own fields, then
 * fills in the fields shared by all kinds. A content error stops the load and is passed on with
 * the mission id added. Entries keep their file order, which matters because LevelSaveData pairs
 * saved start counters with missions by index alone.
 */
#include "thornquill/Data/Levels/LevelData.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data::Levels {

namespace {

using Utils::ContentNode;

// Upper bound given for the goal counts below; the lower bound is 0.
constexpr int kMaxGoal = 1000000;

// Reads a required localization key and reports an empty one against its own field, so the mistake
// shows at load and not as a blank text during play.
std::string Key(const ContentNode& e, const char* field) {
  std::string key = e[field].String();
  if (key.empty()) e[field].Fail("expected a localization key, not an empty text");
  return key;
}

// Countdown length in seconds, from 1 to 3600, shared by the timed kinds.
float Seconds(const ContentNode& e) { return e["time"].Float(1.f, 3600.f); }

// One reader per kind: makes the level and reads the fields of its kind.
using Reader = std::function<std::unique_ptr<Level>(const ContentNode&)>;

// Maps the authored kind name to its reader. The table is built on the first call and reused. Its
// names must match those in Kinds(), since FromFile checks a kind against this map only.
const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"LevelKill",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelKill>();
         l->needKills = e["needKills"].Int(0, kMaxGoal);
         l->needToKillSpecialName = e.Bool("needToKillSpecialName", false);
         l->specialName = e.String("specialName", "");
         // An empty specialName would be found in any name, so every kill would count despite the
         // flag.
         if (l->needToKillSpecialName && l->specialName.empty())
           e["specialName"].Fail("needed when needToKillSpecialName is true");
         l->specialNameLocalizationName = Key(e, "specialNameLocalizationName");
         return l;
       }},
      {"LevelCollectItems",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelCollectItems>();
         // Read as plain text and not through Key: it is compared with the names the hub reports,
         // not looked up as a localization key.
         l->itemName = e["itemName"].String();
         l->needItems = e["needItems"].Int(0, kMaxGoal);
         l->itemLocalizationName = Key(e, "itemLocalizationName");
         return l;
       }},
      {"LevelCollectItemsTime",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelCollectItemsTime>();
         l->itemName = e["itemName"].String();
         l->needItems = e["needItems"].Int(0, kMaxGoal);
         l->itemLocalizationName = Key(e, "itemLocalizationName");
         l->time = Seconds(e);
         l->loseMessage = Key(e, "loseMessage");
         return l;
       }},
      {"LevelCollectItemsMultipleKeys",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelCollectItemsMultipleKeys>();
         for (const ContentNode& n : e["itemName"].Items()) l->itemName.push_back(n.String());
         // With no names OnItemCollected could not match anything, and the mission could never be
         // won.
         if (l->itemName.empty()) e["itemName"].Fail("expected at least one item name");
         l->needItems = e["needItems"].Int(0, kMaxGoal);
         l->itemLocalizationName = Key(e, "itemLocalizationName");
         return l;
       }},
      {"LevelCollectCoins",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelCollectCoins>();
         l->needCoins = e["needCoins"].Int(0, kMaxGoal);
         return l;
       }},
      {"LevelDestruction",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelDestruction>();
         // Compared with the sum of the points earned during the run, whereas LevelScores compares
         // its goal with the level score the hub reports.
         l->needScores = e["needScores"].Int(0, kMaxGoal);
         l->scoresLocalizationName = Key(e, "scoresLocalizationName");
         return l;
       }},
      {"LevelScores",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelScores>();
         l->needScores = e["needScores"].Int(0, kMaxGoal);
         return l;
       }},
      {"LevelScoresTime",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelScoresTime>();
         l->needScores = e["needScores"].Int(0, kMaxGoal);
         l->time = Seconds(e);
         return l;
       }},
      {"LevelReachPoint",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelReachPoint>();
         l->shortDescriptionLocalizationKey = Key(e, "shortDescriptionLocalizationKey");
         return l;
       }},
      {"LevelRace",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelRace>();
         l->shortDescriptionLocalizationKey = Key(e, "shortDescriptionLocalizationKey");
         l->loseMessage = Key(e, "loseMessage");
         return l;
       }},
      {"LevelRaceTime",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelRaceTime>();
         l->shortDescriptionLocalizationKey = Key(e, "shortDescriptionLocalizationKey");
         l->loseMessage = Key(e, "loseMessage");
         l->time = Seconds(e);
         return l;
       }},
      {"LevelMiniGame",
       [](const ContentNode& e) {
         auto l = std::make_unique<LevelMiniGame>();
         l->shortDescriptionLocalizationKey = Key(e, "shortDescriptionLocalizationKey");
         l->loseMessage = Key(e, "loseMessage");
         return l;
       }},
      {"LevelTutorial", [](const ContentNode&) { return std::make_unique<LevelTutorial>(); }},
  };
  return readers;
}

}  // namespace

// The same names as the keys of Readers(), kept by hand in a second list: a new kind has to be
// added to both.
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
    // Read outside the try block because the catch needs it for its message; an error in the id
    // itself therefore goes out without the mission suffix.
    const std::string id = e["id"].String();
    try {
      const std::string kind = e["kind"].String();
      const auto reader = Readers().find(kind);
      if (reader == Readers().end()) e["kind"].Fail("unknown level kind \"" + kind + "\"");
      // The kind's own fields are read before the shared ones, so when both contain mistakes the
      // kind's mistake is the one reported.
      std::unique_ptr<Level> level = reader->second(e);
      level->kind = kind;
      level->assetName = id;
      // insert returns false in second when the id is already in the set, which catches the later
      // of two equal ids.
      if (!ids.insert(level->assetName).second) e["id"].Fail("the id is used twice");
      level->sceneName = e.String("sceneName", "");
      level->description = Key(e, "description");
      level->reward = e["reward"].Int(0, 100000000);
      level->xpReward = e["xpReward"].Int(0, 100000000);
      // Optional: without the field the level keeps an empty template list.
      if (auto templates = e.Optional("levelTemplates"))
        for (const Utils::ContentNode& t : templates->Items()) level->levelTemplates.push_back(t.String());
      data.levels.push_back(std::move(level));
    } catch (const Utils::ContentError& error) {
      // Rethrows with the mission named, so a message ends in, for example, (mission "hunt_1").
      throw Utils::ContentError(std::string(error.what()) + " (mission \"" + id + "\")");
    }
  }
  return data;
}

}  // namespace Thornquill::Data::Levels
