// The save records written straight to bytes and decoded straight from them, against the
// generic path (the object graph, nrbf::Write / nrbf::Read, ReadSaveGraph): the same bytes,
// the same records, the same errors, the same limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "tests/interop/PeerText.h"
#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

using namespace Thornquill;
using Skills::SkillData;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records through the graph writer: every stored value, in order, as bytes.
Bytes GraphBytes(const Data::SavableList& records, std::string_view library = Data::kSaveLibrary) {
  return nrbf::Write(Data::SaveGraph(records, library));
}

// What a reading gives: "records " and their graph bytes, or "error " and the message.
std::string Outcome(const std::function<Data::SavableList()>& read) {
  try {
    const Bytes b = GraphBytes(read());
    return "records " + std::string(b.begin(), b.end());
  } catch (const nrbf::FormatError& e) {
    return std::string("error ") + e.what();
  }
}
std::string GenericOutcome(const Bytes& bytes) {
  return Outcome([&] { return Data::ReadSaveGraph(nrbf::Read(bytes, Data::SaveReadOptions())); });
}
std::string SaveOutcome(const Bytes& bytes) {
  return Outcome([&] { return Data::ReadSaveBytes(bytes); });
}

// The large save of the benchmark: 30 upgrades, 10 breeds x 8 skins, 100 missions, 20
// characters (one without a name), 50 achievements.
Data::SavableList LargeRecords() {
  Data::SavableList records = save_peer::SampleRecords(30, 10, 8, 100, 20, 50);
  auto& c = dynamic_cast<Data::CustomizationSaveData&>(*records[1]);
  for (auto& a : c.animals) {
    a.playerBoughtSkin.resize(8, true);
    a.babyBoughtSkin.resize(8, false);
  }
  dynamic_cast<Data::HomeSaveData&>(*records[5]).boughtImprovements.resize(10, true);
  return records;
}

struct Case {
  const char* name;
  std::function<Data::SavableList()> records;
  std::string library = std::string(Data::kSaveLibrary);
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"large", LargeRecords});
  cases.push_back({"tiny", [] { return save_peer::SampleRecords(1, 1, 1, 1, 1, 1); }});
  cases.push_back({"new game records", [] { return Data::SaveData::GetISavableData(); }});
  cases.push_back({"no records", [] { return Data::SavableList(); }});
  cases.push_back({"another library name", [] { return save_peer::SampleRecords(3, 2, 2, 4, 2, 3); },
                   "Other, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"});
  // Null slots, records of one kind twice, another order, a subset.
  cases.push_back({"null slots and repeated kinds", [] {
                     Data::SavableList all = save_peer::SampleRecords(2, 3, 2, 5, 3, 4, 2);
                     Data::SavableList l;
                     l.push_back(nullptr);
                     l.push_back(std::move(all[6]));
                     l.push_back(std::move(all[3]));
                     l.push_back(nullptr);
                     l.push_back(nullptr);
                     l.push_back(std::make_unique<Data::MoneySaveData>());
                     l.push_back(std::move(all[4]));
                     l.push_back(std::make_unique<Data::SkillSaveData>());
                     l.push_back(std::move(all[1]));
                     return l;
                   }});
  // Null characters and names, runs of null achievements short and long.
  cases.push_back({"nulls inside records", [] {
                     Data::SavableList l = save_peer::SampleRecords(0, 0, 0, 0, 9, 0);
                     auto& sk = dynamic_cast<Data::SkillSaveData&>(*l[4]);
                     sk.characters[0] = nullptr;
                     sk.characters[3] = nullptr;
                     sk.characters[4] = nullptr;
                     sk.characters[8] = nullptr;
                     sk.characters[1]->SetName("Jürgen");
                     auto& ac = dynamic_cast<Data::AchievementSaveData&>(*l[6]);
                     ac.achieveSavings.emplace_back(std::nullopt);
                     ac.achieveSavings.emplace_back(Data::AchievementSaveData::AchieveSave(true, -7, false));
                     ac.achieveSavings.resize(300);
                     ac.achieveSavings.emplace_back(Data::AchievementSaveData::AchieveSave(false, 1, true));
                     // Runs of 19, 255 (the longest short run) and 256 nulls, and a null at the end.
                     for (const std::size_t run : {19, 255, 256}) {
                       ac.achieveSavings.resize(ac.achieveSavings.size() + run);
                       ac.achieveSavings.emplace_back(Data::AchievementSaveData::AchieveSave(true, 2, true));
                     }
                     ac.achieveSavings.emplace_back(std::nullopt);
                     return l;
                   }});
  return cases;
}

}  // namespace

