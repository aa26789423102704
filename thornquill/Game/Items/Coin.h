#pragma once
// Coin: gold a spawner puts in the world. Walking into it pays its value and sends it back
// to its spawner.
#include <string>

#include "thornquill/Game/Animals/Bot.h"

namespace Thornquill::Game {

class Coin : public Bot {
 public:
  int value = 1;
  std::string onTakeSound = "coin";
  float volume = 0.5f;

 protected:
  void OnEnabled() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool taken_ = false;
};

}  // namespace Thornquill::Game
