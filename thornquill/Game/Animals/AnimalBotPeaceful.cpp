#include "thornquill/Game/Animals/AnimalBotPeaceful.h"

#include "thornquill/Game/Animals/EatableBot.h"

namespace Thornquill::Game {

void AnimalBotPeasful::OnEnabled() {
  ApplyLevel();
  // The peaceful animal starts at its full levelled health.
  SetMaxHealth(maxHealthWithLevel);
  SetCurrHealth(MaxHealth());
  enemy.Reset();
  currentAgressiveness = false;
}

void AnimalBotPeasful::OnFirstFrame() {
  FirstFrameSetup(false, &EatableBot::peBot);
  currentState = State::Idle;
}

void AnimalBotPeasful::OnFrame() { FightStep(currentAgressiveness); }

}  // namespace Thornquill::Game
