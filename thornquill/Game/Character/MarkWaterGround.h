#pragma once
// The point of a character's model that touches the bottom while it swims.
#include <glm/vec3.hpp>

#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class MarkWaterGround : public engine::SceneComponent {
 public:
  // World position of the mark.
  glm::vec3 Position() const;
};

}  // namespace Thornquill::Game
