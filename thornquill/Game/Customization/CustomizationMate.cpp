/*
 * Gives an animal the look of a character record: the breed's model, its body and skin colours,
 * and the picture on its map marker. OnCreate makes sure there is a marker, and Setup then dresses
 * the animal from the record it is given. When the component is enabled while the player has no
 * mate, it runs Setup on the player's own record and afterwards turns the marker to the other sex.
 * The steps stand apart from each other, so a breed without a model of its own still gets its
 * marker and colours.
 */
#include "thornquill/Game/Customization/CustomizationMate.h"

#include <glm/vec3.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"

namespace Thornquill::Game {

using Skills::SkillData;

std::string CustomizationMate::MateTemplateOf(const std::string& animalName) { return "Mate/" + animalName; }

std::string MapMarker::PictureOf(const std::string& skinName, SkillData::Gender sex) {
  return skinName + (sex == SkillData::Gender::Female ? "_female" : "_male");
}

void MapMarker::Show(const std::string& skinName, SkillData::Gender sex) {
  picture = PictureOf(skinName, sex);
  gender = sex;
}

// A pointer set on the component wins over the hub's. With neither the result is null, so callers
// test it.
Data::CustomizationData* CustomizationMate::Customization() const {
  if (customization) return customization;
  Data::GameData* hub = Data::GameData::Instance();
  return hub ? hub->customizationData : nullptr;
}

SkillData* CustomizationMate::Skills() const {
  if (skillData) return skillData;
  Data::GameData* hub = Data::GameData::Instance();
  return hub ? hub->skillData : nullptr;
}

// Both indices are checked against the loaded lists before use, so null covers missing data, an
// unknown breed and an unknown skin alike. In a breed with three skins, avatarNum 2 gives the last
// one, while 3 and -1 give null.
const Data::Skin* CustomizationMate::SkinOf(const SkillData::CharacterSkills& r) const {
  const Data::CustomizationData* data = Customization();
  if (!data || r.breedNum < 0 || r.breedNum >= static_cast<int>(data->animal.size())) return nullptr;
  const auto& skins = data->animal[static_cast<std::size_t>(r.breedNum)].skins;
  if (r.avatarNum < 0 || r.avatarNum >= static_cast<int>(skins.size())) return nullptr;
  return &skins[static_cast<std::size_t>(r.avatarNum)];
}

void CustomizationMate::OnCreate() {
  if (!charInfo) charInfo = FindComponent<CharacterComponentInfo>();
  if (!mapSprite) {
    auto& icon = Owner().CreateChild("MapIcon");
    mapSprite = &icon.AddComponent<MapMarker>();
  }
}

void CustomizationMate::Setup(std::shared_ptr<SkillData::CharacterSkills> charact) {
  character = std::move(charact);
  if (!character) return;
  const Data::Skin* skin = SkinOf(*character);
  if (MapMarker* marker = mapSprite.Get()) marker->Show(skin ? skin->playerSkin : std::string(), character->gender);
  // The breed's own model, once the breed has one, on the family's layer.
  const Data::CustomizationData* data = Customization();
  if (CharacterComponentInfo* adapter = charInfo.Get();
      adapter && data && character->breedNum >= 0 && character->breedNum < static_cast<int>(data->animal.size())) {
    const std::string model = MateTemplateOf(data->animal[static_cast<std::size_t>(character->breedNum)].animalName);
    if (Owner().OwnerScene().OwnerRuntime().HasPrefab(model)) {
      int layer = engine::Layers::NameToLayer(kAlly);
      // A negative number means no layer has this name yet, so it is defined on the spot.
      if (layer < 0) layer = engine::Layers::Define(kAlly);
      adapter->ChangeCharacter(model, layer, kAlly);
    }
  }
  // Fetched after the swap above, so the scale and colours go to the new model and not to the one
  // it replaced.
  engine::SceneNode* model = nullptr;
  if (CharacterComponentInfo* adapter = charInfo.Get()) model = adapter->ModelTransform();
  if (model) model->SetLocalScale(glm::vec3(1.f));
  // The breed's body and the skin's colours on the member's animal (the model the adapter
  // holds, or the animal drawn on this object itself).
  auto* animal = (model ? model->Owner() : Owner()).FindComponentInChildren<engine::render::AnimalModel>();
  const engine::render::AnimalSkin* material =
      data ? data->MaterialOf(character->breedNum, character->avatarNum) : nullptr;
  // The material is null whenever data is, so this test also covers the use of data.
  if (animal && material) animal->SetLook(data->animal[static_cast<std::size_t>(character->breedNum)].body, *material);
}

void CustomizationMate::OnEnabled() {
  SkillData* data = Skills();
  if (!data || !data->HasNoCosort()) return;
  std::shared_ptr<SkillData::CharacterSkills> player = data->GetPlayerStats();
  if (!player) return;
  // The mate candidate: the other sex at its full size, in the player's breed and skin.
  const SkillData::Gender other =
      player->gender == SkillData::Gender::Male ? SkillData::Gender::Female : SkillData::Gender::Male;
  if (const Data::CustomizationData* c = Customization();
      c && player->breedNum >= 0 && player->breedNum < static_cast<int>(c->animal.size())) {
    const auto& size = c->animal[static_cast<std::size_t>(player->breedNum)].animalSize;
    // The size goes on this object's own node, because Setup sets the model's local scale back to
    // 1.
    Node().SetLocalScale(glm::vec3(other == SkillData::Gender::Female ? size.femaleMaxScale : size.maleMaxScale));
  }
  Setup(player);
  const Data::Skin* skin = SkinOf(*player);
  // Setup has just shown the marker for the record's own sex, so this must come after it. For a
  // male player the marker goes from the "_male" picture to the "_female" one; the shared record
  // keeps the player's gender.
  if (MapMarker* marker = mapSprite.Get()) marker->Show(skin ? skin->playerSkin : std::string(), other);
}

}  // namespace Thornquill::Game
