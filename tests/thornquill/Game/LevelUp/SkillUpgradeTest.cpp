// A family member's animal takes its record: health, damage and speed from the skill points
// and the player's upgrades, the size by type, sex and level, and a map icon that keeps its
// world size. Records and animals are built here (the family comes later).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Customization/CustomizationMate.h"
#include "thornquill/Game/LevelUp/SkillUpgrade.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using Thornquill::Game::MemberStats;
using Thornquill::Game::PlayerUpgrades;
using Thornquill::Game::SkillUpgrade;
using Thornquill::Skills::SkillData;
using Record = SkillData::CharacterSkills;

struct Family : ::testing::Test {
  engine::Runtime rt;
  Thornquill::Data::CustomizationData looks;
  Thornquill::Data::UpgradeData upgrades;

  Family() {
    Thornquill::Data::Animal fox;
    fox.animalName = "RedFox";
    fox.animalSize = {0.5f, 0.1f, 0.94f, 0.82f};  // base, growth per level, male max, female max
    fox.skins.push_back({});
    fox.skins.back().playerSkin = "fox_red";
    looks.animal.push_back(fox);
    for (const char* name :
         {PlayerUpgrades::kLifeUpgrade, PlayerUpgrades::kPowerUpgrade, PlayerUpgrades::kRunnerUpgrade}) {
      Thornquill::Data::UpgradeData::UpgradeInfo u;
      u.name = name;
      upgrades.elements.push_back(u);
    }
  }
  void SetUpgrade(const char* name, int level) { upgrades.GetUpgradeByName(name)->SetCurrentUpgradeLevel(level); }

  struct Member {
    engine::SceneObject* object;
    SkillUpgrade* skills;
    engine::SceneObject* icon;
    MemberStats* Stats() const { return object->FindComponent<MemberStats>(); }
  };
  // An animal as the family places it: under `parent` (world scale of its own), with a map
  // icon below it.
  Member Animal(engine::SceneObject* parent = nullptr) {
    auto& o = parent ? parent->CreateChild("Member") : rt.CreateObject("Member");
    auto& icon = o.CreateChild("MapIcon");
    auto& up = o.AddComponent<SkillUpgrade>();
    up.customization = &looks;
    up.upgrades = &upgrades;
    up.mapIconSize = &icon;
    rt.StepFrames(1);
    return {&o, &up, &icon};
  }
  static std::shared_ptr<Record> Baby(SkillData::Gender g, int level) {
    auto r = std::make_shared<Record>(0, 0, "Cub", SkillData::CharType::Baby, g);
    r->level = level;
    return r;
  }
};

TEST_F(Family, ABabyGrowsFromTheBaseScaleByLevelUpToTheFullScaleOfItsSex) {
  struct Case {
    SkillData::Gender gender;
    int level;
    float scale;
  };
  const Case cases[] = {
      {SkillData::Gender::Male, 1, 0.5f},     // exactly the base
      {SkillData::Gender::Male, 3, 0.7f},     // 0.5 + 0.1 × 2
      {SkillData::Gender::Male, 5, 0.9f},     // still growing
      {SkillData::Gender::Male, 6, 0.94f},    // 0.5 + 0.5 is past the male cap
      {SkillData::Gender::Male, 40, 0.94f},   // stays there
      {SkillData::Gender::Female, 4, 0.8f},   // 0.5 + 0.3
      {SkillData::Gender::Female, 5, 0.82f},  // 0.5 + 0.4 is past the female cap
      {SkillData::Gender::Female, 30, 0.82f},
  };
  for (const Case& c : cases) {
    Member m = Animal();
    m.skills->Setup(Baby(c.gender, c.level));
    EXPECT_FLOAT_EQ(m.object->Node().LocalScale().x, c.scale) << "level " << c.level;
    EXPECT_FLOAT_EQ(m.object->Node().LocalScale().z, c.scale) << "level " << c.level;
  }
}

TEST_F(Family, ABabyGrowsAsItGainsExperience) {
  Member m = Animal();
  auto baby = Baby(SkillData::Gender::Male, 1);
  m.skills->Setup(baby);
  baby->AddXp(baby->NeedXpForLevelUp());  // level 2
  EXPECT_FLOAT_EQ(m.object->Node().LocalScale().x, 0.6f);
}

