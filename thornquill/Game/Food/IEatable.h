#pragma once
// Food the player can eat: a food item on the ground or the body of a dead animal.
namespace Thornquill::Game {

class IEatable {
 public:
  virtual ~IEatable() = default;
  virtual void Eaten() = 0;
};

}  // namespace Thornquill::Game
