#include "thornquill/Skills/SkillData.h"

#include <climits>
#include <cstdint>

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

int SkillData::CharacterSkills::NeedXpForLevelUp() const {
  constexpr int last = kLevelXpTable[kMaxLevelDeterminedInTable - 1];
  if (level < 0) return kLevelXpTable[0];  // a damaged save; never read outside the table
  if (level < kMaxLevelDeterminedInTable) return kLevelXpTable[static_cast<std::size_t>(level)];
  // A level-20 character needs experience like any other: the table has no entry of its
  // own for level 20, so it needs the last table value (6900), the same as level 21.
  // Without this, levels above the table (6900 per level above 20) would give level 20
  // a requirement of 0 and a free level on the next gain.
  if (level == kMaxLevelDeterminedInTable) return last;
  const std::int64_t need = static_cast<std::int64_t>(last) * (level - kMaxLevelDeterminedInTable);
  return need > INT_MAX ? INT_MAX : static_cast<int>(need);
}

void SkillData::CharacterSkills::AddXp(int xp) {
  if (xp <= 0) return;
  const std::int64_t sum = static_cast<std::int64_t>(currentXp) + xp;
  currentXp = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  const int need = NeedXpForLevelUp();
  if (currentXp >= need && level < kMaxLevel) {
    currentXp -= need;
    level += 1;
    skillPointsAvailable += 1;
    LevelChanged.Invoke(level);
  }
  XpChanged.Invoke();
}

void SkillData::CharacterSkills::AddSkillPoint(Skill skill) {
  if (skillPointsAvailable <= 0) return;
  switch (skill) {
    case Skill::Attack:
      ++skillAttackPoints;
      break;
    case Skill::Energy:
      ++skillEnergyPoints;
      break;
    case Skill::Life:
      ++skillLifePoints;
      break;
  }
  skillPointsAvailable -= 1;
  SkillPointsChanged.Invoke();
}

std::vector<std::shared_ptr<SkillData::CharacterSkills>> SkillData::GetCharsOfType(CharType type) const {
  std::vector<std::shared_ptr<CharacterSkills>> out;
  for (const auto& c : characters)
    if (c && c->charType == type) out.push_back(c);
  return out;
}

std::shared_ptr<SkillData::CharacterSkills> SkillData::GetPlayerStats() const {
  for (const auto& c : characters)
    if (c && c->charType == CharType::Player) return c;
  return nullptr;
}

bool SkillData::HasNoCosort() const {
  for (const auto& c : characters)
    if (c && c->charType == CharType::Consort) return false;
  return true;
}

}  // namespace Thornquill::Skills
