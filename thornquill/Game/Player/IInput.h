#pragma once
// Movement commands: an input source (the player's stick and buttons, the family AI) writes
// them every physics step and a controller reads them.
namespace Thornquill::Game {

class IInput {
 public:
  virtual ~IInput() = default;
  virtual bool Jump() const = 0;
  virtual void SetJump(bool value) = 0;
  // Sprint.
  virtual bool Sprint() const = 0;
  virtual void SetSprint(bool value) = 0;
  virtual bool Attack() const = 0;
  virtual void SetAttack(bool value) = 0;
  // Turn, -1 (left) … 1 (right).
  virtual float Horizontal() const = 0;
  virtual void SetHorizontal(float value) = 0;
  // Forward -1 … 1; 2 means sprinting forward.
  virtual float Vertical() const = 0;
  virtual void SetVertical(float value) = 0;
  virtual bool Swim() const = 0;
  virtual void SetSwim(bool value) = 0;
};

}  // namespace Thornquill::Game
