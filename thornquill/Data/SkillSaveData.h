#pragma once
#include <memory>
#include <vector>

#include "thornquill/Data/SaveData.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data {

// Every character's experience record (player, consort, babies), in list order.
class SkillSaveData : public ISavable {
 public:
  std::vector<std::shared_ptr<Skills::SkillData::CharacterSkills>> characters;

  Skills::SkillData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Data