TEST(SaveDirect, WritesTheGraphWritersBytesAndReadsThemAsTheGenericReaderDoes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Data::SavableList records = c.records();
    const Bytes bytes = Data::WriteSaveBytes(records, c.library);
    ASSERT_EQ(bytes, GraphBytes(records, c.library));

    auto direct = Data::ReadSaveBytesDirect(bytes);
    ASSERT_TRUE(direct.has_value()) << "the writer's own layout is decoded directly";
    const Data::SavableList generic = Data::ReadSaveGraph(nrbf::Read(bytes, Data::SaveReadOptions()));
    EXPECT_EQ(GraphBytes(*direct), GraphBytes(generic));
  }
}

TEST(SaveDirect, DecodedValuesAreTheSavedValues) {
  const Data::SavableList records = LargeRecords();
  const auto direct = Data::ReadSaveBytesDirect(Data::WriteSaveBytes(records));
  ASSERT_TRUE(direct.has_value());
  ASSERT_EQ(direct->size(), records.size());
  EXPECT_EQ(save_peer::PeerText(*direct), save_peer::PeerText(records));
  const auto& sk = dynamic_cast<const Data::SkillSaveData&>(*(*direct)[4]);
  ASSERT_EQ(sk.characters.size(), 20u);
  EXPECT_FALSE(sk.characters[7]->name.has_value());
  EXPECT_EQ(sk.characters[1]->name, "Léa");
}

