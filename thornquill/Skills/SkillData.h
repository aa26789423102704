#pragma once
// The experience records of the player, the consort and each baby, in one observable list.
// The whole list is saved and restored (SkillSaveData).
#include <memory>
#include <optional>
#include <string>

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
  };

  using CharacterList = Utils::ObservableList<std::shared_ptr<CharacterSkills>>;
  CharacterList characters;
};

}  // namespace Thornquill::Skills
