#pragma once
// BotController: the ordinary spawner of wild animals (or any Bot). Every `spawnTime`
// seconds it drops one bot, a template name drawn from `botNames`, on allowed ground in the
// ring between `spawnMinRadius` and `spawnMaxRadius` around the player while fewer than
// `maxObjectCount` are out, and hands back to the pool the first of its bots that strayed
// beyond `spawnDestroyRadius`.
//
// Set the fields before the component is created (build the object inside a
// Runtime::DeferScope, or inactive): the interval and the recall radius are read then. It
// lists itself in the scene hub's `botControllers` and takes the player's adapter from the
// hub's `playerInfo` on its first frame.
//
// Two gates keep a fresh player safe: nothing is spawned while the player's character level
// (the player's skill record) is below `minPlayerLevel`, and during the first `quietSeconds`
// of game time since the scene loaded no aggressive animal is put within `quietRadius`
// (horizontally) of any of `quietPoints` (the player's start, the home door).
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "thornquill/Game/Spawning/Spawner.h"

namespace Thornquill::Game {

class BotController : public Spawner {
 public:
  // Names of the pool templates this spawner hands out.
  std::vector<std::string> botNames;
  // Tries per spawn-point search.
  int iterationsForFindPosition = 50;
  // spawnDestroyRadius squared, taken when the spawner is created.
  float spawnDestroyRadiusSquare = 0.f;
  // The player's character level from which this spawner hands anything out (0: always).
  int minPlayerLevel = 0;
  std::vector<glm::vec3> quietPoints;
  float quietRadius = 25.f;
  float quietSeconds = 60.f;

  // The player's character level, 1 when there is no skill record to ask.
  static int PlayerLevel();

  // Puts an instance of the template at a random spot around the player; does nothing
  // when no spot is found.
  void Spawn(const std::string& name);
  // A random point of allowed ground around the player, or empty.
  virtual std::optional<glm::vec3> FindPositionForSpawn();

 protected:
  void OnCreate() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  // An aggressive animal near a quiet point while the scene is young.
  bool RefuseAt(const Bot& bot, const glm::vec3& position) const override;

 private:
  engine::Routine SpawnRoutine();
  engine::Routine RecallRoutine();
  void RegisterWithHub();
  void UnregisterFromHub();
};

}  // namespace Thornquill::Game
