/*
 * Builds game data in memory, wires it to a hub and turns the saved state into a string that tests
 * can compare. Sizes feed MakeAssets, and the caller keeps the result and lends it to World by
 * reference. Play overwrites the same assets with values computed from the index and a salt, so
 * two salts give two distinguishable states. State takes no world or assets: it gets its records
 * from SaveData's static list.
 */
#pragma once
// A game start for save tests: a runtime, data assets of chosen sizes, and the hub with its
// save component, which loads the save file as it is created.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "tests/interop/PeerText.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"

namespace save_test {

using namespace Thornquill;
using Skills::SkillData;

// Zero gives an empty list. Counts must not be negative, since some are cast to size_t for a
// resize.
struct Sizes {
  int upgrades = 6;
  // Each value is that breed's number of skins, so the default makes 4 breeds with 14 skins.
  std::vector<int> skins = {4, 3, 2, 5};  // one entry per breed
  int missions = 13;
  int improvements = 6;
  int achievements = 13;
};

inline std::unique_ptr<Data::GameAssets> MakeAssets(const Sizes& s) {
  auto a = std::make_unique<Data::GameAssets>();
  for (int i = 0; i < s.upgrades; ++i) {
    Data::UpgradeData::UpgradeInfo u;
    u.name = "upgrade" + std::to_string(i);
    u.maxUpgradeLevel = 10;
    a->upgradeData.elements.push_back(u);
  }
  for (std::size_t b = 0; b < s.skins.size(); ++b) {
    Data::Animal animal;
    animal.animalName = "breed" + std::to_string(b);
    animal.skins.resize(static_cast<std::size_t>(s.skins[b]));
    a->customizationData.animal.push_back(animal);
  }
  // The list holds owning pointers, so each level is allocated here; a plain resize would leave
  // null entries that Play dereferences.
  for (int i = 0; i < s.missions; ++i) a->levelData.levels.push_back(std::make_unique<Data::Levels::Level>());
  a->homeData.improvements.resize(static_cast<std::size_t>(s.improvements));
  for (int i = 0; i < s.achievements; ++i)
    a->achievementData.achievements.push_back(std::make_unique<Data::Achievement::Achievement>());
  return a;
}

// Changes every saved field of the assets away from its new-game value.
inline void Play(Data::GameAssets& a, int salt = 1) {
  // With six upgrades and salt 1 the levels run from 1 to 6; a salt above 5 would pass the maximum
  // of 10.
  for (std::size_t i = 0; i < a.upgradeData.elements.size(); ++i)
    a.upgradeData.elements[i].currentUpgradeLevel = static_cast<int>(i) + salt;
  auto& c = a.customizationData;
  c.firstLaunch = false;
  c.showTutorial = false;
  c.cameraIndex = 2;
  for (std::size_t b = 0; b < c.animal.size(); ++b) {
    c.animal[b].bought = b % 2 == 1;
    c.animal[b].babyBought = b == 2;
    for (std::size_t s = 0; s < c.animal[b].skins.size(); ++s) {
      // Adding the breed index shifts the pattern: breed 0 owns skins 1 and 3, breed 1 owns skins
      // 0 and 2.
      c.animal[b].skins[s].bought = (s + b) % 2 == 1;
      c.animal[b].skins[s].babyBought = s == 1;
    }
  }
  c.skinCurrentIndex = 1;
  c.animalCurrentIndex = 1;
  for (std::size_t i = 0; i < 21; ++i) c.phenotype.At(i) = static_cast<int>(i) * 3 + salt;
  for (std::size_t i = 0; i < a.levelData.levels.size(); ++i)
    a.levelData.levels[i]->startedTimes = static_cast<int>(i) + 2 * salt;
  a.moneyData.SetMoney(1234 * salt);
  a.moneyData.SetFood(56 * salt);
  // Starting from an empty list keeps a second Play from piling up characters.
  a.skillData.characters = SkillData::CharacterList();
  a.skillData.characters.Add(std::make_shared<SkillData::CharacterSkills>(
      0, 1, std::string("Fern"), 3, 4, 5, 6, 7, 800, SkillData::CharType::Player, SkillData::Gender::Female));
  a.skillData.characters.Add(
      std::make_shared<SkillData::CharacterSkills>(2, 1, "Ash", SkillData::CharType::Consort, SkillData::Gender::Male));
  // The name holds a non-ASCII character, so text beyond one byte per letter is covered too.
  a.skillData.characters.Add(std::make_shared<SkillData::CharacterSkills>(2, 0, "Kit ✓", SkillData::CharType::Baby,
                                                                          SkillData::Gender::Female));
  a.homeData.homeTutorialFinished = true;
  for (std::size_t i = 0; i < a.homeData.improvements.size(); ++i) a.homeData.improvements[i].bought = i % 2 == 0;
  a.achievementData.achievementTutorialFinished = true;
  for (std::size_t i = 0; i < a.achievementData.achievements.size(); ++i) {
    auto& ach = *a.achievementData.achievements[i];
    ach.achievementVal = static_cast<int>(i) * 10 + salt;
    // The steps of 3 and 2 give every mix of the two flags: index 0 has both, 1 neither, 2 only
    // completed, 3 only acquired.
    ach.acquired = i % 3 == 0;
    ach.completed = i % 2 == 0;
  }
}

// One run of the game: creating it loads the save file.
class World {
 public:
  explicit World(Data::GameAssets& assets) {
    engine::SceneObject& hubObject = rt.CreateObject("GameData");
    hub = &hubObject.AddComponent<Data::GameData>();
    // Must come before SaveData is added, because the load needs the assets in place.
    assets.AttachTo(*hub);
    save = &hubObject.AddComponent<Data::SaveData>();
    hub->saveData = save;
  }
  // Owns the hub object; the two pointers below are borrowed from it.
  engine::Runtime rt;
  Data::GameData* hub = nullptr;
  Data::SaveData* save = nullptr;
};

// Every saved field of the assets, as text (the records a save would write).
inline std::string State() {
  Data::SavableList records = Data::SaveData::GetISavableData();
  // Refreshes each record first, so the text shows current values.
  for (auto& r : records) r->Save();
  return save_peer::PeerText(records);
}

}  // namespace save_test
