#pragma once
#include <memory>
#include <vector>

#include "thornquill/Data/SaveData.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Skills {

// Every character's experience record (player, consort, babies), in list order.
class SkillSaveData : public Data::ISavable {
 public:
  std::vector<std::shared_ptr<SkillData::CharacterSkills>> characters;

  SkillData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;
};

}  // namespace Thornquill::Skills
