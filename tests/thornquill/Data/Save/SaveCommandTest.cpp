#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/SaveCommand.h"
#include "engine/core/AtomicFile.h"
#include "tests/interop/PeerText.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/SaveDataFormat.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

struct CommandRun {
  int code;
  std::string out, err;
};

CommandRun Save(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = App::RunSaveCommand(args, out, err);
  return {code, out.str(), err.str()};
}

class SaveCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = save_peer::SampleRecords(3, 2, 3, 4, 9, 3, 3);
    bytes_ = Data::WriteSaveBytes(records_);
    ASSERT_TRUE(engine::WriteFileAtomically(Data::SaveData::FilePath(), std::span<const std::uint8_t>(bytes_)));
  }
  testing_support::TempDir dir_;
  Data::SavableList records_;
  std::vector<std::uint8_t> bytes_;
};

TEST_F(SaveCommand, ExportPrintsTheRecordsUnderTheirStoredNames) {
  const CommandRun r = Save({"export"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"UpgradeSaveData", "CustomizationSaveData", "LevelSaveData", "MoneySaveData",
                                            "SkillSaveData", "HomeSaveData", "AchievementSaveData"}));
  EXPECT_EQ(j["MoneySaveData"]["gold"], -12345 * 3);
  EXPECT_EQ(j["CustomizationSaveData"]["phenotype"]["legsThin"], 20 * 5 - 50 + 3);
  EXPECT_EQ(j["CustomizationSaveData"]["animals"][1]["playerBoughtSkin"].size(), 2u);
  const auto& chars = j["SkillSaveData"]["characters"];
  ASSERT_EQ(chars.size(), 9u);
  EXPECT_EQ(chars[0]["charType"], "Player");
  EXPECT_EQ(chars[1]["gender"], "Female");
  EXPECT_EQ(chars[2]["name"], "Ёжик");
  EXPECT_TRUE(chars[7]["name"].is_null());
  EXPECT_FALSE(chars[0].contains("LevelChanged"));
  EXPECT_EQ(j["AchievementSaveData"]["achieveSavings"][2]["value"], 1997);
}

TEST_F(SaveCommand, ImportOfAnExportGivesTheSameFile) {
  const CommandRun e = Save({"export"});
  ASSERT_EQ(e.code, 0);
  testing_support::WriteText(dir_ / "save.json", e.out);
  const CommandRun i = Save({"import", (dir_ / "save.json").string(), (dir_ / "copy.dat").string()});
  ASSERT_EQ(i.code, 0) << i.err;
  EXPECT_EQ(engine::ReadWholeFile(dir_ / "copy.dat").value(), bytes_);
  // A character type without a name travels as its number.
  auto j = nlohmann::ordered_json::parse(e.out);
  j["SkillSaveData"]["characters"][0]["charType"] = 7;
  testing_support::WriteText(dir_ / "odd.json", j.dump());
  ASSERT_EQ(Save({"import", (dir_ / "odd.json").string(), (dir_ / "odd.dat").string()}).code, 0);
  const CommandRun back = Save({"export", (dir_ / "odd.dat").string()});
  EXPECT_EQ(nlohmann::ordered_json::parse(back.out)["SkillSaveData"]["characters"][0]["charType"], 7);
}

TEST_F(SaveCommand, BadInputGetsOneLineNamingTheFieldAndExitCode2) {
  const auto good = nlohmann::ordered_json::parse(Save({"export"}).out);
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
  extra["SkillSaveData"]["characters"][1]["levle"] = 3;
  const struct {
    const char* name;
    std::string json;
    const char* message;
  } cases[] = {
      {"not JSON", "{\"MoneySaveData\": {", "not valid JSON at byte"},
      {"gold as text", withGold("lots"), "MoneySaveData.gold: expected a whole number"},
      {"gold too large", withGold(4294967296LL), "MoneySaveData.gold: expected a whole number from -2147483648 to 2147483647"},
      {"missing member", without("HomeSaveData", "boughtImprovements"), "HomeSaveData.boughtImprovements: missing"},
      {"misspelt member", extra.dump(), "SkillSaveData.characters[1].levle: unknown field"},
      {"unknown record", R"({"WalletSaveData": {}})", "WalletSaveData: unknown record"},
      {"unknown gender", [&] { auto j = good; j["SkillSaveData"]["characters"][0]["gender"] = "Other"; return j.dump(); }(),
       "SkillSaveData.characters[0].gender: unknown name \"Other\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteText(dir_ / "bad.json", c.json);
    const CommandRun r = Save({"import", (dir_ / "bad.json").string(), (dir_ / "out.dat").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  }
  // A damaged save names the byte offset.
  auto damaged = bytes_;
  damaged.resize(damaged.size() / 2);
  ASSERT_TRUE(engine::WriteFileAtomically(dir_ / "half.dat", std::span<const std::uint8_t>(damaged)));
  const CommandRun r = Save({"export", (dir_ / "half.dat").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("at byte "), std::string::npos) << r.err;
  EXPECT_EQ(Save({"export", (dir_ / "missing.dat").string()}).code, 2);
  EXPECT_EQ(Save({"frobnicate"}).code, 2);
}

TEST_F(SaveCommand, ImportKeepsAnUnreadableFileAside) {
  testing_support::WriteText(Data::SaveData::FilePath(), "not a save");
  testing_support::WriteText(dir_ / "save.json", R"({"MoneySaveData": {"gold": 5, "food": 6}})");
  const CommandRun r = Save({"import", (dir_ / "save.json").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(".unreadable-"), std::string::npos) << r.err;
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    if (e.path().filename().string().rfind("fernhollow.dat.unreadable-", 0) == 0) {
      ++aside;
      EXPECT_EQ(testing_support::ReadText(e.path()), "not a save");
    }
  EXPECT_EQ(aside, 1);
  const CommandRun e = Save({"export"});
  EXPECT_EQ(nlohmann::ordered_json::parse(e.out), nlohmann::ordered_json::parse(R"({"MoneySaveData": {"gold": 5, "food": 6}})"));
}

}  // namespace
