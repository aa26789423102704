#pragma once
// CharacterExchanger: asks a character's adapter to put on another model (the breed shop
// tries breeds on with it).
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class CharacterComponentInfo;

class CharacterExchanger : public engine::SceneComponent {
 public:
  engine::Ref<CharacterComponentInfo> charInfo;

  // `obj` names the model's template.
  void ChangeCharacter(std::string_view obj);
};

}  // namespace Thornquill::Game
