/*
 * Checks how a character record gains experience, levels and skill points, and how such records
 * are found by type. Experience goes in through AddXp, is measured against the requirement of the
 * current level, and comes out as a new level, a surplus and events in a fixed order. Most tests
 * work on a bare record without a runtime; the last one passes experience through the controller,
 * which takes its data from the game data hub during the first frame.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Player/SkillController.h"
#include "thornquill/Skills/SkillData.h"

using Thornquill::Skills::SkillData;
using CS = SkillData::CharacterSkills;

namespace {

// Writes the events of a record into one list, so their order across the three kinds can be
// compared. The handlers capture this and are not unsubscribed, so the recorder must stay in place
// for as long as the record may raise events.
struct Recorder {
  std::vector<std::string> events;
  explicit Recorder(CS& c) {
    c.LevelChanged.Subscribe([this](int l) { events.push_back("level " + std::to_string(l)); });
    c.XpChanged.Subscribe([this] { events.push_back("xp"); });
    c.SkillPointsChanged.Subscribe([this] { events.push_back("points"); });
  }
};

// Sets level and experience directly, without gains or events, and leaves the skill points at 0.
// Tests use it for states that normal play would not reach, such as level -3.
CS AtLevel(int level, int xp) {
  return CS(0, 0, std::string("Rex"), 0, 0, 0, 0, level, xp, SkillData::CharType::Player, SkillData::Gender::Male);
}

TEST(CharacterSkills, NeedXpForLevelUpFollowsTheTableAndGrowsBeyondIt) {
  struct Case {
    int level, need;
  };
  // Past level 20 the last table value of 6900 is multiplied by the levels above 20: 21 needs
  // 6900, 22 needs 13800 and 30 needs 69000. Levels below 1 need 50, and a product too large for
  // an int is held at INT_MAX.
  for (Case c : {Case{1, 100}, Case{2, 150}, Case{10, 1200}, Case{19, 6900}, Case{20, 6900}, Case{21, 6900},
                 Case{22, 13800}, Case{30, 69000}, Case{0, 50}, Case{-3, 50}, Case{INT_MAX, INT_MAX}})
    EXPECT_EQ(AtLevel(c.level, 0).NeedXpForLevelUp(), c.need) << "level " << c.level;
  EXPECT_EQ(SkillData::kMaxLevelDeterminedInTable, 20);
  EXPECT_EQ(SkillData::kLevelXpTable.size(), 20u);
}

TEST(CharacterSkills, AGainPastTheRequirementLevelsUpOnceAndKeepsTheSurplus) {
  CS c = AtLevel(1, 90);
  Recorder r(c);
  // 90 + 20 = 110 pays the 100 for level 2 and leaves 10.
  c.AddXp(20);
  EXPECT_EQ(c.Level(), 2);
  EXPECT_EQ(c.CurrentXp(), 10);
  EXPECT_EQ(c.SkillPointsAvailable(), 1);
  // The level event comes before the experience event. The new skill point raises no "points"
  // event, so a listener that shows available points has to follow LevelChanged too.
  EXPECT_EQ(r.events, (std::vector<std::string>{"level 2", "xp"}));

  CS big = AtLevel(1, 0);
  big.AddXp(1000);
  EXPECT_EQ(big.Level(), 2);
  EXPECT_EQ(big.CurrentXp(), 900) << "one level per gain";
  // The surplus of 900 already exceeds the 150 for level 3, yet it is only spent on the next gain:
  // 901 - 150 = 751.
  big.AddXp(1);
  EXPECT_EQ(big.Level(), 3);
  EXPECT_EQ(big.CurrentXp(), 751);
  EXPECT_EQ(big.SkillPointsAvailable(), 2);
}

TEST(CharacterSkills, NonPositiveGainsAreIgnoredAndALevel20CharacterPaysForLevel21) {
  CS c = AtLevel(3, 5);
  Recorder r(c);
  c.AddXp(0);
  c.AddXp(-40);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(c.CurrentXp(), 5);

  CS twenty = AtLevel(20, 0);
  twenty.AddXp(1);
  EXPECT_EQ(twenty.Level(), 20) << "level 20 needs experience like any other";
  // Brings the total to 6899, one short of the requirement, so the next single point marks the
  // exact border.
  twenty.AddXp(6898);
  EXPECT_EQ(twenty.Level(), 20);
  twenty.AddXp(1);
  EXPECT_EQ(twenty.Level(), 21);
  EXPECT_EQ(twenty.CurrentXp(), 0);

  CS full = AtLevel(5, INT_MAX - 1);  // a damaged save: the sum must not wrap round
  full.AddXp(100);
  EXPECT_EQ(full.Level(), 6);
  EXPECT_GT(full.CurrentXp(), 0);
}

// The highest level is the last whose requirement fits in an int; gains stop levelling
// there (the experience saturates), so a level never passes what a save may hold.
TEST(CharacterSkills, NoLevelBeyondTheMaximum) {
  // Starts one level below the maximum, so a single exact gain reaches it.
  CS c(0, 0, std::string("Fern"), 0, 0, 0, 0, SkillData::kMaxLevel - 1, 0, SkillData::CharType::Player,
       SkillData::Gender::Female);
  EXPECT_LE(c.NeedXpForLevelUp(), INT_MAX);
  c.AddXp(c.NeedXpForLevelUp());
  EXPECT_EQ(c.Level(), SkillData::kMaxLevel);
  // Computed in 64 bits, because adding one more step for the next level goes beyond an int.
  const std::int64_t need = std::int64_t{SkillData::kLevelXpTable[19]} * (SkillData::kMaxLevel - 20);
  EXPECT_EQ(c.NeedXpForLevelUp(), need);
  EXPECT_GT(need + SkillData::kLevelXpTable[19], std::int64_t{INT_MAX}) << "the next level's requirement would not fit";
  int levels = 0;
  c.LevelChanged.Subscribe([&](int) { ++levels; });
  // The first gain already fills the experience to INT_MAX; the others must neither wrap round nor
  // raise a level.
  for (int i = 0; i < 3; ++i) c.AddXp(INT_MAX);
  EXPECT_EQ(c.Level(), SkillData::kMaxLevel);
  EXPECT_EQ(c.CurrentXp(), INT_MAX);
  EXPECT_EQ(levels, 0);
}

TEST(CharacterSkills, SpendingAPointNeedsOneAvailable) {
  CS c = AtLevel(2, 0);
  Recorder r(c);
  // With no point available the call changes nothing and stays silent.
  c.AddSkillPoint(SkillData::Skill::Life);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(c.LifeSkillPoints(), 0);
  c.skillPointsAvailable = 3;
  c.AddSkillPoint(SkillData::Skill::Life);
  c.AddSkillPoint(SkillData::Skill::Energy);
  c.AddSkillPoint(SkillData::Skill::Attack);
  EXPECT_EQ(c.LifeSkillPoints(), 1);
  EXPECT_EQ(c.EnergySkillPoints(), 1);
  EXPECT_EQ(c.AttackSkillPoints(), 1);
  EXPECT_EQ(c.SkillPointsAvailable(), 0);
  EXPECT_EQ(r.events, (std::vector<std::string>{"points", "points", "points"}));
}

TEST(CharacterSkills, TheFourConstructors) {
  CS a("Rex", SkillData::CharType::Baby, SkillData::Gender::Female);
  EXPECT_EQ(a.Level(), 1);
  EXPECT_EQ(a.CurrentXp(), 0);
  EXPECT_EQ(a.avatarNum, 0);
  CS b(4, 7, "Mia", SkillData::CharType::Consort, SkillData::Gender::Female);
  EXPECT_EQ(b.breedNum, 4);
  EXPECT_EQ(b.avatarNum, 7);
  EXPECT_EQ(b.Level(), 1);
  // After the name and one more number the skill points come in the order life, attack, energy.
  // The values 2, 3 and 4 all differ, so a swapped pair would be caught.
  CS d(2, 3, std::string("Old"), 1, 2, 3, 4, 9, 77, SkillData::CharType::Player, SkillData::Gender::Male);
  EXPECT_EQ(d.LifeSkillPoints(), 2);
  EXPECT_EQ(d.AttackSkillPoints(), 3);
  EXPECT_EQ(d.EnergySkillPoints(), 4);
  EXPECT_EQ(d.Level(), 9);
  EXPECT_EQ(d.CurrentXp(), 77);
  int heard = 0;
  // Subscribed before the copy is made, so a copy that took the handlers along would be heard
  // here.
  d.XpChanged.Subscribe([&] { ++heard; });
  CS copy(d);
  EXPECT_EQ(copy.Level(), 9);
  EXPECT_EQ(copy.breedNum, 2);
  EXPECT_EQ(copy.Name(), "Old");
  copy.AddXp(1);
  EXPECT_EQ(heard, 0) << "the copy's events are its own";
}

TEST(SkillData, FindsCharactersByTypeAndTellsWhetherThereIsAConsort) {
  SkillData data;
  EXPECT_EQ(data.GetPlayerStats(), nullptr);
  EXPECT_TRUE(data.GetCharsOfType(SkillData::CharType::Baby).empty());
  EXPECT_TRUE(data.HasNoCosort());
  auto baby1 = std::make_shared<CS>("b1", SkillData::CharType::Baby, SkillData::Gender::Male);
  auto player = std::make_shared<CS>("Player", SkillData::CharType::Player, SkillData::Gender::Male);
  auto mate = std::make_shared<CS>("Mate", SkillData::CharType::Consort, SkillData::Gender::Female);
  auto baby2 = std::make_shared<CS>("b2", SkillData::CharType::Baby, SkillData::Gender::Female);
  // The player is added second, so finding it depends on its type and not on its place. The babies
  // stand at both ends and must come back in the order they were added.
  for (auto& c : {baby1, player, mate, baby2}) data.characters.Add(c);
  EXPECT_EQ(data.GetPlayerStats(), player);
  EXPECT_FALSE(data.HasNoCosort());
  auto babies = data.GetCharsOfType(SkillData::CharType::Baby);
  ASSERT_EQ(babies.size(), 2u);
  EXPECT_EQ(babies[0], baby1);
  EXPECT_EQ(babies[1], baby2);
}

TEST(SkillController, GivesExperienceToThePlayerAndToAnyRecord) {
  engine::Runtime rt;
  SkillData data;
  auto player = std::make_shared<CS>("Player", SkillData::CharType::Player, SkillData::Gender::Male);
  auto baby = std::make_shared<CS>("b", SkillData::CharType::Baby, SkillData::Gender::Male);
  data.characters.Add(player);
  data.characters.Add(baby);
  // The hub gets its skill data before the controller is created, because the controller has
  // picked up both the data and the player's record by the end of the first frame.
  rt.CreateObject("GameData").AddComponent<Thornquill::Data::GameData>().skillData = &data;
  auto& ctrl = rt.CreateObject("skills").AddComponent<Thornquill::Game::SkillController>();
  rt.StepFrames(1);
  EXPECT_EQ(ctrl.skills, &data);
  EXPECT_EQ(ctrl.playerSkills, player);
  // 120 pays the 100 for level 2 and leaves 20, so the controller follows the same rules as AddXp
  // on the record. The baby's 30 stay below its requirement and are simply kept.
  ctrl.AddXpToPlayer(120);
  EXPECT_EQ(player->Level(), 2);
  EXPECT_EQ(player->CurrentXp(), 20);
  ctrl.AddXpToCharacter(*baby, 30);
  EXPECT_EQ(baby->CurrentXp(), 30);
}

}  // namespace
