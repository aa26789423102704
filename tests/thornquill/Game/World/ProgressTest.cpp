// What a player sees of their progress in the game scene as the game builds it: the
// experience bar, the level badge and its banner, the food counter fed by picking food up,
// and what each upgrade of the shop changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"

namespace {

using namespace Thornquill;
using Game::GameState;

// A release build's game: no development ad break after the level-up panel's interstitial.
struct GameScene : testing_support::GameTown {
  GameScene() : GameTown({.quiet = false}) {}
  // The time scale is set through a static call, not through `rt`, so whatever a test leaves there
  // would carry over into the next game of the same process.
  ~GameScene() { engine::Time::SetTimeScale(1.f); }
  // Null when either the object or the component is missing, so a test asserts on the result
  // before using it.
  template <class T>
  T* Get(const char* path) {
    engine::SceneObject* o = Find(path);
    return o ? o->FindComponent<T>() : nullptr;
  }
  Data::GameData& Hub() { return *Data::GameData::Instance(); }
  Skills::SkillData::CharacterSkills& Record() { return *Hub().skillData->GetPlayerStats(); }
  // Adding 0.5 before the cut rounds to the nearest frame: at 60 frames a second, 1.1 s becomes
  // 66.5 and runs 66 frames. Without it a quotient of 65.999 would lose a frame.
  void Run(float seconds) { rt.StepFrames(static_cast<int>(seconds / rt.FixedFrameTime() + 0.5f)); }
};

TEST(GameProgress, TheExperienceBarFillsWithExperience) {
  GameScene s;
  auto* fill = s.Get<engine::ui::Image>("GameCanvas/Hud/Experience/Fill");
  ASSERT_NE(fill, nullptr);
  auto& record = s.Record();
  const int need = record.NeedXpForLevelUp();
  // Keeps the two 0.3 bounds below meaningful. With a requirement of 5, half is 2 and the bar
  // stands at 0.4 or more; a leftover of 1 against a next requirement no smaller than that gives
  // at most 0.2.
  ASSERT_GT(need, 4);
  EXPECT_FLOAT_EQ(fill->FillAmount(), static_cast<float>(record.CurrentXp()) / need);

  // This must not level the player up, since the next step still works out the missing experience
  // from the same `need`.
  record.AddXp(need / 2);
  s.rt.StepFrames(1);
  EXPECT_FLOAT_EQ(fill->FillAmount(), static_cast<float>(record.CurrentXp()) / need);
  EXPECT_GT(fill->FillAmount(), 0.3f);

  // Reaching the requirement starts the next level from what is left over.
  record.AddXp(need - record.CurrentXp() + 1);
  s.rt.StepFrames(1);
  // The requirement is read again here because `need` belongs to the level just finished.
  EXPECT_FLOAT_EQ(fill->FillAmount(),
                  static_cast<float>(record.CurrentXp()) / static_cast<float>(record.NeedXpForLevelUp()));
  EXPECT_LT(fill->FillAmount(), 0.3f);
}

TEST(GameProgress, ALevelUpRaisesTheBadgeAndShowsTheBannerForAFewSeconds) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    GameScene s;
    // The language changes after the scene has been built, so the banner must have the right text
    // by the time it shows, not just the one it was built with.
    ASSERT_TRUE(engine::Localization::Get().SetLanguage(language));
    auto* badge = s.Get<engine::ui::Text>("GameCanvas/Hud/Level");
    engine::SceneObject* banner = s.Find("GameCanvas/Hud/LevelUp");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(banner, nullptr);
    auto& record = s.Record();
    EXPECT_EQ(badge->GetText(), std::to_string(record.Level()));
    EXPECT_FALSE(banner->ActiveSelf());

