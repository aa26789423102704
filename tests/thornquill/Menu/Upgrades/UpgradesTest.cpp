// Upgrade prices, the player's stat calculator and the upgrade tab's purchases.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "EconomyWorld.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"

using economy_test::EconomyWorld;
using economy_test::Reloaded;
using Thornquill::Data::UpgradeData;
using Thornquill::Data::Home::HomeData;
using Thornquill::Menu::Upgrades::UpgradeController;
using Thornquill::Menu::Upgrades::UpgradeElement;
using Thornquill::Skills::SkillData;

namespace {

// Builds an upgrade without the content assets. The maximum of 10 lies above the levels used in
// the price table, so no case there touches the limit.
UpgradeData::UpgradeInfo Info(int startPrice, int level) {
  UpgradeData::UpgradeInfo u;
  u.startPrice = startPrice;
  u.maxUpgradeLevel = 10;
  u.currentUpgradeLevel = level;
  return u;
}

TEST(UpgradePriceTest, FollowsTheSinglePrecisionFormula) {
  // The expected prices fit start + start x level + start x 0.6 x level squared, rounded up. For
  // 100 at level 2 that is 100 + 200 + 240 = 540, and the tiny excess of 0.6 in single precision
  // makes it 541. A start price of 0 stays 0 at level 3.
  struct Case {
    int start, level, price;
  } cases[] = {
      {100, 0, 100},
      {100, 1, 261},
      {100, 2, 541},
      {100, 3, 941},
      {100, 4, 1461},
      // In single precision 5 x 0.6 and 10 x 0.6 round to exactly 3 and 6 (in double they
      // stay a hair above, which would cost one gold more); 50 x 0.6 stays above 30.
      {5, 1, 13},
      {10, 5, 210},
      {50, 1, 131},
      {0, 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Info(c.start, c.level).Price(), c.price) << c.start << " at level " << c.level;
}

TEST(UpgradeDataTest, ContentHasTheSixUpgradesLookedUpByExactName) {
  auto assets = economy_test::ContentAssets();
  const UpgradeData& data = assets->upgradeData;
  for (const char* name :
       {"lifeUpgradeName", "powerUpgrName", "runnerUpgrName", "jumpUpgrName", "hunterUpgrName", "economyUpgrName"}) {
    const UpgradeData::UpgradeInfo* u = data.GetUpgradeByName(name);
    ASSERT_NE(u, nullptr) << name;
    EXPECT_GT(u->MaxUpgradeLevel(), 0) << name;
    EXPECT_GT(u->startPrice, 0) << name;
    // The description is a text key, so a key missing from the locale files would fail here rather
    // than show up in the shop.
    EXPECT_TRUE(
        engine::Localization(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale").HasText(u->Description()))
        << name;
  }
  // Only the letter case differs from the real name. An unknown name gives null from the lookup
  // but level 0 from LevelOf, so code that only needs the level can do without a null check.
  EXPECT_EQ(data.GetUpgradeByName("lifeupgradename"), nullptr);
  EXPECT_EQ(data.LevelOf("noSuchUpgrade"), 0);
}

// --- the stat calculator ---------------------------------------------------------------

struct StatsScene : EconomyWorld {
  // Writes the level straight into the asset, with no payment, save or Upgraded event. After the
  // first frame the stats therefore keep their old values until something triggers a recompute.
  // The name must exist, as the lookup result is used unchecked.
  void SetUpgrade(const char* name, int level) {
    assets->upgradeData.GetUpgradeByName(name)->currentUpgradeLevel = level;
  }
  // Marks the improvement as bought without paying for it. A misspelt name matches nothing and
  // changes nothing, which then shows only as a wrong stat.
  void Build(const char* improvement) {
    for (auto& i : assets->homeData.improvements)
      if (i.name == improvement) i.bought = true;
  }
};

TEST(PlayerStatsTest, FirstFrameComputesEveryStatAndFillsTheBars) {
  StatsScene s;
  // Points, levels and improvements are all set before the first frame, so the values checked
  // below come from the calculator's first pass and not from a later trigger.
  SkillData::CharacterSkills& p = s.Record();
  p.level = 5;
  p.skillLifePoints = 2;
  p.skillEnergyPoints = 3;
  p.skillAttackPoints = 4;
  s.SetUpgrade("lifeUpgradeName", 3);
  s.SetUpgrade("powerUpgrName", 2);
  s.SetUpgrade("runnerUpgrName", 4);
  s.SetUpgrade("jumpUpgrName", 5);
  s.SetUpgrade("hunterUpgrName", 1);
  s.Build("improvementBed");    // Life 5
  s.Build("improvementBowl");   // Energy 5
  s.Build("improvementTrack");  // Speed 2
  s.Build("improvementPool");   // Swim 3
  s.Build("improvementStump");  // Attack 2
  s.rt.StepFrames(1);

  // 20 base, 2 for each of 3 upgrade levels, 5 for each of 2 life points and 5 from the bed make
  // 41. Energy works alike without an upgrade: 20 + 5 x 3 + 5 = 40.
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), 20.f + 2 * 3 + 5 * 2 + 5);
  EXPECT_FLOAT_EQ(s.stats->Health(), s.stats->MaxHealth());
  EXPECT_FLOAT_EQ(s.stats->MaxEnergy(), 5 * 3 + 20.f + 5);
  EXPECT_FLOAT_EQ(s.stats->Energy(), s.stats->MaxEnergy());
  // 1 base, 0.4 for each of 2 power levels, 0.4 for each of 4 attack points and 0.2 for each of
  // the stump's 2 make 3.8.
  EXPECT_FLOAT_EQ(s.stats->Damage(), 1.f + 0.4f * 2 + 0.4f * 4 + 0.2f * 2);
  EXPECT_FLOAT_EQ(s.stats->Speed(), 0.05f * 4 + 0.05f * 2 + 1.f + 0.05f * 3);
  EXPECT_FLOAT_EQ(s.stats->SpeedSwim(), 1.f + 0.04f * 3);
  EXPECT_FLOAT_EQ(s.calc->currentHunterChanceToGetMoreFood, 0.05f + 0.2f);
  // The results must also reach the locomotion component: the gait plays at the speed stat, and
  // jump level 5 gives a multiplier of 1.5.
  EXPECT_FLOAT_EQ(s.locomotion->GaitAnimationSpeed(), s.stats->Speed());
  EXPECT_FLOAT_EQ(s.locomotion->JumpHeightMultiplier(), 1.5f);
}

TEST(PlayerStatsTest, YoungAnimalsAreDrawnSmaller) {
  // Each level gets a scene of its own, because the level is written without an event and has to
  // be in place before the first frame. Level 12 shows that growth stops at full size.
  for (auto [level, scale] : {std::pair{1, 0.8f}, {2, 0.9f}, {3, 1.f}, {12, 1.f}}) {
    StatsScene s;
    s.Record().level = level;
    s.rt.StepFrames(1);
    EXPECT_FLOAT_EQ(s.model->Node().LocalScale().x, scale) << "level " << level;
    EXPECT_FLOAT_EQ(s.model->Node().LocalScale().y, scale) << "level " << level;
  }
}

TEST(PlayerStatsTest, FamilyAttackPointsAddMaximumHealth) {
  StatsScene s;
  s.rt.StepFrames(1);
  const float alone = s.stats->MaxHealth();
  auto& family = s.assets->skillData.characters;
  auto consort =
      std::make_shared<SkillData::CharacterSkills>("Mate", SkillData::CharType::Consort, SkillData::Gender::Female);
  consort->skillAttackPoints = 5;
  auto baby1 = std::make_shared<SkillData::CharacterSkills>("Pup", SkillData::CharType::Baby, SkillData::Gender::Male);
  baby1->skillAttackPoints = 3;
  auto baby2 =
      std::make_shared<SkillData::CharacterSkills>("Kit", SkillData::CharType::Baby, SkillData::Gender::Female);
  baby2->skillAttackPoints = 3;
  // Life and energy points of the family do not count, only attack points.
  baby2->skillLifePoints = 7;
  family.Add(consort);
  family.Add(baby1);
  family.Add(baby2);
  // 5 + 3 + 3 attack points give 11. No frame is stepped after the additions, so the maximum has
  // to follow the change of the collection at once; without the first baby 5 + 3 = 8 remain.
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), alone + 11.f);
  family.Remove(baby1);
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), alone + 8.f);
}

