#pragma once
// The vehicle races' setups as mission pieces (content/missions.json):
//
//   MiniGameBoat     a boat on the water at the piece's spot and yaw, gates at `points`
//                    (x, z) on the water around it
//   MiniGameDriver   a car on the road at the piece's spot and yaw, gates at `points` along
//                    the road in the order given, and the town's water ending the drive
// Each builds its vehicle, chase camera, arrow, overlay (clock, reset, pedals and wheel) and
// instructions around a MiniGameController. Numbers: "timeToFinish" (seconds), "gateRadius".
#include "thornquill/Game/MissionPieces/MissionTemplates.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

// Whether the piece type is one of these.
bool IsVehiclePiece(const std::string& type);
// Builds the piece `p` on its object `o` (under the mission's `root`).
void BuildVehiclePiece(const MissionTemplates::Piece& p, engine::SceneObject& o, engine::SceneObject& root,
                       engine::Scene& scene);

}  // namespace Thornquill::Data::Levels
