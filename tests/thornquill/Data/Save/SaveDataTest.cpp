/*
 * Checks the game's save and load against a live world built on generated assets. Creating a World
 * loads the save file or starts a new game; Play then changes the assets, and Save or quitting
 * writes them to disk. Most tests change the state, load, and compare either single fields or the
 * text from State(). Others build record lists by hand, shorten or edit them, and write the bytes
 * themselves to imitate saves the current game would not produce. The order of steps matters
 * throughout: memory must differ from the file before a load, or the load would prove nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "nrbf/Writer.h"
#include "tests/interop/PeerText.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Data/Save/SaveFixture.h"
#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

using namespace save_test;
namespace fs = std::filesystem;

namespace {

// Spells out the full new-game state. It is used after a first start, after a load with absent
// records and after ClearData, so a new saved field should be added here as well.
void ExpectNewGame(const Data::GameAssets& a) {
  EXPECT_EQ(a.moneyData.Money(), 0);
  EXPECT_EQ(a.moneyData.Food(), 0);
  for (const auto& u : a.upgradeData.elements) EXPECT_EQ(u.currentUpgradeLevel, 0);
  const auto& c = a.customizationData;
  EXPECT_TRUE(c.firstLaunch);
  EXPECT_TRUE(c.showTutorial);
  EXPECT_EQ(c.cameraIndex, 0);
  EXPECT_EQ(c.skinCurrentIndex, 0);
  EXPECT_EQ(c.animalCurrentIndex, 0);
  // The first breed is owned, and so is the first skin of each breed, even of breeds not yet
  // owned. Breed 1 therefore starts with bought false but its skin 0 bought.
  for (std::size_t b = 0; b < c.animal.size(); ++b) {
    EXPECT_EQ(c.animal[b].bought, b == 0) << "breed " << b;
    EXPECT_EQ(c.animal[b].babyBought, b == 0) << "breed " << b;
    for (std::size_t s = 0; s < c.animal[b].skins.size(); ++s) {
      EXPECT_EQ(c.animal[b].skins[s].bought, s == 0) << "breed " << b << " skin " << s;
      EXPECT_EQ(c.animal[b].skins[s].babyBought, s == 0) << "breed " << b << " skin " << s;
    }
  }
  EXPECT_EQ(c.phenotype, Data::CustomizationData::Phenotype());
  // Fatal because the next line reads element 0.
  ASSERT_EQ(a.skillData.characters.size(), 1u);
  const auto& p = *a.skillData.characters[0];
  EXPECT_EQ(p.Name(), "Player");
  EXPECT_EQ(p.charType, SkillData::CharType::Player);
  EXPECT_EQ(p.gender, SkillData::Gender::Male);
  EXPECT_EQ(p.level, 1);
  EXPECT_EQ(p.currentXp, 0);
  EXPECT_EQ(
      p.skillPointsAvailable + p.skillLifePoints + p.skillEnergyPoints + p.skillAttackPoints + p.avatarNum + p.breedNum,
      0);
  for (const auto& l : a.levelData.levels) EXPECT_EQ(l->startedTimes, 0);
  EXPECT_FALSE(a.homeData.homeTutorialFinished);
  for (const auto& i : a.homeData.improvements) EXPECT_FALSE(i.bought);
  EXPECT_FALSE(a.achievementData.achievementTutorialFinished);
  for (const auto& ach : a.achievementData.achievements) {
    EXPECT_EQ(ach->achievementVal, 0);
    EXPECT_FALSE(ach->acquired);
    EXPECT_FALSE(ach->completed);
  }
}

TEST(SaveData, FirstStartIsANewGameAndWritesNothing) {
  testing_support::TempDir dir;
  auto assets = MakeAssets({});
  Play(*assets);  // whatever the assets held before, a first start is a new game
  // Created before the world so that anything logged during its start-up load is caught.
  engine::LogCapture log;
  World world(*assets);
  ExpectNewGame(*assets);
  EXPECT_FALSE(fs::exists(Data::SaveData::FilePath()));
  EXPECT_TRUE(log.Lines().empty());
}

TEST(SaveData, SaveThenLoadRestoresEveryField) {
  testing_support::TempDir dir;
  const std::string path = dir.Path().string() + "/fernhollow.dat";
  // Declared outside the block so that the text outlives the first world and can be compared with
  // the second.
  std::string saved;
  {
    auto assets = MakeAssets({});
    World world(*assets);
    Play(*assets);
    engine::LogCapture log;
    ASSERT_TRUE(world.save->Save());
    EXPECT_TRUE(log.Contains("File saved at: " + path));
    for (const auto& l : log.Lines())
      EXPECT_EQ(l.text.find('<'), std::string::npos) << "no markup in the log: " << l.text;
    saved = State();
  }
  ASSERT_TRUE(fs::exists(path));
  // Fresh assets that Play has not touched, so whatever matches the saved text can only have come
  // from the file.
  auto assets = MakeAssets({});
  engine::LogCapture log;
  int moneyEvents = 0;
  // Subscribed before the world exists, because the load happens while it is being created.
  auto token = assets->moneyData.MoneyChanged.Subscribe([&] { ++moneyEvents; });
  World world(*assets);
  EXPECT_TRUE(log.Contains("Load File: " + path));
  for (const auto& l : log.Lines())
    EXPECT_EQ(l.text.find('<'), std::string::npos) << "no markup in the log: " << l.text;
  EXPECT_EQ(State(), saved);
  // Loading the wallet tells its listeners once, so a display bound to it is brought up to date.
  EXPECT_EQ(moneyEvents, 1);
  EXPECT_EQ(assets->skillData.characters[2]->Name(), "Kit ✓");

  // Loading hands the stored characters over in a new list, without an Added event and
  // without the old list's subscribers.
  int added = 0;
  assets->skillData.characters.Added.Subscribe([&] { ++added; });
  // A second load in a running game, this time with a subscriber on the character list.
  world.save->Load();
  EXPECT_EQ(added, 0);
  EXPECT_EQ(assets->skillData.characters.Added.Count(), 0u);
  EXPECT_EQ(assets->skillData.characters.size(), 3u);
  // The listener refers to a local counter that is destroyed before the assets are, so it is
  // removed first.
  assets->moneyData.MoneyChanged.Unsubscribe(token);
}

// The positions are relied on below, where 3 is taken as the wallet, 4 as the skills and 6 as the
// achievements.
TEST(SaveData, GetISavableDataListsTheSevenRecordsInFileOrder) {
  const Data::SavableList list = Data::SaveData::GetISavableData();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_NE(dynamic_cast<Data::UpgradeSaveData*>(list[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::CustomizationSaveData*>(list[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::LevelSaveData*>(list[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::MoneySaveData*>(list[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::SkillSaveData*>(list[4].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::HomeSaveData*>(list[5].get()), nullptr);
  EXPECT_NE(dynamic_cast<Data::AchievementSaveData*>(list[6].get()), nullptr);
}

// A save from a build with other list sizes loads what matches: entries present in both
// are applied, the new build's extra entries keep their new-game value, the old build's
// extra entries are ignored, and every record loads.
TEST(SaveData, ListsOfOtherSizesLoadWhatMatches) {
  // The first two cases use the same pair of sizes in opposite directions, so lists are both
  // longer and shorter than the save. The third saves empty lists, so entries fall back to their
  // new-game values.
  struct Case {
    const char* name;
    Sizes saved, loaded;
  } cases[] = {
      {"fewer everything", {6, {4, 3, 2, 5}, 13, 6, 13}, {8, {4, 5, 2, 5, 3}, 15, 7, 16}},
      {"more everything", {8, {4, 5, 2, 5, 3}, 15, 7, 16}, {6, {4, 3, 2, 5}, 13, 6, 13}},
      {"empty lists then content", {0, {}, 0, 0, 0}, {3, {2, 2}, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto old = MakeAssets(c.saved);
    {
      // The old world ends with this block, before the next is made. Its assets stay alive, as
      // they supply the expected values.
      World world(*old);
      Play(*old, 3);
      ASSERT_TRUE(world.save->Save());
    }
    auto now = MakeAssets(c.loaded);
    engine::LogCapture log;
    World world(*now);
    // The shortened word matches both Error and error.
    EXPECT_FALSE(log.Contains("rror")) << (log.Lines().empty() ? "" : log.Lines().back().text);

    for (std::size_t i = 0; i < now->upgradeData.elements.size(); ++i)
      EXPECT_EQ(now->upgradeData.elements[i].currentUpgradeLevel,
                i < old->upgradeData.elements.size() ? old->upgradeData.elements[i].currentUpgradeLevel : 0);
    for (std::size_t b = 0; b < now->customizationData.animal.size(); ++b) {
      const auto& nb = now->customizationData.animal[b];
      const bool known = b < old->customizationData.animal.size();
      // New-game ownership: the first breed, and the first skin of every breed.
      EXPECT_EQ(nb.bought, known ? old->customizationData.animal[b].bought : b == 0) << b;
      EXPECT_EQ(nb.babyBought, known ? old->customizationData.animal[b].babyBought : b == 0) << b;
      for (std::size_t s = 0; s < nb.skins.size(); ++s) {
        // The breed is tested first, because indexing the old list with a breed it lacks would
        // read out of range.
        const bool skinKnown = known && s < old->customizationData.animal[b].skins.size();
        EXPECT_EQ(nb.skins[s].bought, skinKnown ? old->customizationData.animal[b].skins[s].bought : s == 0)
            << b << "/" << s;
        EXPECT_EQ(nb.skins[s].babyBought, skinKnown ? old->customizationData.animal[b].skins[s].babyBought : s == 0)
            << b << "/" << s;
      }
    }
    for (std::size_t i = 0; i < now->levelData.levels.size(); ++i)
      EXPECT_EQ(now->levelData.levels[i]->startedTimes,
                i < old->levelData.levels.size() ? old->levelData.levels[i]->startedTimes : 0);
    // New improvements start unbought, so the size test gives the new-game value and guards the
    // index as well.
    for (std::size_t i = 0; i < now->homeData.improvements.size(); ++i)
      EXPECT_EQ(now->homeData.improvements[i].bought,
                i < old->homeData.improvements.size() && old->homeData.improvements[i].bought);
    for (std::size_t i = 0; i < now->achievementData.achievements.size(); ++i) {
      const bool known = i < old->achievementData.achievements.size();
      EXPECT_EQ(now->achievementData.achievements[i]->achievementVal,
                known ? old->achievementData.achievements[i]->achievementVal : 0);
      EXPECT_EQ(now->achievementData.achievements[i]->completed,
                known && old->achievementData.achievements[i]->completed);
    }
    // The records after the mismatched ones loaded too.
    EXPECT_EQ(now->moneyData.Money(), 3 * 1234);
    EXPECT_EQ(now->skillData.characters.size(), 3u);
    EXPECT_TRUE(now->homeData.homeTutorialFinished);
    EXPECT_TRUE(now->achievementData.achievementTutorialFinished);
  }
}

// A record missing from the file, or a skill record whose character list is null, starts
// as in a new game; the other records load as saved.
TEST(SaveData, ARecordMissingFromTheFileOrANullCharacterListStartsAsInANewGame) {
  testing_support::TempDir dir;
  auto assets = MakeAssets({});
  World world(*assets);
  Play(*assets);
  Data::SavableList records = Data::SaveData::GetISavableData();
  // Fills the records from the current game state in memory; no file is written yet.
  for (auto& r : records) r->Save();
  // Writes the given bytes as the save, then loads them into the running world. A failed assertion
  // in here leaves the lambda, not the test.
  auto load = [&](const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(engine::WriteFileAtomically(Data::SaveData::FilePath(), std::span<const std::uint8_t>(bytes)));
    // Changes the game away from what was saved, so that values left over from memory cannot pass
    // for loaded ones.
    Play(*assets, 2);
    engine::LogCapture log;
    world.save->Load();
    EXPECT_FALSE(log.Contains("rror")) << log.Lines().back().text;
  };

  // A save holding only the wallet.
  {
    Data::SavableList partial;
    // Writing and reading back makes a separate copy of the records, from which the wallet is
    // taken. Moving it out of the original list would leave a null at index 3, and that list is
    // needed whole in the second part.
    partial.push_back(std::move(Data::ReadSaveBytes(Data::WriteSaveBytes(records))[3]));
    load(Data::WriteSaveBytes(partial));
    EXPECT_EQ(assets->moneyData.Money(), 1234);
    // The wallet is the one record that was loaded; emptying it lets the new-game check cover the
    // rest.
    assets->moneyData.SetMoney(0);
    assets->moneyData.SetFood(0);
    ExpectNewGame(*assets);
  }

  // All seven records, the skill record's character list null: the characters are the new
  // game's (the player alone), every other value is the saved one.
  {
    // The records are turned into a graph of nodes so that one member can be changed before it
    // becomes bytes.
    nrbf::Graph g = Data::SaveGraph(records);
    nrbf::Node& skills = *g.root->Member("_items")->GetNode()->values[4].GetNode();
    // Guards the fixed index: if the record order changes, the test stops here instead of editing
    // another record.
    ASSERT_EQ(skills.ClassName(), "Thornquill.Skills.SkillSaveData");
    ASSERT_NE(skills.Member("characters"), nullptr);
    *skills.Member("characters") = nrbf::Value::Null();
    load(nrbf::Write(g));
    // The load is over, so the list can now be turned into the expected result: the player alone,
    // with the other records as saved.
    auto& chars = dynamic_cast<Data::SkillSaveData&>(*records[4]).characters;
    chars.clear();
    chars.push_back(
        std::make_shared<SkillData::CharacterSkills>("Player", SkillData::CharType::Player, SkillData::Gender::Male));
    EXPECT_EQ(State(), save_peer::PeerText(records));
    ASSERT_EQ(assets->skillData.characters.size(), 1u);
    EXPECT_EQ(assets->skillData.characters[0]->Name(), "Player");
  }
}

// Achievements beyond the entries a save holds keep their current values; the ones it
// holds are loaded.
TEST(SaveData, AchievementsBeyondTheSaveKeepTheirCurrentValues) {
  testing_support::TempDir dir;
  auto assets = MakeAssets({});
  World world(*assets);
  Play(*assets, 1);
  Data::SavableList records = Data::SaveData::GetISavableData();
  for (auto& r : records) r->Save();
  // Drops the entries from index 5 on, which leaves a save that knows 5 of the 13 achievements.
  dynamic_cast<Data::AchievementSaveData&>(*records[6]).achieveSavings.resize(5);
  const auto bytes = Data::WriteSaveBytes(records);
  ASSERT_TRUE(engine::WriteFileAtomically(Data::SaveData::FilePath(), std::span<const std::uint8_t>(bytes)));
  // A different argument from the first call, so each value tells whether it came from the file or
  // from memory.
  Play(*assets, 4);
  // The saved entries with odd indexes are not completed, so setting the flag everywhere shows
  // that loading can also clear it.
  for (auto& a : assets->achievementData.achievements) a->completed = true;
  world.save->Load();
  const auto& list = assets->achievementData.achievements;
  ASSERT_EQ(list.size(), 13u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Entry 3 is in the save and reads 30 + 1 = 31; entry 7 is not and keeps 70 + 4 = 74. Entry 3
    // also goes back to not completed, while entry 7 stays completed.
    const int salt = i < 5 ? 1 : 4;  // saved, or as they were before the load
    EXPECT_EQ(list[i]->achievementVal, static_cast<int>(i) * 10 + salt) << i;
    EXPECT_EQ(list[i]->acquired, i % 3 == 0) << i;
    EXPECT_EQ(list[i]->completed, i < 5 ? i % 2 == 0 : true) << i;
  }
}

TEST(SaveData, ClearDataRemovesTheFileAndEveryPreferenceThenStartsOver) {
  testing_support::TempDir dir;
  {
    auto assets = MakeAssets({});
    World world(*assets);
    Play(*assets);
    ASSERT_TRUE(world.save->Save());
    engine::PrefsStore::SetInt("sndState", 1);
    engine::PrefsStore::SetString("freePrize", "x");
    // Besides deleting what is stored, this resets the running game, which is checked before the
    // world ends.
    world.save->ClearData();
    EXPECT_FALSE(fs::exists(Data::SaveData::FilePath()));
    EXPECT_FALSE(engine::PrefsStore::HasKey("sndState"));
    EXPECT_FALSE(engine::PrefsStore::HasKey("freePrize"));
    ExpectNewGame(*assets);
  }
  // Reads the preferences again from storage, so a key removed from memory alone would come back
  // here.
  engine::PrefsStore::Reload();
  EXPECT_FALSE(engine::PrefsStore::HasKey("sndState"));
  auto assets = MakeAssets({});
  // Fills the assets before the world starts, so the new-game values have to be set by the start
  // itself.
  Play(*assets);
  World world(*assets);
  ExpectNewGame(*assets);
}

TEST(SaveData, QuittingSaves) {
  testing_support::TempDir dir;
  auto assets = MakeAssets({});
  // Optional, so that the first world can be ended and a second one built at chosen points in the
  // test.
  std::optional<World> world;
  world.emplace(*assets);
  Play(*assets);
  // Save is not called by the test, so the file must come from the quit itself.
  world->rt.Quit();
  ASSERT_TRUE(fs::exists(Data::SaveData::FilePath()));
  const std::string saved = State();
  // Ends the first world before the next loads the file into fresh assets.
  world.reset();
  auto again = MakeAssets({});
  world.emplace(*again);
  EXPECT_EQ(State(), saved);
}

}  // namespace
