/*
 * Passes experience points on to skill records, after taking the player's own record once from the
 * game data.
 */
#include "thornquill/Game/Player/SkillController.h"

#include "thornquill/Data/GameData.h"

namespace Thornquill::Game {

void SkillController::OnFirstFrame() {
  Data::GameData* data = Data::GameData::Instance();
  skills = data ? data->skillData : nullptr;
  playerSkills = skills ? skills->GetPlayerStats() : nullptr;
}

// While playerSkills is null, before the first frame or without game data, points are dropped
// silently.
void SkillController::AddXpToPlayer(int xpPoints) {
  if (playerSkills) AddXpToCharacter(*playerSkills, xpPoints);
}

void SkillController::AddXpToCharacter(Skills::SkillData::CharacterSkills& character, int xpPoints) {
  character.AddXp(xpPoints);
}

}  // namespace Thornquill::Game
