#pragma once
// AnimalBotPeaceful: the peaceful animal. It wanders until something hits it; from then on,
// until it is disabled, it chases and bites like the aggressive one.
#include "thornquill/Game/Animals/AnimalBotFighter.h"

namespace Thornquill::Game {

class AnimalBotPeaceful : public AnimalBotFighter {
 public:
  bool currentAgressiveness = false;

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnHurt() override { currentAgressiveness = true; }
};

}  // namespace Thornquill::Game
