/*
 * Turns a node toward its target from the horizontal offset alone, so a height difference never
 * tilts it.
 */
#include "thornquill/Game/IDamageable.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneNode.h"

namespace Thornquill::Game {

void TurnToFace(engine::SceneNode& self, IDamageable* target) {
  engine::SceneNode* at = target ? target->Position() : nullptr;
  if (!at) return;
  const glm::vec3 to = at->Position() - self.Position();
  // Heading zero points along +z: an offset of (1, 0, 0) gives a yaw of about 1.57 rad.
  if (to.x * to.x + to.z * to.z > 1e-8f) self.SetRotation(glm::quat(glm::vec3(0.f, std::atan2(to.x, to.z), 0.f)));
}

}  // namespace Thornquill::Game
