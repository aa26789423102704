/*
 * Reads the bottom point's position from its node on every call.
 */
#include "thornquill/Game/Character/MarkWaterGround.h"

#include "engine/core/SceneNode.h"

namespace Thornquill::Game {

glm::vec3 MarkWaterGround::Position() const { return Node().Position(); }

}  // namespace Thornquill::Game
