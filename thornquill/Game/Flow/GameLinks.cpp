/*
 * Finds the hub's links that the scene left undecided, logs an error for each and sums the result
 * up as one yes or no.
 */
#include "thornquill/Game/Flow/GameLinks.h"

#include "engine/core/Log.h"
#include "thornquill/Game/Flow/GameState.h"

namespace Thornquill::Game {

std::vector<std::string> GameLinks::Undecided() const {
  std::vector<std::string> names;
  // Tests Decided, not Get, so a link set to none is not listed.
  if (!missions.Decided()) names.emplace_back("missions");
  if (!achievements.Decided()) names.emplace_back("achievements");
  return names;
}

bool ReportUndecidedLinks(const GameState& hub, std::string_view sceneName) {
  const auto undecided = hub.links.Undecided();
  for (const auto& name : undecided)
    engine::Log::Error(
        "scene '{}': the game state hub's '{}' link is not set (set the feature, or none if the scene has none)",
        sceneName, name);
  return undecided.empty();
}

}  // namespace Thornquill::Game
