#pragma once
// Gives experience to the player's record or to any family member's.
#include <memory>

#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Game {

class SkillController : public engine::SceneComponent {
 public:
  // Both taken on the first frame from the data hub.
  Skills::SkillData* skills = nullptr;
  std::shared_ptr<Skills::SkillData::CharacterSkills> playerSkills;

  void AddXpToPlayer(int xpPoints);
  void AddXpToCharacter(Skills::SkillData::CharacterSkills& character, int xpPoints);

 protected:
  void OnFirstFrame() override;
};

}  // namespace Thornquill::Game
