#pragma once
// FoodSpawner: the spawner of the food laid out about the town. Each piece lies at its own
// spot; one that is eaten or picked up goes back to the pool and, `respawnTime` seconds of
// game time later, a fresh piece lies at the same spot again (as the coins keep coming back
// around the player, the food keeps coming back where it grows).
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Routine.h"
#include "thornquill/Game/Spawning/Spawner.h"

namespace Thornquill::Game {

class FoodSpawner : public Spawner {
 public:
  static constexpr float kRespawnSeconds = 30.f;

  // The pool template of the pieces.
  std::string foodTemplate;
  // Seconds of game time from a piece going back to the next one at its spot.
  float respawnTime = kRespawnSeconds;

  // Lays a piece of `foodTemplate` at `position` and lists it; nullptr when the pool has no
  // such template (or it carries no Bot).
  Bot* Place(const glm::vec3& position);
  // Takes the piece back and has another laid at its spot after `respawnTime`.
  void ReturnToPool(Bot& obj) override;

 private:
  engine::Routine LayAgain(glm::vec3 position);
};

}  // namespace Thornquill::Game
