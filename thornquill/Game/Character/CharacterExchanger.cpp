/*
 * Passes a template name on to the character's adapter; without an adapter nothing happens.
 */
#include "thornquill/Game/Character/CharacterExchanger.h"

#include "thornquill/Game/Character/CharacterComponentInfo.h"

namespace Thornquill::Game {

void CharacterExchanger::ChangeCharacter(std::string_view obj) {
  if (charInfo) charInfo->ChangeCharacter(obj);
}

}  // namespace Thornquill::Game
