// Damaged, foreign, hostile and cut-short save files: never a crash, never lost progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "nrbf/Writer.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Data/Save/SaveFixture.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

using namespace save_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  return engine::ReadWholeFile(p).value_or(std::vector<std::uint8_t>{});
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
  ASSERT_TRUE(engine::WriteFileAtomically(p, std::span<const std::uint8_t>(b)));
}

std::vector<fs::path> MovedAside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("fernhollow.dat.unreadable-", 0) == 0) out.push_back(e.path());
  return out;
}

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = MakeAssets({});
    world_.emplace(*assets_);
    newGame_ = State();
    Play(*assets_);
    ASSERT_TRUE(world_->save->Save());
    played_ = State();
    good_ = FileBytes(path_);
    ASSERT_FALSE(good_.empty());
  }
  testing_support::TempDir dir_;
  fs::path path_ = Data::SaveData::FilePath();
  std::unique_ptr<Data::GameAssets> assets_;
  std::optional<World> world_;
  std::string newGame_, played_;
  std::vector<std::uint8_t> good_;
};

// A file that cannot be read gives a new game, and is kept under another name by the first
// save instead of being overwritten.
TEST_F(SaveFaults, AnUnreadableFileIsMovedAsideNotOverwritten) {
  const std::vector<std::uint8_t> half(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(good_.size() / 2));
  const std::string text = "{\"gold\": 99999}";
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* logged;
  } cases[] = {
      {"empty", {}, "the stream is empty"},
      {"foreign", std::vector<std::uint8_t>(text.begin(), text.end()), "does not start with a SerializedStreamHeader"},
      {"cut short", half, "the stream ends inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : MovedAside(dir_.Path())) fs::remove(p);
    WriteBytes(path_, c.bytes);
    engine::LogCapture log;
    world_.reset();
    auto assets = MakeAssets({});
    Play(*assets, 7);
    world_.emplace(*assets);
    EXPECT_EQ(State(), newGame_);
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? std::string("nothing logged")
                                                                : log.Lines().back().text);
    EXPECT_EQ(FileBytes(path_), c.bytes) << "loading must not touch the file";

    Play(*assets, 2);
    ASSERT_TRUE(world_->save->Save());
    const auto aside = MovedAside(dir_.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(FileBytes(aside[0]), c.bytes);
    EXPECT_TRUE(log.Contains(aside[0].string()));
    EXPECT_EQ(world_->save->MovedAsidePath(), aside[0]);
    // The new save is whole; a second save does not move anything again.
    const std::string saved = State();
    ASSERT_TRUE(world_->save->Save());
    EXPECT_EQ(MovedAside(dir_.Path()).size(), 1u);
    world_.reset();
    auto again = MakeAssets({});
    world_.emplace(*again);
    EXPECT_EQ(State(), saved);
    assets_ = std::move(again);
  }
}

TEST_F(SaveFaults, EveryTruncationLoadsTheNewGame) {
  for (std::size_t len = 0; len < good_.size(); ++len) {
    WriteBytes(path_, std::vector<std::uint8_t>(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(len)));
    Play(*assets_, 9);
    world_->save->Load();
    ASSERT_EQ(State(), newGame_) << "prefix of " << len << " bytes";
  }
  WriteBytes(path_, good_);
  world_->save->Load();
  EXPECT_EQ(State(), played_);
}

// A damaged file either loads (a flipped value byte is still a value) or gives exactly the
// new game: never a partial load.
TEST_F(SaveFaults, RandomByteFlipsLoadWholeOrNotAtAll) {
  std::mt19937 rng(2024);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    auto damaged = good_;
    for (int f = 1 + static_cast<int>(rng() % 3); f > 0; --f)
      damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    WriteBytes(path_, damaged);
    Play(*assets_, 9);
    engine::LogCapture log;
    world_->save->Load();
    bool readable = true;
    try {
      (void)Data::ReadSaveBytes(damaged);
    } catch (const nrbf::FormatError&) {
      readable = false;
    }
    if (!readable) {
      ++refused;
      ASSERT_EQ(State(), newGame_) << "round " << round;
      ASSERT_FALSE(log.Lines().empty());
    }
  }
  EXPECT_GT(refused, 100);
}

// The write of a new save fails half-way (the file size limit stands in for a full disk or
// a crash): the previous save is still there, whole, and no temporary file is left.
TEST_F(SaveFaults, ASaveCutShortLeavesThePreviousFileIntact) {
  Play(*assets_, 4);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{256, 256};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(world_->save->Save() ? 0 : 3);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the cut-short save must report failure";
  EXPECT_EQ(FileBytes(path_), good_);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    files += e.path().filename().string().rfind("fernhollow", 0) == 0;
  EXPECT_EQ(files, 1);
  world_->save->Load();
  EXPECT_EQ(State(), played_);
}

