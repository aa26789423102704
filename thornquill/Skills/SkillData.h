#pragma once
// The experience records of the player, the consort and each baby, in one observable list.
// The whole list is saved and restored (SkillSaveData).
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"
#include "thornquill/Utils/ObservableList.h"

namespace Thornquill::Skills {

class SkillData : public engine::DataAsset {
 public:
  enum class CharType : int { Player = 0, Consort = 1, Baby = 2 };
  enum class Gender : int { Male = 0, Female = 1 };
  enum class Skill : int { Life = 0, Energy = 1, Attack = 2 };

  class CharacterSkills {
   public:
    engine::EventList<int> LevelChanged;
    engine::EventList<> XpChanged;
    engine::EventList<> SkillPointsChanged;
    // A save may hold a character without a name; it reads as empty.
    std::optional<std::string> name;
    int skillPointsAvailable = 0;
    int skillLifePoints = 0;
    int skillEnergyPoints = 0;
    int skillAttackPoints = 0;
    int level = 1;
    int currentXp = 0;
    CharType charType = CharType::Player;
    Gender gender = Gender::Male;
    int avatarNum = 0;
    int breedNum = 0;

    CharacterSkills(std::string name, CharType type, Gender gender);
    CharacterSkills(int breedNum, int avatarNum, std::string name, CharType type, Gender gender);
    // Copies every data member; the copy's events have no subscribers.
    CharacterSkills(const CharacterSkills& other) = default;
    CharacterSkills(int breedNum, int avatarNum, std::optional<std::string> name, int skillAvailable, int skillLife,
                    int skillAttack, int skillEnergy, int level, int currentXp, CharType charType, Gender gender);
    CharacterSkills& operator=(const CharacterSkills&) = delete;

    std::string Name() const { return name.value_or(std::string()); }
    void SetName(std::string n) { name = std::move(n); }
    int Level() const { return level; }
    int CurrentXp() const { return currentXp; }
    int SkillPointsAvailable() const { return skillPointsAvailable; }
    int AttackSkillPoints() const { return skillAttackPoints; }
    int EnergySkillPoints() const { return skillEnergyPoints; }
    int LifeSkillPoints() const { return skillLifePoints; }

    // Experience needed to leave the current level: the table up to level 20, then the
    // table's last value times the levels above 20.
    int NeedXpForLevelUp() const;
    // A positive gain adds experience; reaching the requirement gains one level (never
    // more per call, never above kMaxLevel; the surplus stays) and one skill point. Raises LevelChanged (new
    // level) on a level-up, then XpChanged.
    void AddXp(int xp);
    // Spends an available point on the skill; raises SkillPointsChanged.
    void AddSkillPoint(Skill skill);
  };

  using CharacterList = Utils::ObservableList<std::shared_ptr<CharacterSkills>>;
  CharacterList characters;

  // Experience to advance from level n (n = 0…19; entry 0 is never used, levels start at 1).
  static constexpr std::array<int, 20> kLevelXpTable{50,   100,  150,  225,  290,  390,  500,  640,  780,  1000,
                                                     1200, 1600, 1900, 2300, 2700, 3200, 3800, 4500, 5500, 6900};
  static constexpr int kMaxLevelDeterminedInTable = 20;
  // The highest level: the last one whose requirement (6900 per level above 20) fits in an
  // int. Experience gains stop levelling there; a save holding a higher level is read as it.
  static constexpr int kMaxLevel = kMaxLevelDeterminedInTable + INT_MAX / kLevelXpTable[kMaxLevelDeterminedInTable - 1];

  // Every character of the type, in list order (empty when there is none).
  std::vector<std::shared_ptr<CharacterSkills>> GetCharsOfType(CharType type) const;
  // The first Player record, or empty.
  std::shared_ptr<CharacterSkills> GetPlayerStats() const;
  // No character is the consort (the name is spelled so).
  bool HasNoCosort() const;
};

}  // namespace Thornquill::Skills
