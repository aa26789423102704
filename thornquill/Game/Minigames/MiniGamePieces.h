#pragma once
// The minigames' setups as mission pieces (content/missions.json): each builds its own
// camera, overlay, instructions and props around a MiniGameController.
//
//   MiniGameFootballDistance   the distance kick at the piece's spot, kicking along its yaw
//   MiniGameTapIcon            tap-the-icons on a play area of the screen
//   MiniGameTapIconKind        one kind of icon for the tap-the-icons piece before it
#include <string>

#include "thornquill/Game/MissionPieces/MissionTemplates.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

// The runtime template of the distance kick's ball.
inline constexpr const char* kKickBallTemplate = "KickBall";

// Builds the minigame piece `p` on its object `o` (under the mission's `root`).
void BuildMiniGamePiece(const MissionTemplates::Piece& p, engine::SceneObject& o, engine::SceneObject& root,
                        engine::Scene& scene);

}  // namespace Thornquill::Data::Levels