TEST_F(SaveFaults, ForeignObjectsAndWrongTypesAreRefusedNamingTheField) {
  Data::SavableList records = Data::SaveData::GetISavableData();
  for (auto& r : records) r->Save();
  struct Case {
    const char* name;
    std::function<void(nrbf::Graph&)> damage;
    const char* logged;
  } cases[] = {
      {"a class that is not a record",
       [](nrbf::Graph& g) {
         const auto& cls = g.DefineClass(
             {"System.Diagnostics.Process", "System, Version=4.0.0.0", {"StartInfo"}, {nrbf::TypeSpec::Object()}});
         g.root->Member("_items")->GetNode()->values[2] = nrbf::Value::Of(&g.NewClass(cls));
       },
       "System.Diagnostics.Process, which is not a save record"},
      {"gold as a string",
       [](nrbf::Graph& g) {
         nrbf::Node& money = *g.root->Member("_items")->GetNode()->values[3].GetNode();
         auto& cls = g.DefineClass(*money.cls);
         const_cast<nrbf::ClassInfo&>(cls).memberTypes[0] = nrbf::TypeSpec::String();
         money.cls = &cls;
         money.values[0] = nrbf::Value::Of(&g.NewString("lots"));
       },
       "MoneySaveData.gold: expected an Int32, found a string"},
      {"a list that claims more elements than it holds",
       [](nrbf::Graph& g) { *g.root->Member("_size") = nrbf::Value::Int32(9); },
       "the root list._size: 9 elements in a list of capacity 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nrbf::Graph g = Data::SaveGraph(records);
    c.damage(g);
    WriteBytes(path_, nrbf::Write(g));
    Play(*assets_, 9);
    engine::LogCapture log;
    world_->save->Load();
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? std::string("nothing logged")
                                                                : log.Lines().back().text);
    EXPECT_EQ(State(), newGame_);
  }
}

}  // namespace

