#pragma once
// Breeds and their skins, what of them the player and the family own, the breed and skin
// worn now, and the player's 21 body-shape values. Ownership, the current indices, the
// phenotype and three flags are saved (CustomizationSaveData); the breeds, their looks and
// the skins' materials are authored in content/customization.json.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"
#include "engine/render/AnimalModel.h"

namespace Thornquill::Data {

class CustomizationItem {
 public:
  bool bought = false;
  bool babyBought = false;
  int price = 0;
};

class Skin : public CustomizationItem {
 public:
  std::string playerSkin;  // material name (CustomizationData::materials)
  std::string skinSpriteMale;
  std::string skinSpriteFemale;
};

class Animal : public CustomizationItem {
 public:
  struct AnimalSize {
    float babyBaseScale = 0.5f;
    float babyGrowthSpeed = 0.1f;
    float maleMaxScale = 0.94f;
    float femaleMaxScale = 0.82f;
  };

  std::string animalName;
  // The breed's name as the shop shows it, by language code ("en", "de").
  std::map<std::string, std::string> title;
  std::string material;
  // The breed's model: empty means the breed is never swapped onto the player.
  std::string obj;
  // The model of a family member or mate candidate of this breed.
  std::string mateObj;
  // The body measures of the breed's model (what tells the breeds apart at a glance).
  engine::render::AnimalBuild body;
  std::vector<Skin> skins;
  AnimalSize animalSize;
};

class CustomizationData : public engine::DataAsset {
 public:
  class Phenotype {
   public:
    int neckThick = 0, neckSmall = 0, bellyThin = 0, bellyFat = 0, tailThin = 0, tailFat = 0, cheekHairLong = 0,
        cheekHairShort = 0, earsRound = 0, earsPointy = 0, noseBig = 0, noseSmall = 0, bigEyes = 0, cheekSmall = 0,
        head1 = 0, head2 = 0, armsThick = 0, armsThin = 0, handsBig = 0, legsThick = 0, legsThin = 0;

    static constexpr std::size_t kCount = 21;
    // The member names, in stored order.
    static const std::array<const char*, kCount>& Names();

    Phenotype() = default;
    Phenotype(const Phenotype& other) = default;
    Phenotype& operator=(const Phenotype& other) = default;
    void SetValues(const Phenotype& other) { *this = other; }

    // The fields in stored order, for code that walks all 21.
    int& At(std::size_t i);
    int At(std::size_t i) const { return const_cast<Phenotype*>(this)->At(i); }
    friend bool operator==(const Phenotype&, const Phenotype&) = default;
  };

  bool firstLaunch = true;
  bool showTutorial = true;
  int cameraIndex = 0;
  std::vector<Animal> animal;
  int skinCurrentIndex = 0;
  int animalCurrentIndex = 0;
  Phenotype phenotype;
  // The skins' materials by name: the colours and pattern a skin paints the model with.
  std::map<std::string, engine::render::AnimalSkin> materials;

  // Whether `breed` names a breed and `skin` one of its skins.
  bool HasBreed(int breed) const { return breed >= 0 && static_cast<std::size_t>(breed) < animal.size(); }
  bool HasSkin(int breed, int skin) const {
    return HasBreed(breed) && skin >= 0 && static_cast<std::size_t>(skin) < animal[Index(breed)].skins.size();
  }
  // The first owned skin of the breed, or -1 when it owns none (or there is no such breed).
  int FirstOwnedSkin(int breed) const;
  // The breed's shown name in `language`, else in English, else its authored name.
  std::string TitleOf(int breed, const std::string& language) const;
  // The material of skin `skin` of breed `breed`, or nullptr.
  const engine::render::AnimalSkin* MaterialOf(int breed, int skin) const;

  // Reads content/customization.json; throws Utils::ContentError naming the file and field.
  static CustomizationData FromFile(const std::filesystem::path& file);

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
};

}  // namespace Thornquill::Data
