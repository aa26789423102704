#pragma once
// The throwing minigames' setups as mission pieces (content/missions.json). Both face north
// (+z): a throw's force is in world axes, so the piece's yaw is not used.
//
//   MiniGameBallToTarget   a hoop on a post with a backboard, a rack of balls before it
//   MiniGameFootball       a goal with targets gliding on closed paths before it, balls on
//                          kick spots
#include <string>

#include "thornquill/Game/MissionPieces/MissionTemplates.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

// The layer the throwing games' balls are on (their spawn points count as taken by them).
inline constexpr const char* kBallGameLayer = "MiniGameBall";

// Whether `type` is one of the pieces built here.
bool IsBallGamePiece(const std::string& type);
// Builds the piece `p` on its object `o` (under the mission's `root`).
void BuildBallGamePiece(const MissionTemplates::Piece& p, engine::SceneObject& o, engine::SceneObject& root,
                        engine::Scene& scene);

}  // namespace Thornquill::Data::Levels
