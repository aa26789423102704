#pragma once
// Keys for trying the game flow in a development build, until the health bar and the
// missions report deaths and wins themselves: F9 kills the player (the game-over screen),
// F10 wins a practice mission on the scene's win screen (reward 100 gold, 50 experience).
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class GameFlowDebugKeys : public engine::SceneComponent {
 public:
  static constexpr int kPracticeReward = 100;
  static constexpr int kPracticeXp = 50;

 protected:
  void OnFrame() override;
};

}  // namespace Thornquill::Game