    const int before = record.Level();
    // Exactly the missing amount, with nothing left over: reaching the requirement is enough, and
    // it gives one level, not two.
    record.AddXp(record.NeedXpForLevelUp() - record.CurrentXp());
    ASSERT_EQ(record.Level(), before + 1);
    s.rt.StepFrames(1);
    EXPECT_EQ(badge->GetText(), std::to_string(before + 1));
    ASSERT_TRUE(banner->ActiveSelf());
    EXPECT_EQ(banner->FindComponent<engine::ui::Text>()->GetText(),
              std::string(language) == "de" ? "Stufe aufgestiegen!" : "Level up!");
    // The level-up panel pauses the game; closed after its first second, the game goes on.
    s.Run(1.1f);
    ASSERT_TRUE(s.Find("GameCanvas/LevelUpPanel/Close")->FindComponent<engine::ui::Button>()->Click());
    s.rt.StepFrames(1);
    ASSERT_FALSE(s.Find("GameCanvas/LevelUpPanel")->ActiveSelf());

    // By the next check more than the banner's full time has gone by since the level-up, but 1.1 s
    // of it under the open panel. A banner that is still up shows that the pause does not use up
    // its seconds.
    s.Run(Game::HUDController::kLevelUpBannerSeconds - 1.f);
    EXPECT_TRUE(banner->ActiveSelf());
    // Counted from the closing of the panel, this ends about half a second past the banner's time.
    s.Run(1.5f);
    EXPECT_FALSE(banner->ActiveSelf());
    EXPECT_EQ(badge->GetText(), std::to_string(before + 1));
  }
}

TEST(GameProgress, PickingUpFoodCountsOnTheHud) {
  GameScene s;
  auto* foodText = s.Get<engine::ui::Text>("GameCanvas/Hud/Food");
  engine::SceneObject* pickUp = s.Find("GameCanvas/Hud/PickUpButton");
  ASSERT_NE(foodText, nullptr);
  ASSERT_NE(pickUp, nullptr);
  Data::MoneyData& wallet = *s.Hub().moneyData;
  const int before = wallet.Food();
  EXPECT_EQ(foodText->GetText(), std::to_string(before));
  EXPECT_FALSE(pickUp->ActiveSelf()) << "no food within reach yet";

  // A piece of food where the animal stands comes within reach.
  const auto& n = s.Animal().Node();
  ASSERT_NE(engine::Pool::Get().Acquire(Game::kFoodTemplate, n.Position(), n.Rotation()), nullptr);
  ASSERT_TRUE(s.rt.StepUntil([&] { return pickUp->ActiveSelf(); }, 30));
  ASSERT_TRUE(pickUp->FindComponent<engine::ui::Button>()->Click());
  s.rt.StepFrames(1);
  // Only a rise is checked, not a rise of one, because a single piece can bring extra food. The
  // label is then compared with the wallet itself.
  EXPECT_GT(wallet.Food(), before);
  EXPECT_EQ(foodText->GetText(), std::to_string(wallet.Food()));
}

// The hunter upgrade's extra food comes with picking food up: twenty pieces picked up
// bring about 21 food without it and about 37 at its highest level.
TEST(GameProgress, TheHunterUpgradeBringsExtraFoodWhenPickingUp) {
  constexpr int kPieces = 20;
  // The lowest and the highest level of the upgrade, each in a game of its own so that neither
  // wallet nor food carries over.
  for (int level : {0, 4}) {
    SCOPED_TRACE(level);
    GameScene s;
    Data::UpgradeData::UpgradeInfo* hunter = s.Hub().upgradeData->GetUpgradeByName("hunterUpgrName");
    ASSERT_NE(hunter, nullptr);
    hunter->currentUpgradeLevel = level;
    // The level above is written straight into the data, past the shop, so the event that a
    // purchase would raise has to be raised by hand for those who listen to it.
    Menu::Upgrades::UpgradeController::Upgraded.Invoke();
    auto* food = GameState::instance->foodController.Get();
    ASSERT_NE(food, nullptr);
    const auto& n = s.Animal().Node();
    for (int i = 0; i < kPieces; ++i)
      ASSERT_NE(engine::Pool::Get().Acquire(Game::kFoodTemplate, n.Position(), n.Rotation()), nullptr);
    // All the pieces must be within reach before the first click, as each of the twenty clicks
    // below has to find something to pick up.
    ASSERT_TRUE(s.rt.StepUntil([&] { return food->eatables.size() == kPieces; }, 30));
    auto* pickUp = s.Get<engine::ui::Button>("GameCanvas/Hud/PickUpButton");
    Data::MoneyData& wallet = *s.Hub().moneyData;
    const int before = wallet.Food();
    for (int i = 0; i < kPieces; ++i) ASSERT_TRUE(pickUp->Click()) << i;
    const int gained = wallet.Food() - before;
    // The extra food is a matter of chance, so the limits lie between the two expected totals: 25
    // leaves 4 above the usual 21, and 30 leaves 7 below the usual 37.
    if (level == 0)
      EXPECT_LE(gained, 25);
    else
      EXPECT_GE(gained, 30);
  }
}