TEST_F(Family, AConsortHasTheFullScaleOfItsSexAndStatsFromItsPointsAndThePlayersUpgrades) {
  SetUpgrade(PlayerUpgrades::kLifeUpgrade, 3);
  SetUpgrade(PlayerUpgrades::kPowerUpgrade, 2);
  SetUpgrade(PlayerUpgrades::kRunnerUpgrade, 4);
  auto consort = std::make_shared<Record>(0, 0, std::optional<std::string>("Mate"), 2, 2, 1, 3, 4, 0,
                                          SkillData::CharType::Consort, SkillData::Gender::Female);
  Member m = Animal();
  m.skills->Setup(consort);
  ASSERT_NE(m.Stats(), nullptr);
  EXPECT_FLOAT_EQ(m.Stats()->maxHealth, 46.f);  // 30 + 5 × 2 + 2 × 3
  EXPECT_FLOAT_EQ(m.Stats()->health, 46.f);
  EXPECT_FLOAT_EQ(m.Stats()->damage, 0.5f + 0.5f * 1 + 0.2f * 2);
  EXPECT_FLOAT_EQ(m.Stats()->speed, 0.05f * 4 + 0.05f * 3);
  EXPECT_FLOAT_EQ(m.object->Node().LocalScale().y, 0.82f);

  // A point spent heals and raises; an upgrade bought does too.
  m.Stats()->health = 5.f;
  consort->AddSkillPoint(SkillData::Skill::Life);
  EXPECT_FLOAT_EQ(m.Stats()->maxHealth, 51.f);
  EXPECT_FLOAT_EQ(m.Stats()->health, 51.f);
  SetUpgrade(PlayerUpgrades::kLifeUpgrade, 4);
  Thornquill::Menu::Upgrades::UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(m.Stats()->maxHealth, 53.f);

  // Disabled, it follows nothing any more, and a second Setup does nothing.
  m.skills->SetEnabled(false);
  consort->AddSkillPoint(SkillData::Skill::Life);
  Thornquill::Menu::Upgrades::UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(m.Stats()->maxHealth, 53.f);
  m.skills->SetEnabled(true);
  m.skills->Setup(std::make_shared<Record>("Other", SkillData::CharType::Consort, SkillData::Gender::Male));
  EXPECT_EQ(m.skills->skills, consort);
}

TEST_F(Family, AMembersLookAndMarkerFollowItsRecord) {
  Member m = Animal();
  auto& look = m.object->AddComponent<Thornquill::Game::CustomizationMate>();
  look.customization = &looks;
  SkillData family;  // a consort exists: the member is no candidate
  family.characters.Add(std::make_shared<Record>("Player", SkillData::CharType::Player, SkillData::Gender::Male));
  family.characters.Add(std::make_shared<Record>("Mate", SkillData::CharType::Consort, SkillData::Gender::Female));
  look.skillData = &family;
  rt.StepFrames(1);
  m.skills->Setup(Baby(SkillData::Gender::Female, 1));
  ASSERT_TRUE(look.mapSprite);
  EXPECT_EQ(look.mapSprite->picture, "fox_red_female");
  EXPECT_EQ(look.mapSprite->gender, SkillData::Gender::Female);
}

TEST_F(Family, TheMapIconKeepsItsWorldSizeHoweverLargeTheMemberIs) {
  // A baby at the base scale 0.5 under an unscaled parent: world scale 0.5.
  Member m = Animal();
  m.skills->Setup(Baby(SkillData::Gender::Female, 1));
  EXPECT_FLOAT_EQ(m.icon->Node().LocalScale().x, 40.f);
  EXPECT_FLOAT_EQ(m.icon->Node().LocalScale().y, 40.f);
  // Under a parent scaled by 2 on x only, the icon makes up for both.
  auto& parent = rt.CreateObject("Family");
  parent.Node().SetLocalScale({2.f, 1.f, 1.f});
  Member n = Animal(&parent);
  n.skills->Setup(Baby(SkillData::Gender::Male, 1));
  EXPECT_FLOAT_EQ(n.icon->Node().LocalScale().x, 20.f);
  EXPECT_FLOAT_EQ(n.icon->Node().LocalScale().y, 40.f);
  EXPECT_FLOAT_EQ(n.icon->Node().LossyScale().x, SkillUpgrade::kIconSize);
  // It grows: the icon shrinks to match.
  n.skills->skills->AddXp(n.skills->skills->NeedXpForLevelUp());
  EXPECT_FLOAT_EQ(n.icon->Node().LocalScale().y, 20.f / 0.6f);
}

}  // namespace