// Streams the real BinaryFormatter or another build could write that are not in our
// writer's layout: the generic path reads them, with the same result as before.
TEST(SaveDirect, OtherLayoutsAreReadByTheGenericPath) {
  struct Variant {
    const char* name;
    std::function<void(nrbf::Graph&, nrbf::Node& skill, nrbf::Node& money)> change;
  };
  const std::vector<Variant> variants = {
      {"members in another order",
       [](nrbf::Graph& g, nrbf::Node&, nrbf::Node& money) {
         nrbf::ClassInfo swapped = *money.cls;
         std::swap(swapped.memberNames[0], swapped.memberNames[1]);
         const nrbf::Value gold = money.values[0];
         money.cls = &g.DefineClass(std::move(swapped));
         money.values[0] = money.values[1];
         money.values[1] = gold;
       }},
      {"phenotype members in another order",
       [](nrbf::Graph& g, nrbf::Node&, nrbf::Node&) {
         nrbf::Node& custom = *g.root->values[0].GetNode()->values[1].GetNode();
         nrbf::Node& phenotype = *custom.values[4].GetNode();
         nrbf::ClassInfo swapped = *phenotype.cls;
         std::swap(swapped.memberNames[0], swapped.memberNames[1]);
         std::swap(phenotype.values[0], phenotype.values[1]);
         phenotype.cls = &g.DefineClass(std::move(swapped));
       }},
      {"a skill record without its list",
       [](nrbf::Graph&, nrbf::Node& skill, nrbf::Node&) { skill.values[0] = nrbf::Value::Null(); }},
      {"a boxed member value",
       [](nrbf::Graph& g, nrbf::Node&, nrbf::Node& money) {
         nrbf::ClassInfo boxed = *money.cls;
         boxed.memberTypes[1] = nrbf::TypeSpec::Object();
         money.cls = &g.DefineClass(std::move(boxed));
       }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const Data::SavableList records = save_peer::SampleRecords(2, 2, 2, 3, 2, 2, 3);
    nrbf::Graph g = Data::SaveGraph(records);
    nrbf::Node& items = *g.root->values[0].GetNode();
    v.change(g, *items.values[4].GetNode(), *items.values[3].GetNode());
    const Bytes bytes = nrbf::Write(g);

    EXPECT_FALSE(Data::ReadSaveBytesDirect(bytes).has_value());
    const std::string outcome = SaveOutcome(bytes);
    EXPECT_EQ(outcome.rfind("records ", 0), 0u) << outcome;
    EXPECT_EQ(outcome, GenericOutcome(bytes));
    const Data::SavableList read = Data::ReadSaveBytes(bytes);
    const auto& money = save_peer::RecordOf<Data::MoneySaveData>(read);
    EXPECT_EQ(money.gold, -12345 * 3);
    EXPECT_EQ(money.food, 2147483647 - 3);
  }
}

// Records that name a class layout by id (ClassWithId) naming no layout, or another
// record's: only the generic reader answers.
TEST(SaveDirect, ARecordNamingAnotherLayoutGetsTheGenericPathsAnswer) {
  struct Patch {
    const char* name;
    std::function<Data::SavableList()> records;
    Bytes find, replace;
  };
  const auto two = [](auto... r) {
    Data::SavableList l;
    (l.push_back(std::move(r)), ...);
    return l;
  };
  const auto allButLevel = [&] {
    return two(std::make_unique<Data::CustomizationSaveData>(), std::make_unique<Data::AchievementSaveData>(),
               std::make_unique<Data::HomeSaveData>(), std::make_unique<Data::SkillSaveData>(),
               std::make_unique<Data::MoneySaveData>(), std::make_unique<Data::UpgradeSaveData>(),
               std::make_unique<Data::UpgradeSaveData>());
  };
  const std::vector<Patch> patches = {
      // Objects: 1 the list, 2 the library, 3 its array, 4 to 10 the records; every kind
      // but one (Level, laid out as Upgrade is) before the two Upgrade records.
      {"no layout (id 0)", allButLevel, {1, 10, 0, 0, 0, 9, 0, 0, 0}, {1, 10, 0, 0, 0, 0, 0, 0, 0}},
      {"no layout (a negative id)",
       allButLevel,
       {1, 10, 0, 0, 0, 9, 0, 0, 0},
       {1, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"the layout of another record",
       [&] {
         auto m = std::make_unique<Data::MoneySaveData>();
         m->gold = 9;
         return two(std::make_unique<Data::UpgradeSaveData>(), std::make_unique<Data::MoneySaveData>(), std::move(m));
       },
       {1, 6, 0, 0, 0, 5, 0, 0, 0},
       {1, 6, 0, 0, 0, 4, 0, 0, 0}},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.name);
    Bytes bytes = Data::WriteSaveBytes(p.records());
    ASSERT_TRUE(Data::ReadSaveBytesDirect(bytes).has_value());
    const auto at = std::search(bytes.begin(), bytes.end(), p.find.begin(), p.find.end());
    ASSERT_NE(at, bytes.end());
    std::copy(p.replace.begin(), p.replace.end(), at);
    EXPECT_FALSE(Data::ReadSaveBytesDirect(bytes).has_value());
    const std::string outcome = SaveOutcome(bytes);
    EXPECT_EQ(outcome.rfind("error ", 0), 0u) << outcome;
    EXPECT_EQ(outcome, GenericOutcome(bytes));
  }
}

// Damaged streams: cut short anywhere, or bytes changed anywhere. Whatever the direct
// decoding takes, the generic path reads to the same records; everything else gets the
// generic path's answer, error message included.
TEST(SaveDirect, DamagedStreamsGetTheGenericPathsAnswer) {
  for (const Case& c : Cases()) {
    if (std::string(c.name) != "large" && std::string(c.name) != "nulls inside records") continue;
    SCOPED_TRACE(c.name);
    const Bytes bytes = Data::WriteSaveBytes(c.records());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_FALSE(Data::ReadSaveBytesDirect(cut).has_value()) << n;
      ASSERT_EQ(SaveOutcome(cut), GenericOutcome(cut)) << n;
    }
    std::mt19937 rng(7);
    std::size_t takenDirectly = 0;
    for (int round = 0; round < 3000; ++round) {
      Bytes damaged = bytes;
      const int flips = 1 + round % 3;
      for (int f = 0; f < flips; ++f)
        damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(round % 5 == 0 ? rng() % 16 : rng());
      const std::string generic = GenericOutcome(damaged);
      if (auto direct = Data::ReadSaveBytesDirect(damaged)) {
        ++takenDirectly;
        const Bytes b = GraphBytes(*direct);
        ASSERT_EQ("records " + std::string(b.begin(), b.end()), generic) << round;
      }
      ASSERT_EQ(SaveOutcome(damaged), generic) << round;
    }
    // Changed values (a bool, a number, a name's byte) are still in the layout.
    EXPECT_GT(takenDirectly, 0u);
  }
}

