// The save file against the real .NET BinaryFormatter, both ways, field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "tests/interop/PeerProcess.h"
#include "tests/interop/PeerText.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Data/Save/SaveFixture.h"
#include "thornquill/Data/SaveDataFormat.h"

using namespace Thornquill;
using save_peer::PeerText;
using save_peer::RunPeer;
using save_peer::SampleRecords;

namespace {

// The sizes and the seed are passed straight to SampleRecords; name only labels a failure.
struct Case {
  const char* name;
  int upgrades, breeds, skins, missions, characters, achievements, seed;
};

// Sizes chosen so that lists cross the .NET list's growth steps (capacity 4, 8, 16, 32)
// and null runs of every record kind appear in the character list.
const Case kCases[] = {
    {"typical", 6, 4, 5, 13, 3, 13, 1},
    {"empty arrays and no characters", 0, 0, 0, 0, 0, 0, 2},
    {"breeds without skins, one character", 1, 3, 1, 1, 1, 1, 3},
    {"large", 30, 10, 8, 100, 20, 50, 4},
    {"exactly a list's capacity", 2, 2, 2, 2, 4, 60, 5},
};

// Each test gets its own temporary directory, which holds both the save files and the peer's
// redirected streams. THORNQUILL_MONO and THORNQUILL_SAVE_PEER come from the build and must be
// usable as paths, because execv does not search PATH.
class SaveInterop : public ::testing::Test {
 protected:
  save_peer::PeerResult Peer(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunPeer(THORNQUILL_MONO, THORNQUILL_SAVE_PEER, args, input, dir_.Path());
  }
  // An unreadable file is recorded as a failure and yields no bytes, so the caller carries on and
  // its own checks report as well.
  std::vector<std::uint8_t> Bytes(const std::filesystem::path& p) {
    auto b = engine::ReadWholeFile(p);
    EXPECT_TRUE(b.has_value()) << p;
    return b.value_or(std::vector<std::uint8_t>{});
  }
  testing_support::TempDir dir_;
};

// The newline that ends the text adds no extra line, so the count equals the number of printed
// fields and entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Compares two value texts line by line, so a failure names the field.
void ExpectSameFields(const std::string& actual, const std::string& expected, const char* what) {
  // A differing line count is reported first, then the lines both texts have are compared; the min
  // keeps the index inside the shorter one.
  const auto a = Lines(actual), e = Lines(expected);
  EXPECT_EQ(a.size(), e.size()) << what;
  for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) EXPECT_EQ(a[i], e[i]) << what << ", line " << i + 1;
}

// The sample text goes to the peer's stdin, the peer writes the file, and our reader turns it back
// into records whose text must equal the one sent.
TEST_F(SaveInterop, RealWriterToOurReader) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        PeerText(SampleRecords(c.upgrades, c.breeds, c.skins, c.missions, c.characters, c.achievements, c.seed));
    const auto file = dir_ / "real.dat";
    const auto r = Peer({"write", file.string()}, text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Data::SavableList read;
    ASSERT_NO_THROW(read = Data::ReadSaveBytes(Bytes(file)));
    // The count has to be checked separately, because PeerText prints defaults for a missing
    // record and could hide its absence.
    ASSERT_EQ(read.size(), 7u);
    ExpectSameFields(PeerText(read), text, c.name);
  }
}

// The opposite direction: our writer makes the file and the peer prints what it read from it, to
// be compared with the text of the original records.
TEST_F(SaveInterop, OurWriterToRealReader) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto records = SampleRecords(c.upgrades, c.breeds, c.skins, c.missions, c.characters, c.achievements, c.seed);
    const auto file = dir_ / "ours.dat";
    // The span views a temporary vector that lives until the write has returned; it must not be
    // kept in a variable.
    ASSERT_TRUE(engine::WriteFileAtomically(file, std::span<const std::uint8_t>(Data::WriteSaveBytes(records))));
    const auto r = Peer({"dump", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectSameFields(r.out, PeerText(records), c.name);
  }
}

