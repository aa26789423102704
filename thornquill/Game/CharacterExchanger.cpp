/*
 * Forwards a template name to the adapter in charInfo, or does nothing without one.
 */
#include "thornquill/Game/CharacterExchanger.h"

#include "thornquill/Game/CharacterComponentInfo.h"

namespace Thornquill::Game {

void CharacterExchanger::ChangeCharacter(std::string_view obj) {
  if (charInfo) charInfo->ChangeCharacter(obj);
}

}  // namespace Thornquill::Game