// Buying one level of each upgrade in the game's shop changes what it promises.
TEST(GameProgress, EveryUpgradeChangesWhatItsDescriptionSays) {
  // `perLevel` is the expected rise from level 0 to level 1, in the unit that `value` returns.
  // `value` looks everything up afresh on each call, so the same function serves before and after
  // the purchase.
  struct Case {
    const char* upgrade;
    float perLevel;
    std::function<float(GameScene&)> value;
  };
  // Goes through the static instance and ignores its argument, so it gives the player of the game
  // that is running now.
  auto stats = [](GameScene&) -> Game::CharacterStats& { return *GameState::instance->player; };
  auto locomotion = [](GameScene& s) -> engine::AnimalLocomotion& {
    return *s.Animal().FindComponent<engine::AnimalLocomotion>();
  };
  const std::vector<Case> cases = {
      {"lifeUpgradeName", 2.f, [&](GameScene& s) { return stats(s).MaxHealth(); }},
      {"powerUpgrName", 0.4f, [&](GameScene& s) { return stats(s).Damage(); }},
      {"runnerUpgrName", 0.05f, [&](GameScene& s) { return locomotion(s).GaitAnimationSpeed(); }},
      {"jumpUpgrName", 0.1f, [&](GameScene& s) { return locomotion(s).JumpHeightMultiplier(); }},
      {"hunterUpgrName", 0.2f, [](GameScene&) { return GameState::instance->foodController->hunterChance(); }},
      // Missions pay 5 % more per level once there are missions.
      {"economyUpgrName", 5.f,
       [](GameScene& s) {
         // With a base of 100, a percentage reads directly as a difference: 100 without the
         // upgrade and 105 at level 1 give the 5 expected above.
         const int level = s.Hub().upgradeData->LevelOf("economyUpgrName");
         return static_cast<float>(Game::GameStateFinish::RewardWithEconomy(100, level));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upgrade);
    GameScene s;
    auto* shop = s.rt.Scenes().Active()->FindFirst<Menu::Upgrades::UpgradeController>();
    ASSERT_NE(shop, nullptr);
    const float before = c.value(s);
    Data::UpgradeData::UpgradeInfo* info = s.Hub().upgradeData->GetUpgradeByName(c.upgrade);
    ASSERT_NE(info, nullptr);
    // Exactly the price of the next level: enough for one purchase, and it makes the case
    // independent of the money a new player starts with.
    s.Hub().moneyData->SetMoney(info->Price());
    ASSERT_TRUE(s.Get<engine::ui::Button>("GameCanvas/Hud/UpgradesButton")->Click());
    s.rt.StepFrames(1);
    Menu::Upgrades::UpgradeElement* row = nullptr;
    // Entries of the list may be empty, lack the component or have no upgrade bound to them, so
    // each step is checked before the name is compared.
    for (auto& o : shop->upgradesElementList)
      if (auto* e = o ? o->FindComponent<Menu::Upgrades::UpgradeElement>() : nullptr;
          e && e->element && e->element->name == c.upgrade)
        row = e;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->buyButton->Click());
    s.rt.StepFrames(1);
    // The expected difference holds for one level only, so this also confirms that the upgrade
    // started at 0.
    EXPECT_EQ(s.Hub().upgradeData->LevelOf(c.upgrade), 1);
    // The tolerance only absorbs float rounding; the smallest step in the table, 0.05, is 500
    // times as large.
    EXPECT_NEAR(c.value(s) - before, c.perLevel, 1e-4f);
  }
}

}  // namespace
