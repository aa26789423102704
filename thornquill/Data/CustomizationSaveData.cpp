#include "thornquill/Data/CustomizationSaveData.h"

#include "thornquill/Data/GameData.h"

namespace Thornquill::Data {

using Data::CustomizationData;

CustomizationData* CustomizationSaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->customizationData : nullptr;
}

void CustomizationSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  firstLaunch = data->firstLaunch;
  showTutorial = data->showTutorial;
  cameraIndex = data->cameraIndex;
  animals.clear();
  for (const auto& breed : data->animal) {
    const std::size_t skins = breed.skins.size();
    animals.emplace_back(false, false, std::vector<bool>(skins, false), std::vector<bool>(skins, false));
  }
  for (std::size_t i = 0; i < data->animal.size(); ++i) {
    const auto& breed = data->animal[i];
    animals[i].babyBoughtAnimal = breed.babyBought;
    animals[i].playerBoughtAnimal = breed.bought;
    for (std::size_t j = 0; j < breed.skins.size(); ++j) {
      animals[i].playerBoughtSkin[j] = breed.skins[j].bought;
      animals[i].babyBoughtSkin[j] = breed.skins[j].babyBought;
    }
  }
  skinCurrentIndex = data->skinCurrentIndex;
  animalCurrentIndex = data->animalCurrentIndex;
  phenotype = CustomizationData::Phenotype(data->phenotype);
}

// Breeds and skins the save does not know (a save from a build with fewer of them) get
// their new-game ownership: the first breed, and the first skin of every breed, owned.
// Stored breeds and skins this build no longer has are ignored.
void CustomizationSaveData::ApplyAnimals(CustomizationData& data) const {
  for (std::size_t i = 0; i < data.animal.size(); ++i) {
    auto& breed = data.animal[i];
    const SaveAnimal* stored = i < animals.size() ? &animals[i] : nullptr;
    breed.babyBought = stored ? stored->babyBoughtAnimal : i == 0;
    breed.bought = stored ? stored->playerBoughtAnimal : i == 0;
    for (std::size_t j = 0; j < breed.skins.size(); ++j) {
      auto& skin = breed.skins[j];
      skin.bought =
          stored && j < stored->playerBoughtSkin.size() ? static_cast<bool>(stored->playerBoughtSkin[j]) : j == 0;
      skin.babyBought =
          stored && j < stored->babyBoughtSkin.size() ? static_cast<bool>(stored->babyBoughtSkin[j]) : j == 0;
    }
  }
}

void CustomizationSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  data->firstLaunch = firstLaunch;
  data->showTutorial = showTutorial;
  data->cameraIndex = cameraIndex;
  ApplyAnimals(*data);
  // A breed the content does not have is worn as the first breed with its first skin; a skin
  // its breed does not have, as that breed's first skin.
  const bool breedKnown = data->HasBreed(animalCurrentIndex);
  data->animalCurrentIndex = breedKnown ? animalCurrentIndex : 0;
  data->skinCurrentIndex = breedKnown && data->HasSkin(animalCurrentIndex, skinCurrentIndex) ? skinCurrentIndex : 0;
  data->phenotype.SetValues(phenotype);
}

void CustomizationSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  data->firstLaunch = firstLaunch = true;
  data->showTutorial = showTutorial = true;
  data->cameraIndex = cameraIndex = 0;
  animals.clear();
  for (std::size_t i = 0; i < data->animal.size(); ++i) {
    std::vector<bool> skins(data->animal[i].skins.size(), false);
    if (!skins.empty()) skins[0] = true;
    animals.emplace_back(i == 0, i == 0, skins, skins);
  }
  ApplyAnimals(*data);
  data->skinCurrentIndex = 0;
  data->animalCurrentIndex = 0;
  data->phenotype = CustomizationData::Phenotype();
}

}  // namespace Thornquill::Data
