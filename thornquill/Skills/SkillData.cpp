#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Skills {

SkillData::CharacterSkills::CharacterSkills(std::string n, CharType type, Gender g)
    : name(std::move(n)), charType(type), gender(g) {}

SkillData::CharacterSkills::CharacterSkills(int breed, int avatar, std::string n, CharType type, Gender g)
    : name(std::move(n)), charType(type), gender(g), avatarNum(avatar), breedNum(breed) {}

SkillData::CharacterSkills::CharacterSkills(int breed, int avatar, std::optional<std::string> n, int skillAvailable,
                                            int skillLife, int skillAttack, int skillEnergy, int lvl, int xp,
                                            CharType type, Gender g)
    : name(std::move(n)),
      skillPointsAvailable(skillAvailable),
      skillLifePoints(skillLife),
      skillEnergyPoints(skillEnergy),
      skillAttackPoints(skillAttack),
      level(lvl),
      currentXp(xp),
      charType(type),
      gender(g),
      avatarNum(avatar),
      breedNum(breed) {}

}  // namespace Thornquill::Skills
