/*
 * Runs the save command's export and import in process, with string streams in place of the
 * console. The fixture puts a known save at the game's own path; export turns a save into JSON on
 * the output stream, and import turns JSON back into a save file. Without a path argument both
 * work on the game's save, and with one they use the given file. Success gives exit code 0;
 * refused input gives 2 with a message on the error stream, and the tests check that the files
 * involved are left as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/SaveCommand.h"
#include "engine/core/AtomicFile.h"
#include "tests/interop/PeerText.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/SaveDataFormat.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

// What one run of the command leaves behind: its exit code and the text of both streams.
struct CommandRun {
  int code;
  std::string out, err;
};

// Each call gets fresh streams, so the line counts below concern a single run.
CommandRun Save(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = App::RunSaveCommand(args, out, err);
  return {code, out.str(), err.str()};
}

// Gives each test its own directory with a valid save in it. The game's save path lies inside
// dir_, which is constructed before SetUp runs.
class SaveCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arguments fix the sample that the export test spells out, such as nine characters and a
    // gold value of -37035. Changing them means changing those expectations.
    records_ = save_peer::SampleRecords(3, 2, 3, 4, 9, 3, 3);
    bytes_ = Data::WriteSaveBytes(records_);
    // A fatal failure here skips the test body, which would otherwise run without a save.
    ASSERT_TRUE(engine::WriteFileAtomically(Data::SaveData::FilePath(), std::span<const std::uint8_t>(bytes_)));
  }
  testing_support::TempDir dir_;
  Data::SavableList records_;
  // The save exactly as written, kept for byte-for-byte comparison.
  std::vector<std::uint8_t> bytes_;
};

TEST_F(SaveCommand, ExportPrintsTheRecordsUnderTheirStoredNames) {
  const CommandRun r = Save({"export"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The ordered type keeps keys as they appear in the text; the plain json type would sort them
  // and hide a wrong record order.
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"UpgradeSaveData", "CustomizationSaveData", "LevelSaveData",
                                            "MoneySaveData", "SkillSaveData", "HomeSaveData", "AchievementSaveData"}));
  // Export shows the stored value, here -37035, without putting a negative wallet back in range.
  EXPECT_EQ(j["MoneySaveData"]["gold"], -12345 * 3);
  EXPECT_EQ(j["CustomizationSaveData"]["phenotype"]["legsThin"], 20 * 5 - 50 + 3);
  EXPECT_EQ(j["CustomizationSaveData"]["animals"][1]["playerBoughtSkin"].size(), 2u);
  const auto& chars = j["SkillSaveData"]["characters"];
  ASSERT_EQ(chars.size(), 9u);
  EXPECT_EQ(chars[0]["charType"], "Player");
  EXPECT_EQ(chars[1]["gender"], "Female");
  EXPECT_EQ(chars[2]["name"], "Ёжик");
  // A missing name is exported as null, which stays distinct from an empty string.
  EXPECT_TRUE(chars[7]["name"].is_null());
  // LevelChanged must stay out of the exported character.
  EXPECT_FALSE(chars[0].contains("LevelChanged"));
  EXPECT_EQ(j["AchievementSaveData"]["achieveSavings"][2]["value"], 1997);
}

TEST_F(SaveCommand, ImportOfAnExportGivesTheSameFile) {
  const CommandRun e = Save({"export"});
  ASSERT_EQ(e.code, 0);
  testing_support::WriteText(dir_ / "save.json", e.out);
  // The second path sends the result to another file, so the save at the game's path is not
  // touched.
  const CommandRun i = Save({"import", (dir_ / "save.json").string(), (dir_ / "copy.dat").string()});
  ASSERT_EQ(i.code, 0) << i.err;
  // Equal bytes, not just equal values, show that the trip through JSON loses nothing the format
  // stores.
  EXPECT_EQ(engine::ReadWholeFile(dir_ / "copy.dat").value(), bytes_);
  // A character type without a name travels as its number.
  auto j = nlohmann::ordered_json::parse(e.out);
  j["SkillSaveData"]["characters"][0]["charType"] = 7;
  testing_support::WriteText(dir_ / "odd.json", j.dump());
  ASSERT_EQ(Save({"import", (dir_ / "odd.json").string(), (dir_ / "odd.dat").string()}).code, 0);
  const CommandRun back = Save({"export", (dir_ / "odd.dat").string()});
  // The number has to survive both directions: accepted by import, and written as a number again
  // by export.
  EXPECT_EQ(nlohmann::ordered_json::parse(back.out)["SkillSaveData"]["characters"][0]["charType"], 7);
}

TEST_F(SaveCommand, BadInputGetsOneLineNamingTheFieldAndExitCode2) {
  // Most cases start from this valid export and change one thing, so the message can be pinned to
  // that change.
  const auto good = nlohmann::ordered_json::parse(Save({"export"}).out);
  // Takes a JSON value rather than an int so that text and oversized numbers fit. 4294967296 is 2
  // to the power 32 and would become 0 if cut to 32 bits, so the range has to be checked before
  // narrowing.
  auto withGold = [&](nlohmann::ordered_json v) {
    auto j = good;
    j["MoneySaveData"]["gold"] = v;
    return j.dump();
  };
  auto without = [&](const char* record, const char* member) {
    auto j = good;
    j[record].erase(member);
    return j.dump();
  };
  auto extra = good;
  // The misspelling is deliberate: an unknown member has to be refused, because ignoring it would
  // silently drop what the user meant to set.
  extra["SkillSaveData"]["characters"][1]["levle"] = 3;
  const struct {
    const char* name;
    std::string json;
    const char* message;
  } cases[] = {
      {"not JSON", "{\"MoneySaveData\": {", "not valid JSON at byte"},
      {"gold as text", withGold("lots"), "MoneySaveData.gold: expected a whole number"},
      {"gold too large", withGold(4294967296LL),
       "MoneySaveData.gold: expected a whole number from -2147483648 to 2147483647"},
      {"missing member", without("HomeSaveData", "boughtImprovements"), "HomeSaveData.boughtImprovements: missing"},
      {"misspelt member", extra.dump(), "SkillSaveData.characters[1].levle: unknown field"},
      {"unknown record", R"({"WalletSaveData": {}})", "WalletSaveData: unknown record"},
      {"unknown gender",
       [&] {
         auto j = good;
         j["SkillSaveData"]["characters"][0]["gender"] = "Other";
         return j.dump();
       }(),
       "SkillSaveData.characters[0].gender: unknown name \"Other\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteText(dir_ / "bad.json", c.json);
    const CommandRun r = Save({"import", (dir_ / "bad.json").string(), (dir_ / "out.dat").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One newline means one line, ended properly.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The cases share this target, so a file left by one of them would also fail those after it.
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  }
  // A damaged save names the byte offset.
  auto damaged = bytes_;
  // Half the bytes still begin like a save, so the reader fails partway through and has an offset
  // to report.
  damaged.resize(damaged.size() / 2);
  ASSERT_TRUE(engine::WriteFileAtomically(dir_ / "half.dat", std::span<const std::uint8_t>(damaged)));
  const CommandRun r = Save({"export", (dir_ / "half.dat").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("at byte "), std::string::npos) << r.err;
  EXPECT_EQ(Save({"export", (dir_ / "missing.dat").string()}).code, 2);
  EXPECT_EQ(Save({"frobnicate"}).code, 2);
}

TEST_F(SaveCommand, ImportKeepsAnUnreadableFileAside) {
  // Replaces the fixture's valid save, so import finds something it cannot read at its default
  // target.
  testing_support::WriteText(Data::SaveData::FilePath(), "not a save");
  testing_support::WriteText(dir_ / "save.json", R"({"MoneySaveData": {"gold": 5, "food": 6}})");
  const CommandRun r = Save({"import", (dir_ / "save.json").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(".unreadable-"), std::string::npos) << r.err;
  // The end of the name is not fixed, so the directory is searched by prefix. Exactly one such
  // file must hold the old text unchanged.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    if (e.path().filename().string().rfind("fernhollow.dat.unreadable-", 0) == 0) {
      ++aside;
      EXPECT_EQ(testing_support::ReadText(e.path()), "not a save");
    }
  EXPECT_EQ(aside, 1);
  const CommandRun e = Save({"export"});
  // Import accepts a save with just some of the records, and export shows those alone; the absent
  // ones are not filled in.
  EXPECT_EQ(nlohmann::ordered_json::parse(e.out),
            nlohmann::ordered_json::parse(R"({"MoneySaveData": {"gold": 5, "food": 6}})"));
}

}  // namespace

namespace {

// Import writes only what the game reads back: a save beyond the reader's limits is refused
// with one line before anything is replaced, and the save already there stays readable.
TEST_F(SaveCommand, ImportRefusesASaveTheGameCannotReadAndKeepsTheOldOne) {
  auto j = nlohmann::ordered_json::parse(Save({"export"}).out);
  j["UpgradeSaveData"]["currentUpgradeLevel"] = std::vector<int>((1u << 20) + 1, 1);  // one past the array limit
  testing_support::WriteText(dir_ / "big.json", j.dump());
  const CommandRun r = Save({"import", (dir_ / "big.json").string()});
  EXPECT_EQ(r.code, 2);
  // The message must carry the count 1048577, which is 2 to the power 20 plus one.
  EXPECT_NE(r.err.find("the game could not read this save"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1048577"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The refusal has to come before the target is opened for replacement, so the old bytes are
  // still there.
  EXPECT_EQ(engine::ReadWholeFile(Data::SaveData::FilePath()).value(), bytes_);
  EXPECT_EQ(Save({"export"}).code, 0);
}

// The values the game would put back in range are named on import, one line each, as the
// game's log names them; the file is written as given.
TEST_F(SaveCommand, ImportNamesTheValuesTheGameWillPutBackInRange) {
  auto j = nlohmann::ordered_json::parse(Save({"export"}).out);
  // The list becomes a JSON array. Its first value alone is out of range, hence index 0 in the
  // message.
  j["UpgradeSaveData"]["currentUpgradeLevel"] = {-20, 0, 1};
  // The sample's gold is negative and would be named as well; a value in range lets the test check
  // that good fields get no line.
  j["MoneySaveData"]["gold"] = 10;
  j["MoneySaveData"]["food"] = -4;
  testing_support::WriteText(dir_ / "odd.json", j.dump());
  const CommandRun r = Save({"import", (dir_ / "odd.json").string(), (dir_ / "odd.dat").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("UpgradeSaveData.currentUpgradeLevel[0]: read -20, using 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("MoneySaveData.food: read -4, using 0"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MoneySaveData.gold"), std::string::npos) << r.err;
  const auto back = nlohmann::ordered_json::parse(Save({"export", (dir_ / "odd.dat").string()}).out);
  // Import reports the correction but leaves it to the game, so -20 is still in the file.
  EXPECT_EQ(back["UpgradeSaveData"]["currentUpgradeLevel"][0], -20);
}

// A save file that cannot be read at all (not a regular file, so a read might never end or
// block) gets one line and exit code 2, from export and import alike; import leaves it alone.
TEST_F(SaveCommand, AFileThatCannotBeReadGetsOneLineAndExitCode2) {
  fs::create_directory(dir_ / "folder.dat");
  // Opening a FIFO for reading normally blocks until a writer appears, so the command has to find
  // out the file's type before it reads.
  ASSERT_EQ(mkfifo((dir_ / "fifo.dat").c_str(), 0600), 0);
  // Food the game would put back in range: still one line only.
  testing_support::WriteText(dir_ / "save.json", R"({"MoneySaveData": {"gold": 5, "food": -6}})");
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {(dir_ / "folder.dat").string(), "is a directory"},
      {(dir_ / "fifo.dat").string(), "is a FIFO"},
      {"/dev/zero", "is a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CommandRun e = Save({"export", c.file});
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    EXPECT_TRUE(e.out.empty());
    // The device is used for reading alone, so the test never names a system file as an import
    // target.
    if (c.file == "/dev/zero") continue;
    const CommandRun i = Save({"import", (dir_ / "save.json").string(), c.file});
    EXPECT_EQ(i.code, 2);
    EXPECT_NE(i.err.find(c.message), std::string::npos) << i.err;
    EXPECT_EQ(std::count(i.err.begin(), i.err.end(), '\n'), 1) << i.err;
    EXPECT_TRUE(fs::exists(c.file));
    // Existing and still not a regular file: import did not put a new save in its place.
    EXPECT_FALSE(fs::is_regular_file(c.file));
  }
  // Setting aside is for regular files with unreadable contents; these targets must not be
  // renamed.
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    EXPECT_EQ(e.path().filename().string().find(".unreadable-"), std::string::npos) << e.path();
}

}  // namespace
