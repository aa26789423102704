#pragma once
// AnimalBot: the aggressive animal. It wanders, chases its enemy (at first the player) once
// it comes near and bites it, at most once every two seconds.
#include "thornquill/Game/Animals/AnimalBotFighter.h"

namespace Thornquill::Game {

class AnimalBot : public AnimalBotFighter {
 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
};

}  // namespace Thornquill::Game
