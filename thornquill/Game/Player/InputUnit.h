#pragma once
// InputUnit: one button binding of the player's input: a named virtual button (held by a
// key, a controller button or an on-screen button) or a keyboard key.
#include <string>

#include "engine/input/Keys.h"

namespace Thornquill::Game {

enum class InputType : int { Input = 0, Key = 1 };

class InputUnit {
 public:
  std::string name = "Name";
  // The virtual button's name.
  std::string input = "Value";
  engine::input::Key key = engine::input::Key::None;
  InputType type = InputType::Input;

  InputUnit() = default;
  InputUnit(engine::input::Key key, std::string button) : input(std::move(button)), key(key) {}
  explicit InputUnit(std::string button) : input(std::move(button)), type(InputType::Input) {}
  explicit InputUnit(engine::input::Key key) : key(key), type(InputType::Key) {}

  // True while the key (type Key) or the virtual button (type Input) is held.
  bool GetInput() const;
};

}  // namespace Thornquill::Game
