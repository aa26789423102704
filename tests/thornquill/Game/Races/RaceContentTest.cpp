// The race and follow pieces as content: a setup whose lists do not fit together is refused
// when the file loads, naming the mission and the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/Races/RacePieces.h"
#include "thornquill/Game/Races/StartLine.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

using namespace Thornquill::Data::Levels;

// Feeds small mission texts to the loader and compares the error it throws with the expected
// wording, then checks the shipped missions against the same fit of lists. ErrorOf turns a load
// into a string, the error's message or an empty one when no ContentError is thrown, so refusal
// and acceptance are both plain comparisons. Template wraps one piece in a whole text, which puts
// the piece under test at pieces[0] in the expected paths. The size class test loads no content
// and calls its function directly.
std::string ErrorOf(const std::string& text) {
  try {
    MissionTemplates::FromText(text, "missions.json");
  } catch (const Thornquill::Utils::ContentError& e) {
    return e.what();
  }
  return "";
}

// Both arguments are pasted in unescaped, so the id must hold no quotes and the piece must be one
// whole JSON object.
std::string Template(const std::string& id, const std::string& piece) {
  return R"({"templates": [{"id": ")" + id + R"(", "pieces": [)" + piece + "]}]}";
}

TEST(RaceContent, SetupsWhoseListsDoNotFitAreRefusedNamingTheMissionAndTheField) {
  // Contestant lists to splice into the cases, valid in themselves, so a case that uses one fails
  // for another reason.
  const std::string one = R"([{"speed": 4}])", two = R"([{"speed": 4}, {"speed": 4.5}])";
  struct Case {
    const char* what;
    std::string piece;
    // The start of the expected message, up to the part that matters.
    std::string says;
  };
  // Each piece breaks a single rule and is otherwise complete, so the message can only come from
  // that rule. The first has two contestants and one start place.
  const std::vector<Case> cases = {
      {"fewer start places than contestants",
       R"({"type": "RaceQuest", "position": [0, 0, 0], "points": [[5, 0, 0]], "contestants": )" + two +
           R"(, "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].contestantPos: 1 start places for 2 contestants"},
      {"no checkpoints",
       R"({"type": "RaceSwimQuest", "position": [0, 0, 0], "points": [], "contestants": )" + one +
           R"(, "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].points: expected at least one checkpoint"},
      {"no checkpoint list",
       R"({"type": "RaceQuest", "position": [0, 0, 0], "contestants": )" + one + R"(, "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].points: missing"},
      {"a follow run without a route",
       R"({"type": "FollowQuest", "position": [0, 0, 0], "points": [], "contestants": )" + one +
           R"(, "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].points: expected at least one waypoint"},
      {"a follow run without start places",
       R"({"type": "FollowQuest", "position": [0, 0, 0], "points": [[3, 0, 3]], "contestants": )" + one +
           R"(, "contestantPos": []})",
       "missions.json: raceDog.pieces[0].contestantPos: expected at least one start place"},
      {"no contestants",
       R"({"type": "RaceQuest", "position": [0, 0, 0], "points": [[5, 0, 0]], "contestants": [], "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].contestants: expected at least one contestant"},
      {"a contestant without a speed",
       R"({"type": "RaceQuest", "position": [0, 0, 0], "points": [[5, 0, 0]], "contestants": [{}], "contestantPos": [[1, 0, 0]]})",
       "missions.json: raceDog.pieces[0].contestants[0].speed: missing"},
      {"a race told to wait for the player",
       R"({"type": "RaceQuest", "position": [0, 0, 0], "points": [[5, 0, 0]], "contestants": )" + one +
           R"(, "contestantPos": [[1, 0, 0]], "distanceWaitPlayer": 10})",
       "missions.json: raceDog.pieces[0].distanceWaitPlayer: not a field of RaceQuest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(Template("raceDog", c.piece));
    // Only the first says.size() characters are compared, so a message may go on after them. An
    // empty or shorter error is not cut out of range; it just compares unequal.
    EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
  }
  // More start places than contestants is fine, and so is the content as shipped.
  const std::string fine = R"({"type": "RaceQuest", "position": [0, 0, 0], "points": [[5, 0, 0]], "contestants": )" +
                           one + R"(, "contestantPos": [[1, 0, 0], [2, 0, 0]]})";
  EXPECT_EQ(ErrorOf(Template("raceDog", fine)), "");
  // Loaded outside ErrorOf, so a ContentError in the shipped file escapes and fails the test.
  const auto shipped = MissionTemplates::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/missions.json");
  for (const char* id : {"raceDog", "raceCatTime", "raceSwim", "followCat", "followDog"}) {
    // The assertions run from the outside in, because each guards the dereference in the next.
    const MissionTemplates::Template* t = shipped.Find(id);
    ASSERT_NE(t, nullptr) << id;
    ASSERT_FALSE(t->pieces.empty()) << id;
    ASSERT_NE(t->pieces[0].race, nullptr) << id;
    EXPECT_GE(t->pieces[0].race->contestantPos.size(), t->pieces[0].race->contestants.size()) << id;
  }
}

TEST(RaceContent, ThePlayersScaleChoosesTheContestantsSizeClass) {
  struct Case {
    float scale;
    // The upper bound belongs to the class: 0.8 is still 0 and 0.81 is 1, 0.9 is 1 and 0.91 is 2.
    // Above 1 there is no class, given as -1.
    int size;
  } cases[] = {{0.5f, 0}, {0.8f, 0}, {0.81f, 1}, {0.85f, 1}, {0.9f, 1}, {0.91f, 2}, {1.f, 2}, {1.01f, -1}, {1.3f, -1}};
  for (const Case& c : cases) EXPECT_EQ(ContestantSizeClass(c.scale), c.size) << c.scale;
}

}  // namespace