// Each step changes the data silently and then fires one trigger, so a missing subscription fails
// at its own line. The expected values add up over the steps, always measured from the same base.
TEST(PlayerStatsTest, RecomputesOnEveryTriggerAndStopsWhenDisabled) {
  StatsScene s;
  s.rt.StepFrames(1);
  const float base = s.stats->MaxHealth();

  s.SetUpgrade("lifeUpgradeName", 1);
  UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), base + 2.f);

  s.Record().skillLifePoints = 1;
  // Gaining exactly the required experience raises one level. The rise is 5 for the life point on
  // top of the 2 from the upgrade, 7 in all.
  s.Record().AddXp(s.Record().NeedXpForLevelUp());  // LevelChanged
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), base + 7.f);

  s.SetUpgrade("lifeUpgradeName", 2);
  s.info->InfoChanged.Invoke();  // the model was exchanged
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), base + 9.f);

  // While disabled the calculator must ignore both triggers, so the maximum stays at base + 9
  // although the upgrade level is already 5.
  s.calc->SetEnabled(false);
  s.SetUpgrade("lifeUpgradeName", 5);
  UpgradeController::ForceUpgrade();
  s.info->InfoChanged.Invoke();
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), base + 9.f);
  // Enabling recomputes without waiting for a trigger and picks up what was missed: 5 levels x 2
  // plus 5 for the life point is 15.
  s.calc->SetEnabled(true);
  EXPECT_FLOAT_EQ(s.stats->MaxHealth(), base + 15.f);
}

