#include "thornquill/Game/Spawning/BotControllerSpawnOnCertainLayer.h"

namespace Thornquill::Game {

std::optional<glm::vec3> BotControllerSpawnOnCertainLayer::FindPositionForSpawn() {
  const std::optional<glm::vec3> p = PlayerPosition();
  if (!p) return std::nullopt;
  for (int i = 0; i < iterationsForFindPosition; ++i) {
    const std::optional<glm::vec3> start = DrawRayStart(*p);
    if (!start) continue;
    const std::optional<DownHit> first = CastDown(*start, kRayLength);
    if (!first || !(allowToSpawnMask & engine::Layers::Bit(first->layer))) continue;
    const std::optional<DownHit> second = CastDown(first->point, kSecondRayLength);
    if (second && (skipToIntersectionToLayer & engine::Layers::Bit(second->layer))) return second->point;
    // The allowed surface has nothing of the wanted layers beneath it: give up this search.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace Thornquill::Game
