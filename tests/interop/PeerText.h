/*
 * Builds sample save records and prints record lists as text, so that two saves can be compared by
 * comparing strings. SampleRecords fills the seven records from sizes and a seed; PeerText finds
 * each record by its type through RecordOf and prints its fields in a fixed order. That order is
 * part of the format, since the tests compare the text line by line with what the peer prints.
 */
#pragma once
// The text form of a save's values that the C# peer (SavePeer.cs) reads and prints: one
// field per line, a key and its values; bools 0/1; strings "-" (null) or "x" + UTF-8 hex;
// arrays as their length then their entries.
#include <sstream>
#include <string>
#include <vector>

#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

namespace save_peer {

using namespace Thornquill;

// Returns the first record whose dynamic type matches. If there is none, it returns a shared
// default-built record, so a missing record prints as defaults instead of failing; callers that
// care must check the list's size. A found reference is valid only as long as the list keeps that
// record.
template <class T>
const T& RecordOf(const Data::SavableList& list) {
  for (const auto& r : list)
    if (auto* t = dynamic_cast<const T*>(r.get())) return *t;
  static const T empty;
  return empty;
}

inline std::string PeerText(const Data::SavableList& list) {
  std::ostringstream o;
  // The length comes first so that a reader knows where the array ends: {5, -2} prints as "2 5 -2"
  // and an empty array as "0".
  auto ints = [&](const std::vector<int>& v) {
    o << v.size();
    for (int i : v) o << ' ' << i;
  };
  auto bools = [&](const std::vector<bool>& v) {
    o << v.size();
    for (bool b : v) o << ' ' << (b ? 1 : 0);
  };
  const auto& up = RecordOf<Data::UpgradeSaveData>(list);
  const auto& cu = RecordOf<Data::CustomizationSaveData>(list);
  const auto& lv = RecordOf<Data::LevelSaveData>(list);
  const auto& mo = RecordOf<Data::MoneySaveData>(list);
  const auto& sk = RecordOf<Data::SkillSaveData>(list);
  const auto& ho = RecordOf<Data::HomeSaveData>(list);
  const auto& ac = RecordOf<Data::AchievementSaveData>(list);
  o << "upgrade.currentUpgradeLevel ";
  ints(up.currentUpgradeLevel);
  o << "\ncustomization.firstLaunch " << cu.firstLaunch << "\ncustomization.showTutorial " << cu.showTutorial
    << "\ncustomization.cameraIndex " << cu.cameraIndex << "\ncustomization.animals " << cu.animals.size() << "\n";
  for (const auto& a : cu.animals) {
    o << "animal " << a.playerBoughtAnimal << ' ' << a.babyBoughtAnimal << ' ';
    bools(a.playerBoughtSkin);
    o << ' ';
    bools(a.babyBoughtSkin);
    o << "\n";
  }
  o << "customization.phenotype";
  // The phenotype has a fixed 21 entries, so no length is printed before them.
  for (std::size_t i = 0; i < 21; ++i) o << ' ' << cu.phenotype.At(i);
  o << "\ncustomization.skinCurrentIndex " << cu.skinCurrentIndex << "\ncustomization.animalCurrentIndex "
    << cu.animalCurrentIndex << "\nlevel.startedLevels ";
  ints(lv.startedLevels);
  o << "\nmoney.gold " << mo.gold << "\nmoney.food " << mo.food << "\nskill.characters " << sk.characters.size()
    << "\n";
  for (const auto& c : sk.characters) {
    o << "character ";
    // A missing name prints as "-" and an empty one as a bare "x", which keeps the two apart. Hex
    // also keeps spaces and line breaks inside a name from splitting the line: "Léa" becomes
    // x4cc3a961.
    if (!c->name) {
      o << '-';
    } else {
      o << 'x';
      static const char* hex = "0123456789abcdef";
      // The unsigned type matters: a signed byte above 127 would shift to a negative index. Byte
      // c3 gives index 12, then 3.
      for (unsigned char ch : *c->name) o << hex[ch >> 4] << hex[ch & 15];
    }
    o << ' ' << c->skillPointsAvailable << ' ' << c->skillLifePoints << ' ' << c->skillEnergyPoints << ' '
      << c->skillAttackPoints << ' ' << c->level << ' ' << c->currentXp << ' ' << static_cast<int>(c->charType) << ' '
      << static_cast<int>(c->gender) << ' ' << c->avatarNum << ' ' << c->breedNum << "\n";
  }
  o << "home.homeTutorialFinished " << ho.homeTutorialFinished << "\nhome.boughtImprovements ";
  bools(ho.boughtImprovements);
  o << "\nachievement.achievementTutorFinished " << ac.achievementTutorFinished << "\nachievement.achieveSavings "
    << ac.achieveSavings.size() << "\n";
  for (const auto& a : ac.achieveSavings)
    o << "achieve " << a->acquired << ' ' << a->value << ' ' << a->completed << "\n";
  return o.str();
}

// A save of the given size with varied values: breeds with different skin counts,
// non-ASCII and missing names, negative and extreme numbers.
inline Data::SavableList SampleRecords(int upgrades, int breeds, int skins, int missions, int characters,
                                       int achievements, int seed = 1) {
  using Skills::SkillData;
  // The casts below rely on the order in which GetISavableData returns its records. They cast to
  // references, so a changed order throws std::bad_cast instead of filling the wrong record.
  Data::SavableList list = Data::SaveData::GetISavableData();
  auto& up = dynamic_cast<Data::UpgradeSaveData&>(*list[0]);
  auto& cu = dynamic_cast<Data::CustomizationSaveData&>(*list[1]);
  auto& lv = dynamic_cast<Data::LevelSaveData&>(*list[2]);
  auto& mo = dynamic_cast<Data::MoneySaveData&>(*list[3]);
  auto& sk = dynamic_cast<Data::SkillSaveData&>(*list[4]);
  auto& ho = dynamic_cast<Data::HomeSaveData&>(*list[5]);
  auto& ac = dynamic_cast<Data::AchievementSaveData&>(*list[6]);
  // Each third entry is negated: with seed 1 the levels run 0, 1, -2, 3, 4, -5. Entry 1 is then
  // replaced by the largest int.
  for (int i = 0; i < upgrades; ++i) up.currentUpgradeLevel.push_back(i % 3 == 2 ? -(i * seed) : i * seed);
  if (upgrades > 1) up.currentUpgradeLevel[1] = 2147483647;
  cu.firstLaunch = seed % 2 == 0;
  cu.showTutorial = seed % 3 == 0;
  cu.cameraIndex = 2 * seed;
  for (int b = 0; b < breeds; ++b) {
    // With 5 skins the breeds get 5, 4, 3, 5 and so on. With 1 skin the third breed would get -1,
    // which the loop below treats as none.
    const int n = skins > 0 ? skins - (b % 3) : 0;  // different skin counts per breed
    std::vector<bool> player, baby;
    for (int s = 0; s < (n > 0 ? n : 0); ++s) {
      player.push_back((s + b + seed) % 2 == 0);
      baby.push_back((s * b + seed) % 3 == 0);
    }
    cu.animals.emplace_back(b % 2 == 0, b % 3 == 0, player, baby);
  }
  // Values run in steps of 5 from seed - 50 to seed + 50, so both signs occur.
  for (std::size_t i = 0; i < 21; ++i) cu.phenotype.At(i) = static_cast<int>(i) * 5 - 50 + seed;
  cu.skinCurrentIndex = 1;
  cu.animalCurrentIndex = breeds > 1 ? breeds - 1 : 0;
  for (int m = 0; m < missions; ++m) lv.startedLevels.push_back((m * 7 + seed) % 11);
  mo.gold = -12345 * seed;
  // The seed must not be negative, or this subtraction overflows.
  mo.food = 2147483647 - seed;
  static const char* names[] = {"Player", "Léa", "Ёжик", "小狐", "🦊 Fern", "", "O'Brien \"Red\""};
  for (int c = 0; c < characters; ++c) {
    std::optional<std::string> name;
    // Characters 7, 15, 23 and so on have no name at all. From 8 on the index is appended to keep
    // reused names distinct: character 8 is "Léa8".
    if (c % 8 != 7) name = std::string(names[c % 7]) + (c >= 7 ? std::to_string(c) : "");
    // Character 0 alone gets type 0; the others alternate between 2 and 1. Its experience is
    // negative too, 100 * 0 - 50 = -50.
    sk.characters.push_back(std::make_shared<SkillData::CharacterSkills>(
        c % 4, c % 5, name, c, c + 1, c + 2, c + 3, 1 + c, 100 * c - 50,
        static_cast<SkillData::CharType>(c == 0 ? 0 : 1 + c % 2), static_cast<SkillData::Gender>(c % 2)));
  }
  ho.homeTutorialFinished = true;
  // The length follows the missions: 13 missions give 1 + 3 = 4 entries, and no missions still
  // give 3.
  for (int i = 0; i < missions / 10 + 3; ++i) ho.boughtImprovements.push_back(i % 2 == 1);
  ac.achievementTutorFinished = seed % 2 == 1;
  // Values start at -3, then 997, 1997 and so on, so one negative value is present whenever there
  // are achievements.
  for (int a = 0; a < achievements; ++a)
    ac.achieveSavings.emplace_back(Data::AchievementSaveData::AchieveSave(a % 2 == 0, a * 1000 - 3, a % 3 == 0));
  return list;
}

}  // namespace save_peer