TEST(PlayerStatsTest, OnlyAnEmptyBarIsRefilled) {
  StatsScene s;
  s.rt.StepFrames(1);
  // Energy is emptied while health is only lowered, so a single recompute shows both cases: energy
  // jumps to its new maximum of 20 + 5 x 2 = 30 and health keeps its damaged value.
  s.stats->SetEnergy(0.f);
  s.stats->GetHit(nullptr, 3.f);
  const float health = s.stats->Health();
  s.Record().skillEnergyPoints = 2;
  UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(s.stats->MaxEnergy(), 30.f);
  EXPECT_FLOAT_EQ(s.stats->Energy(), 30.f);
  EXPECT_FLOAT_EQ(s.stats->Health(), health);
}

// --- the upgrade tab ---------------------------------------------------------------------

void RegisterRowTemplates(engine::Runtime& rt) {
  rt.RegisterPrefab("UpgradeRow", [](engine::SceneObject& o) {
    auto& row = o.AddComponent<UpgradeElement>();
    row.avatar = &o.CreateChild("icon").AddComponent<engine::ui::Image>();
    row.priceText = &o.CreateChild("price").AddComponent<engine::ui::Text>();
    row.nameText = &o.CreateChild("name").AddComponent<engine::ui::Text>();
    row.descriptionText = &o.CreateChild("description").AddComponent<engine::ui::Text>();
    row.buyButton = &o.CreateChild("buy").AddComponent<engine::ui::Button>();
    auto& pips = o.CreateChild("pips");
    pips.AddComponent<engine::ui::LayoutGroup>().kind = engine::ui::LayoutGroup::Kind::Horizontal;
    row.indicatorContainer = &pips;
    // Rows name their pip prefab by string, so this has to match the name registered below.
    row.indicatorTemplate = "UpgradePip";
  });
  // The "Enabled" child must stay the first one, since LitPips reads the active state of child 0.
  rt.RegisterPrefab("UpgradePip", [](engine::SceneObject& o) { o.CreateChild("Enabled"); });
}

