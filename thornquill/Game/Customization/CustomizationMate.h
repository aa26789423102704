#pragma once
// The look of a family member and of the mate candidate: the member's breed model, its skin
// and its map marker (the skin's picture for the member's sex).
//
// The mate candidate (a CustomizationMate enabled while the player has no mate) wears the
// player's breed and skin, at the full size of the other sex (a male player's candidate at
// the breed's female maximum scale) and with the other sex's marker.
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data {
class CustomizationData;
class Skin;
}  // namespace Thornquill::Data

namespace Thornquill::Game {

class CharacterComponentInfo;

// The marker a map shows for an animal: which picture, for which sex.
class MapMarker : public engine::SceneComponent {
 public:
  std::string picture;
  Skills::SkillData::Gender gender = Skills::SkillData::Gender::Male;
  void Show(const std::string& skinName, Skills::SkillData::Gender sex);
  // The picture of a skin for a sex: "<playerSkin>_female" or "<playerSkin>_male".
  static std::string PictureOf(const std::string& skinName, Skills::SkillData::Gender sex);
};

class CustomizationMate : public engine::SceneComponent {
 public:
  // The tag and layer of family models.
  static constexpr const char* kAlly = "Ally";

  std::shared_ptr<Skills::SkillData::CharacterSkills> character;
  engine::Ref<CharacterComponentInfo> charInfo;
  engine::Ref<MapMarker> mapSprite;
  // The data hub's assets unless set.
  Data::CustomizationData* customization = nullptr;
  Skills::SkillData* skillData = nullptr;

  void Setup(std::shared_ptr<Skills::SkillData::CharacterSkills> charact);
  // The template of a breed's family model ("Mate/<animalName>"); while a breed has none the
  // member keeps the model it was made with.
  static std::string MateTemplateOf(const std::string& animalName);

 protected:
  void OnCreate() override;
  void OnEnabled() override;

 private:
  Data::CustomizationData* Customization() const;
  Skills::SkillData* Skills() const;
  const Data::Skin* SkinOf(const Skills::SkillData::CharacterSkills& record) const;
};

}  // namespace Thornquill::Game
