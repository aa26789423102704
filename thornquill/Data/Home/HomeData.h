#pragma once
// The home improvements, in the order of content/home.json. Which are built, and whether
// the home hint was closed, are saved (HomeSaveData).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"

namespace Thornquill::Data::Home {

class HomeData : public engine::DataAsset {
 public:
  enum class ImprovementType : int { Speed = 0, Attack = 1, Swim = 2, Energy = 3, Life = 4 };

  class Improvement {
   public:
    std::string name;
    ImprovementType type = ImprovementType::Speed;
    int improveValue = 0;
    bool bought = false;
    int price = 0;
  };

  bool homeTutorialFinished = false;
  std::vector<Improvement> improvements;

  // Sum of improveValue over the bought improvements of that type (0 when there are none).
  int GetAllValueBonusesOfImprovement(ImprovementType type) const;
  // The first improvement with exactly this name, or nullptr.
  Improvement* FindImprovement(const std::string& name);
  // "Speed", "Attack", "Swim", "Energy", "Life": also the localisation keys of the labels.
  static const char* TypeName(ImprovementType type);

  // Reads content/home.json; throws Utils::ContentError naming the file and field.
  static HomeData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Data::Home