// An economy scene with an open upgrade tab. The row prefabs are registered before the tab that
// names them is created, its fields are filled before the first frame, and Open comes after that
// frame.
struct ShopScene : EconomyWorld {
  UpgradeController* tab = nullptr;
  engine::SceneObject* panel = nullptr;
  int upgradedCount = 0;
  engine::EventToken token;

  ShopScene() {
    RegisterRowTemplates(rt);
    panel = &rt.CreateObject("UpgradeTab");
    auto& container = panel->CreateChild("rows");
    tab = &panel->AddComponent<UpgradeController>();
    tab->upgradeObject = panel;
    tab->container = &container;
    tab->upgradeTemplate = "UpgradeRow";
    // Upgraded is a static event that outlives the scene, and the handler captures this. The
    // destructor has to unsubscribe, or a purchase in a later test would call into a destroyed
    // scene.
    token = UpgradeController::Upgraded.Subscribe([this] { ++upgradedCount; });
    rt.StepFrames(1);
    tab->Open();
  }
  ~ShopScene() { UpgradeController::Upgraded.Unsubscribe(token); }

  // A rebuild replaces the row objects, so fetch the row again after a purchase or a change of
  // money instead of keeping the reference. An index out of range throws.
  UpgradeElement& Row(int i) {
    return *tab->upgradesElementList.at(static_cast<std::size_t>(i))->FindComponent<UpgradeElement>();
  }
  // Counts the pips whose "Enabled" child is active, which is how a row shows the levels already
  // bought.
  int LitPips(UpgradeElement& row) {
    int lit = 0;
    for (auto& pip : row.indicatorElements) lit += pip->Node().Children().at(0)->Owner().ActiveSelf();
    return lit;
  }
  void SetMoney(int gold) { assets->moneyData.SetMoney(gold); }
};

TEST(UpgradeShopTest, RowsShowTitlesPricesAndPips) {
  ShopScene s;
  ASSERT_EQ(s.tab->upgradesElementList.size(), 6u);
  UpgradeElement& life = s.Row(0);
  EXPECT_EQ(life.nameText->GetText(), "Thick Fur");
  EXPECT_EQ(life.descriptionText->GetText(), "+2 maximum health per level");
  EXPECT_EQ(life.priceText->GetText(), std::to_string(life.element->Price()));
  EXPECT_EQ(life.indicatorElements.size(), static_cast<std::size_t>(life.element->MaxUpgradeLevel()));
  EXPECT_EQ(s.LitPips(life), 0);
  EXPECT_FALSE(life.buyButton->Interactable());  // a new game has no gold
}

TEST(UpgradeShopTest, TooLittleGoldBuysNothing) {
  ShopScene s;
  UpgradeData::UpgradeInfo& life = *s.assets->upgradeData.GetUpgradeByName("lifeUpgradeName");
  // One gold short is the nearest amount that must still be refused.
  s.SetMoney(life.Price() - 1);
  EXPECT_FALSE(s.Row(0).buyButton->Interactable());
  // Goes past the disabled button, so the price check inside the purchase itself is tested too.
  s.Row(0).ApplyUpgrade(life);  // even asked directly
  EXPECT_EQ(life.currentUpgradeLevel, 0);
  EXPECT_EQ(s.assets->moneyData.Money(), life.Price() - 1);
  EXPECT_EQ(s.upgradedCount, 0);
  EXPECT_FALSE(std::filesystem::exists(s.SaveFile()));
}

