#pragma once
// BotControllerSpawnOnCertainLayer: a BotController whose spawn points lie below an allowed
// surface: once a downward ray lands on an allowed layer, a second ray goes on down from
// that point and the bot is put where it meets a layer of `skipToIntersectionToLayer`.
// A first hit with nothing of those layers beneath it ends the search with no spot.
#include <cstdint>

#include "thornquill/Game/Spawning/BotController.h"

namespace Thornquill::Game {

class BotControllerSpawnOnCertainLayer : public BotController {
 public:
  // How far the second ray reaches below the first hit.
  static constexpr float kSecondRayLength = 100.f;

  // Layers on which the second ray must land.
  std::uint32_t skipToIntersectionToLayer = 0;

  std::optional<glm::vec3> FindPositionForSpawn() override;
};

}  // namespace Thornquill::Game
