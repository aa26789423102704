/*
 * Passes experience gains on to Game::Links::AddXp, for a given character or for the player's
 * record looked up on the first frame. A gain for the player is dropped while that record is
 * empty.
 */
#include "thornquill/Skills/SkillController.h"

#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Flow/GameStateLinks.h"

namespace Thornquill::Skills {

void SkillController::OnFirstFrame() {
  Data::GameData* data = Data::GameData::Instance();
  skills = data ? data->skillData : nullptr;
  playerSkills = Game::Links::FindPlayerSkills();
}

void SkillController::AddXpToPlayer(int xpPoints) {
  if (playerSkills) AddXpToCharacter(*playerSkills, xpPoints);
}

void SkillController::AddXpToCharacter(SkillData::CharacterSkills& character, int xpPoints) {
  Game::Links::AddXp(character, xpPoints);
}

}  // namespace Thornquill::Skills