TEST(UpgradeShopTest, BuyingWithExactlyThePriceTakesTheGoldRaisesUpgradedAndSaves) {
  const float kLifePerLevel = 2.f;
  std::string file;
  {
    // The scene is closed before the reload, so nothing but the bytes copied into file carries the
    // progress over.
    ShopScene s;
    s.rt.StepFrames(1);
    const float before = s.stats->MaxHealth();
    UpgradeData::UpgradeInfo& life = *s.assets->upgradeData.GetUpgradeByName("lifeUpgradeName");
    const int price = life.Price();
    // The exact price is the lower limit for buying, and it leaves 0 gold, which is easy to tell
    // from an unpaid purchase.
    s.SetMoney(price);
    ASSERT_TRUE(s.Row(0).buyButton->Interactable());
    ASSERT_TRUE(s.Row(0).buyButton->Click());

    EXPECT_EQ(life.currentUpgradeLevel, 1);
    EXPECT_EQ(s.assets->moneyData.Money(), 0);
    EXPECT_EQ(s.upgradedCount, 1);
    // Read before another frame is stepped: the purchase itself raises Upgraded, and the
    // calculator answers it at once.
    EXPECT_FLOAT_EQ(s.stats->MaxHealth(), before + kLifePerLevel);
    ASSERT_TRUE(std::filesystem::exists(s.SaveFile()));
    s.rt.StepFrames(1);  // the old rows go at the end of the frame
    ASSERT_EQ(s.tab->upgradesElementList.size(), 6u);
    EXPECT_EQ(s.Row(0).priceText->GetText(), std::to_string(life.Price()));
    EXPECT_EQ(s.LitPips(s.Row(0)), 1);
    EXPECT_FALSE(s.Row(0).buyButton->Interactable());
    // Searches the whole runtime and not just the tab's list, so old rows left behind in the scene
    // would be counted as well.
    EXPECT_EQ(s.rt.FindAll<UpgradeElement>(true).size(), 6u);
    file = testing_support::ReadText(s.SaveFile());
  }
  // Loads untouched content assets and applies the saved bytes to them, so level 1 can only come
  // from the save file.
  Reloaded again(file);
  EXPECT_EQ(again.assets->upgradeData.GetUpgradeByName("lifeUpgradeName")->currentUpgradeLevel, 1);
  EXPECT_EQ(again.assets->moneyData.Money(), 0);
}

TEST(UpgradeShopTest, AtTheMaximumLevelAPressDoesNothing) {
  ShopScene s;
  UpgradeData::UpgradeInfo& jump = *s.assets->upgradeData.GetUpgradeByName("jumpUpgrName");
  // Set before the money changes, because this write alone does not refresh the rows; the rebuild
  // that follows then sees the maximum level.
  jump.currentUpgradeLevel = jump.maxUpgradeLevel;
  s.SetMoney(1000000);  // the tab rebuilds on the money change
  s.rt.StepFrames(1);
  UpgradeElement& row = s.Row(3);
  ASSERT_EQ(row.element, &jump);
  EXPECT_EQ(row.priceText->GetText(), std::to_string(jump.Price()));  // the price of a level that is not for sale
  row.buyButton->Click();
  EXPECT_EQ(jump.currentUpgradeLevel, jump.maxUpgradeLevel);
  EXPECT_EQ(s.assets->moneyData.Money(), 1000000);
  EXPECT_EQ(s.upgradedCount, 0);
}

TEST(UpgradeShopTest, ClosedTabDoesNotRebuild) {
  ShopScene s;
  s.tab->Close();
  s.rt.StepFrames(1);
  // Copies the list to compare object identity later. A rebuild would again give the same number
  // of rows, so the size alone could not reveal it.
  auto rows = s.tab->upgradesElementList;
  s.SetMoney(5);
  EXPECT_EQ(s.tab->upgradesElementList.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.tab->upgradesElementList[i].Get(), rows[i].Get());
}

}  // namespace