// The reader's limits hold for the direct decoding too: at the limit the save reads, past
// it the generic path names the limit.
TEST(SaveDirect, TheReadersLimitsHold) {
  const std::size_t maxArray = Data::SaveReadOptions().maxArrayLength;
  for (const std::size_t length : {maxArray, maxArray + 1}) {
    SCOPED_TRACE(length);
    Data::SavableList l;
    auto a = std::make_unique<Data::AchievementSaveData>();
    a->achieveSavings.resize(length);  // a few bytes: one run of nulls
    a->achieveSavings.back().emplace(true, 5, true);
    l.push_back(std::move(a));
    const Bytes bytes = Data::WriteSaveBytes(l);
    EXPECT_EQ(Data::ReadSaveBytesDirect(bytes).has_value(), length <= maxArray);
    const std::string outcome = SaveOutcome(bytes);
    EXPECT_EQ(outcome, GenericOutcome(bytes));
    EXPECT_EQ(outcome.find("beyond the limit") != std::string::npos, length > maxArray) << outcome.substr(0, 200);
  }
  // All values together: four arrays at the largest length and a few members more.
  Data::SavableList l;
  for (int i = 0; i < 4; ++i) {
    auto h = std::make_unique<Data::HomeSaveData>();
    h->boughtImprovements.assign(maxArray, i % 2 == 0);
    l.push_back(std::move(h));
  }
  const Bytes bytes = Data::WriteSaveBytes(l);
  EXPECT_FALSE(Data::ReadSaveBytesDirect(bytes).has_value());
  const std::string outcome = SaveOutcome(bytes);
  EXPECT_EQ(outcome, GenericOutcome(bytes));
  EXPECT_NE(outcome.find("more than 4194304 values"), std::string::npos) << outcome.substr(0, 200);
}

// A record of a kind the file has no class for is refused by both writers alike, wherever
// it stands in the list.
TEST(SaveDirect, ARecordOfAnUnknownKindIsRefusedLikeTheGraphWriterRefusesIt) {
  struct Unknown : Data::ISavable {
    void Save() override {}
    void Load() override {}
    void LoadDefault() override {}
  };
  for (std::size_t at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    Data::SavableList l = save_peer::SampleRecords(1, 1, 1, 1, 1, 1);
    l.insert(l.begin() + static_cast<std::ptrdiff_t>(at * 3), std::make_unique<Unknown>());
    std::string direct, graph;
    try {
      Data::WriteSaveBytes(l);
    } catch (const nrbf::FormatError& e) {
      direct = e.what();
    }
    try {
      GraphBytes(l);
    } catch (const nrbf::FormatError& e) {
      graph = e.what();
    }
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(direct, graph);
  }
}
