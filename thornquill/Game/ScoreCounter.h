#pragma once
// A score reader kept for scenes that ask for one; the level score lives in the hub.
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class ScoreCounter : public engine::SceneComponent {
 public:
  int GetCurrentScores() const { return 0; }
};

}  // namespace Thornquill::Game
