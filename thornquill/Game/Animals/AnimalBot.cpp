#include "thornquill/Game/Animals/AnimalBot.h"

#include "thornquill/Game/Animals/EatableBot.h"

namespace Thornquill::Game {

void AnimalBot::OnEnabled() {
  ApplyLevel();
  // A fresh life starts from the base health, below the levelled maximum.
  SetCurrHealth(health);
  enemy.Reset();
}

void AnimalBot::OnFirstFrame() {
  FirstFrameSetup(true, &EatableBot::anBot);
  currentState = State::Idle;
}

void AnimalBot::OnFrame() { FightStep(true); }

}  // namespace Thornquill::Game
