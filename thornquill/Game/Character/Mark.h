#pragma once
// A ground-contact point on a character's model (the paws).
#include <glm/vec3.hpp>

#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class Mark : public engine::SceneComponent {
 public:
  // World position of the mark.
  glm::vec3 Position() const;
};

}  // namespace Thornquill::Game
