#include "thornquill/Game/Animals/AnimalBotPeaceful.h"

#include "thornquill/Game/Animals/EatableBot.h"

namespace Thornquill::Game {

void AnimalBotPeaceful::OnEnabled() {
  ApplyLevel();
  // The peaceful animal starts at its full levelled health.
  SetMaxHealth(maxHealthWithLevel);
  SetCurrHealth(MaxHealth());
  enemy.Reset();
  currentAgressiveness = false;
}

void AnimalBotPeaceful::OnFirstFrame() {
  FirstFrameSetup(false, &EatableBot::peBot);
  currentState = State::Idle;
}

void AnimalBotPeaceful::OnFrame() { FightStep(currentAgressiveness); }

}  // namespace Thornquill::Game
