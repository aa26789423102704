#pragma once
// The hips of a character's model: the point that floats at the water level.
#include <glm/vec3.hpp>

#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class MarkHips : public engine::SceneComponent {
 public:
  // World position of the mark.
  glm::vec3 Position() const;
};

}  // namespace Thornquill::Game
