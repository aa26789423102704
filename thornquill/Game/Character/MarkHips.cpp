/*
 * Reads the hips' position from the scene node on every call.
 */
#include "thornquill/Game/Character/MarkHips.h"

#include "engine/core/SceneNode.h"

namespace Thornquill::Game {

glm::vec3 MarkHips::Position() const { return Node().Position(); }

}  // namespace Thornquill::Game
