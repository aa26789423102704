#pragma once
// GameTown: the game scene as the game builds it, for the tests that play it — the real town,
// the animal, the quest givers and their missions, the HUD — in a fresh data folder.
//
//   testing_support::GameTown town;               // quiet: no spawned animals, no walkers
//   town.OfferNext("kickBall");                   // the next giver offers this mission
//   town.Meet("Baker");                           // the animal walks into that giver
//   town.Click("GameCanvas/QuestProposal/Accept"); // a mouse click through the input layer
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "tests/support/TempDir.h"

namespace Thornquill::Data::Levels {
class Level;
class QuestController;
class QuestGUIController;
class QuestGiver;
}  // namespace Thornquill::Data::Levels
namespace Thornquill::Game {
class GameState;
}

namespace testing_support {

struct GameTownOptions {
  // The spawners and walkers switched off: nobody else about but the animal and the givers.
  bool quiet = true;
  // A development build (its shortcuts, an ad break before every ad).
  bool development = false;
};

class GameTown {
 public:
  explicit GameTown(GameTownOptions options = {});
  ~GameTown();
  GameTown(const GameTown&) = delete;
  GameTown& operator=(const GameTown&) = delete;

  TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;

  // An object of the running scene by its path from the root, or nullptr.
  engine::SceneObject* Find(const std::string& path);
  // Whether that object is there and shown.
  bool Shown(const std::string& path);
  // The player's animal (the model that moves).
  engine::SceneObject& Animal();
  // Puts the animal at `at`, keeping its heading.
  void Put(const glm::vec3& at);
  Thornquill::Game::GameState& Hub();
  Thornquill::Data::Levels::QuestController& Quests();
  Thornquill::Data::Levels::QuestGUIController& Gui();
  Thornquill::Data::Levels::QuestGiver& Giver(const std::string& id);
  // A mission by its id (throws when there is none).
  Thornquill::Data::Levels::Level& Level(const std::string& id);
  // Makes `id` the next offer: every other mission has been offered far more often.
  Thornquill::Data::Levels::Level& OfferNext(const std::string& id);
  // The animal walks into the giver (from a few metres off, so its trigger sees it come in).
  void Meet(Thornquill::Data::Levels::QuestGiver& giver);
  void Meet(const std::string& giverId) { Meet(Giver(giverId)); }
  // A mouse click on the middle of a button, through the input layer, then `frames` frames.
  void Click(const std::string& path, int frames = 2);
  int Gold();
  // Runs the game for `s` seconds of fixed frames.
  void Seconds(float s);
};

}  // namespace testing_support
