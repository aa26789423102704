// Damaged, foreign, hostile and cut-short save files: never a crash, never lost progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "nrbf/Writer.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Data/Save/SaveFixture.h"
#include "thornquill/Data/SaveDataFormat.h"

using namespace save_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> FileBytes(const fs::path& p) { return engine::ReadWholeFile(p).value_or(std::vector<std::uint8_t>{}); }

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
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? std::string("nothing logged") : log.Lines().back().text);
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
    for (int f = 1 + static_cast<int>(rng() % 3); f > 0; --f) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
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
  for (const auto& e : fs::directory_iterator(dir_.Path())) files += e.path().filename().string().rfind("fernhollow", 0) == 0;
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
         const auto& cls = g.DefineClass({"System.Diagnostics.Process", "System, Version=4.0.0.0", {"StartInfo"}, {nrbf::TypeSpec::Object()}});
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
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? std::string("nothing logged") : log.Lines().back().text);
    EXPECT_EQ(State(), newGame_);
  }
}

}  // namespace
