/*
 * Moves character records between the live skill data and the save record, and sets up the single
 * default character. Save, Load and LoadDefault do nothing when Data() finds no hub or no skill
 * data.
 */
#include "thornquill/Data/SkillSaveData.h"

#include "thornquill/Data/GameData.h"

namespace Thornquill::Data {

Skills::SkillData* SkillSaveData::Data() const {
  auto* hub = Thornquill::Data::GameData::Instance();
  return hub ? hub->skillData : nullptr;
}

void SkillSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  characters.clear();
  // Each record is copied into a new object, so the saved one stays apart from the live one. Null
  // entries are skipped.
  for (const auto& c : data->characters)
    if (c) characters.push_back(std::make_shared<Skills::SkillData::CharacterSkills>(*c));
}

// The stored records become the live ones, in a new list, without an Added event.
void SkillSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  data->characters = Skills::SkillData::CharacterList();
  data->characters.AddRange(characters);
}

void SkillSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  data->characters = Skills::SkillData::CharacterList();
  data->characters.Add(std::make_shared<Skills::SkillData::CharacterSkills>(
      "Player", Skills::SkillData::CharType::Player, Skills::SkillData::Gender::Male));
}

}  // namespace Thornquill::Data
