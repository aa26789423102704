/*
 * Reads the mark's position from its scene node on every call.
 */
#include "thornquill/Game/Character/Mark.h"

#include "engine/core/SceneNode.h"

namespace Thornquill::Game {

glm::vec3 Mark::Position() const { return Node().Position(); }

}  // namespace Thornquill::Game