// Stricter than the field comparisons: both writers get the same values and must agree on record
// order, object ids and null runs, not just on content.
TEST_F(SaveInterop, OurBytesAreTheRealWritersBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto records = SampleRecords(c.upgrades, c.breeds, c.skins, c.missions, c.characters, c.achievements, c.seed);
    const auto file = dir_ / "real.dat";
    const auto r = Peer({"write", file.string()}, PeerText(records));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto real = Bytes(file);
    // The library name is stored in the stream, so it has to be the one the peer's file carries
    // for the bytes to match.
    const auto ours =
        Data::WriteSaveBytes(records, "Thornquill, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // Equal sizes are required before std::mismatch, which takes no end for the second range and
    // would run past it if ours were longer.
    ASSERT_EQ(ours.size(), real.size());
    const auto diff = std::mismatch(ours.begin(), ours.end(), real.begin());
    EXPECT_TRUE(diff.first == ours.end()) << "first difference at byte " << (diff.first - ours.begin());
    // The generic model alone reproduces the real writer's bytes too.
    EXPECT_EQ(nrbf::Write(nrbf::Read(real)), real);
  }
}

// The name and version passed here differ from those in the byte comparison, so neither reader may
// depend on them to recognise the records.
TEST_F(SaveInterop, AnyLibraryNameIsReadBothWays) {
  const auto records = SampleRecords(3, 2, 3, 4, 2, 3, 7);
  const auto file = dir_ / "other.dat";
  const auto bytes =
      Data::WriteSaveBytes(records, "Fernhollow.Game, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null");
  ASSERT_TRUE(engine::WriteFileAtomically(file, std::span<const std::uint8_t>(bytes)));
  const auto r = Peer({"dump", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectSameFields(r.out, PeerText(records), "other library");
  ExpectSameFields(PeerText(Data::ReadSaveBytes(bytes)), PeerText(records), "other library, read back");
}

// A save written by the real BinaryFormatter from a build with fewer upgrades and more
// achievements than ours loads into the game: matching entries applied (values out of
// range put back in range), the rest new-game or ignored, every record loaded.
TEST_F(SaveInterop, ARealSaveFromAnotherBuildLoadsIntoTheGame) {
  // Seed 6 gives the upgrade levels 0, 2147483647, -12 and 18, so both ends of the clamp below are
  // exercised.
  const auto records = SampleRecords(4, 4, 5, 13, 3, 20, 6);
  // The peer writes straight to the game's own save path. This has to happen before the World is
  // built, since the checks after it expect the saved values in the assets.
  const auto r = Peer({"write", Data::SaveData::FilePath()}, PeerText(records));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto assets = save_test::MakeAssets({});  // 6 upgrades, 13 achievements
  save_test::World world(*assets);
  const auto& up = save_peer::RecordOf<Data::UpgradeSaveData>(records);
  // Upgrades 4 and 5 are not in the save and must stay at 0.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(assets->upgradeData.elements[i].currentUpgradeLevel,
              i < 4 ? std::clamp(up.currentUpgradeLevel[i], 0, assets->upgradeData.elements[i].maxUpgradeLevel) : 0)
        << i;
  const auto& ach = save_peer::RecordOf<Data::AchievementSaveData>(records);
  ASSERT_EQ(assets->achievementData.achievements.size(), 13u);
  // Only the first 13 of the 20 saved achievements have a counterpart. Their values are expected
  // unchanged, even the first one, which is -3.
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(assets->achievementData.achievements[i]->achievementVal, ach.achieveSavings[i]->value) << i;
    EXPECT_EQ(assets->achievementData.achievements[i]->completed, ach.achieveSavings[i]->completed) << i;
  }
  // The saved gold is -12345 * 6 = -74070, so the game must end up with 0.
  EXPECT_EQ(assets->moneyData.Money(), std::max(0, save_peer::RecordOf<Data::MoneySaveData>(records).gold));
  ASSERT_EQ(assets->skillData.characters.size(), 3u);
  EXPECT_EQ(assets->skillData.characters[1]->Name(), "Léa");
}

}  // namespace
