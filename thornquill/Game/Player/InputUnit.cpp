/*
 * Polls one binding's key or virtual button; a key binding set to None counts as not held.
 */
#include "thornquill/Game/Player/InputUnit.h"

#include "engine/input/Input.h"

namespace Thornquill::Game {

bool InputUnit::GetInput() const {
  auto& in = engine::input::Input::Get();
  if (type == InputType::Key) return key != engine::input::Key::None && in.KeyHeld(key);
  return in.ButtonHeld(input);
}

}  // namespace Thornquill::Game
