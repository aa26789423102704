#pragma once
#include <vector>

#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

// Breed and skin ownership, the current breed and skin, the phenotype and three flags.
class CustomizationSaveData : public ISavable {
 public:
  // One breed: owned for the player / the babies, and the same for each of its skins.
  struct SaveAnimal {
    bool playerBoughtAnimal = false;
    bool babyBoughtAnimal = false;
    std::vector<bool> playerBoughtSkin;
    std::vector<bool> babyBoughtSkin;

    SaveAnimal() = default;
    SaveAnimal(bool playerBoughtAnimal, bool babyBoughtAnimal, const std::vector<bool>& playerBoughtSkin,
               const std::vector<bool>& babyBoughtSkin)
        : playerBoughtAnimal(playerBoughtAnimal),
          babyBoughtAnimal(babyBoughtAnimal),
          playerBoughtSkin(playerBoughtSkin),
          babyBoughtSkin(babyBoughtSkin) {}
  };

  bool firstLaunch = false;
  bool showTutorial = false;
  int cameraIndex = 0;
  std::vector<SaveAnimal> animals;
  Data::CustomizationData::Phenotype phenotype;
  int skinCurrentIndex = 0;
  int animalCurrentIndex = 0;

  Data::CustomizationData* Data() const;
  void Save() override;
  void Load() override;
  void LoadDefault() override;

 private:
  void ApplyAnimals(Data::CustomizationData& data) const;
};

}  // namespace Thornquill::Data