namespace {

using Skills::SkillData;

Data::UpgradeSaveData& Upgrades(Data::SavableList& l) { return dynamic_cast<Data::UpgradeSaveData&>(*l[0]); }
Data::CustomizationSaveData& Looks(Data::SavableList& l) { return dynamic_cast<Data::CustomizationSaveData&>(*l[1]); }
Data::MoneySaveData& Wallet(Data::SavableList& l) { return dynamic_cast<Data::MoneySaveData&>(*l[3]); }
SkillData::CharacterSkills& Character(Data::SavableList& l, std::size_t i) {
  return *dynamic_cast<Data::SkillSaveData&>(*l[4]).characters.at(i);
}

// A value that would break play (a level of -20 faints the player on every start) is put
// back in range, with one line naming the field, the value read and the value used; every
// other value of the save loads as it was.
TEST_F(SaveFaults, OutOfRangeValuesAreFixedOneLineEachAndTheRestLoads) {
  // The fixture's content: 6 upgrades of maximum level 10, breeds of 4, 3, 2 and 5 skins.
  const struct Case {
    const char* field;
    std::function<void(Data::SavableList&, int)> set;
    int bad, used;
  } cases[] = {
      {"UpgradeSaveData.currentUpgradeLevel[0]", [](auto& l, int v) { Upgrades(l).currentUpgradeLevel[0] = v; }, -20,
       0},
      {"UpgradeSaveData.currentUpgradeLevel[5]", [](auto& l, int v) { Upgrades(l).currentUpgradeLevel[5] = v; }, 11,
       10},
      {"UpgradeSaveData.currentUpgradeLevel[3]", [](auto& l, int v) { Upgrades(l).currentUpgradeLevel[3] = v; },
       INT_MIN, 0},
      {"MoneySaveData.gold", [](auto& l, int v) { Wallet(l).gold = v; }, -1, 0},
      {"MoneySaveData.food", [](auto& l, int v) { Wallet(l).food = v; }, INT_MIN, 0},
      {"SkillSaveData.characters[0].level", [](auto& l, int v) { Character(l, 0).level = v; }, 0, 1},
      {"SkillSaveData.characters[1].level", [](auto& l, int v) { Character(l, 1).level = v; }, INT_MAX,
       SkillData::kMaxLevel},
      {"SkillSaveData.characters[0].currentXp", [](auto& l, int v) { Character(l, 0).currentXp = v; }, -800, 0},
      {"SkillSaveData.characters[0].skillPointsAvailable",
       [](auto& l, int v) { Character(l, 0).skillPointsAvailable = v; }, -3, 0},
      {"SkillSaveData.characters[2].skillLifePoints", [](auto& l, int v) { Character(l, 2).skillLifePoints = v; }, -1,
       0},
      {"SkillSaveData.characters[0].skillEnergyPoints", [](auto& l, int v) { Character(l, 0).skillEnergyPoints = v; },
       -9, 0},
      {"SkillSaveData.characters[0].skillAttackPoints", [](auto& l, int v) { Character(l, 0).skillAttackPoints = v; },
       -2, 0},
      {"SkillSaveData.characters[1].breedNum", [](auto& l, int v) { Character(l, 1).breedNum = v; }, 4, 0},
      {"SkillSaveData.characters[2].avatarNum", [](auto& l, int v) { Character(l, 2).avatarNum = v; }, 2,
       0},  // breed 2: 2 skins
      // A breed out of range takes its skin along to 0 (two lines): CustomizationDataTest.
      {"CustomizationSaveData.skinCurrentIndex", [](auto& l, int v) { Looks(l).skinCurrentIndex = v; }, 3,
       0},  // breed 1: 3 skins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Data::SavableList records = Data::ReadSaveBytes(good_);
    c.set(records, c.bad);
    WriteBytes(path_, Data::WriteSaveBytes(records));
    c.set(records, c.used);
    const std::string expected = save_peer::PeerText(records);
    Play(*assets_, 9);
    engine::LogCapture log;
    world_->save->Load();
    EXPECT_EQ(State(), expected);
    const std::string line =
        std::string(c.field) + ": read " + std::to_string(c.bad) + ", using " + std::to_string(c.used);
    EXPECT_EQ(log.Count(line), 1) << (log.Lines().empty() ? std::string("nothing logged") : log.Lines().back().text);
    EXPECT_EQ(log.Count("read "), 1) << "only the bad field is named";
  }
}

// Skill records without a Player entry get the new-game player first, so the player can
// still earn experience; the other characters stay.
TEST_F(SaveFaults, ASaveWithoutAPlayerRecordGetsOne) {
  Data::SavableList records = Data::ReadSaveBytes(good_);
  auto& chars = dynamic_cast<Data::SkillSaveData&>(*records[4]).characters;
  chars.erase(chars.begin());  // Fern, the player
  WriteBytes(path_, Data::WriteSaveBytes(records));
  engine::LogCapture log;
  world_->save->Load();
  auto& live = assets_->skillData;
  ASSERT_EQ(live.characters.size(), 3u);
  auto player = live.GetPlayerStats();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Name(), "Player");
  EXPECT_EQ(player->Level(), 1);
  EXPECT_EQ(live.characters[1]->Name(), "Ash");
  EXPECT_EQ(live.characters[2]->Name(), "Kit ✓");
  player->AddXp(SkillData::kLevelXpTable[1]);
  EXPECT_EQ(player->Level(), 2);
  EXPECT_TRUE(log.Contains("SkillSaveData.characters: read no Player record, using a new-game Player record"));
  EXPECT_EQ(assets_->moneyData.Money(), 1234) << "the other records load";
}

// A file that cannot be read at all (something other than a file in its place, or a read
// error) leaves the state as it is with one line saying why, and the next save moves it
// aside before writing.
TEST_F(SaveFaults, AFileThatCannotBeReadKeepsTheStateAndIsMovedAsideBySaving) {
  const struct {
    const char* name;
    std::function<void()> make;
    const char* logged;
  } cases[] = {
      {"a directory", [this] { fs::create_directory(path_); }, "is a directory"},
      {"a FIFO", [this] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, "is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : MovedAside(dir_.Path())) fs::remove_all(p);
    fs::remove(path_);
    c.make();
    Play(*assets_, 5);
    const std::string before = State();
    engine::LogCapture log;
    world_->save->Load();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(log.Count("The save file cannot be read: "), 1);
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? std::string("nothing logged")
                                                                : log.Lines().back().text);

    ASSERT_TRUE(world_->save->Save());
    const auto aside = MovedAside(dir_.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_FALSE(fs::is_regular_file(aside[0]));
    world_->save->Load();
    EXPECT_EQ(State(), before);
  }
  // At a start, an unreadable file still leaves someone to earn experience.
  fs::remove(path_);
  fs::create_directory(path_);
  world_.reset();
  auto fresh = MakeAssets({});
  world_.emplace(*fresh);
  ASSERT_NE(fresh->skillData.GetPlayerStats(), nullptr);
  EXPECT_EQ(fresh->skillData.characters.size(), 1u);
  world_.reset();
  assets_ = std::move(fresh);
}

}  // namespace
