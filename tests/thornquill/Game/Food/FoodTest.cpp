// Food within reach and its two buttons, dead animals as food, and the pickups.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <set>

#include "engine/core/Random.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Button.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Food/Eatable.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Food/FoodSpawner.h"
#include "thornquill/Game/Items/Coin.h"
#include "thornquill/Game/Items/CoinItem.h"
#include "thornquill/Game/Items/HealthPackItem.h"
#include "thornquill/Game/Items/ItemController.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"

using character_test::CharacterWorld;
using Thornquill::Game::CharacterStats;
using Thornquill::Game::EatableBot;
using Thornquill::Game::FoodController;

namespace {

// A hungry player, the food controller and its two buttons. The player component holds the health,
// while the tests move a separate probe object to do the touching, so reach and health are checked
// apart.
struct FoodScene : CharacterWorld {
  CharacterStats* player = nullptr;
  FoodController* food = nullptr;
  engine::ui::Button* pickUp = nullptr;
  engine::ui::Button* eat = nullptr;
  FoodScene() {
    player = &rt.CreateObject("Player").AddComponent<CharacterStats>();
    // 5 of 20 leaves room for the 10 that a meal or a health pack restores, so the expected result
    // is 15 and not the cap.
    player->maxHealth = 20.f;
    player->health = 5.f;
    hub->player = player;
    auto& hud = rt.CreateObject("HUD");
    pickUp = &hud.CreateChild("pickUp").AddComponent<engine::ui::Button>();
    eat = &hud.CreateChild("eat").AddComponent<engine::ui::Button>();
    food = &rt.CreateObject("Food").AddComponent<FoodController>();
    food->pickUpFoodBtn = pickUp;
    food->eatFoodBtn = eat;
    food->player = player;
    hub->foodController = food;
    rt.StepFrames(1);
  }
  bool ButtonsShown() const { return pickUp->Owner().ActiveSelf() && eat->Owner().ActiveSelf(); }
  // A food item lying in the world (placed by hand: no spawner).
  Thornquill::Game::Eatable& Meat(const char* name, const glm::vec3& at) {
    auto& m = rt.CreateObject(name);
    m.Node().SetPosition(at);
    m.AddComponent<engine::SphereCollider>().SetTrigger(true);
    return m.AddComponent<Thornquill::Game::Eatable>();
  }
  // A body with no bot behind it, since peBot stays unset unless a test links one. Probes at 0.3
  // from the centre fall inside the trigger radius of 1, those at 8 or more stay outside.
  EatableBot& Carcass(const char* name, const glm::vec3& at) {
    auto& b = rt.CreateObject(name);
    b.Node().SetPosition(at);
    auto& trigger = b.AddComponent<engine::SphereCollider>();
    trigger.SetTrigger(true);
    trigger.SetRadius(1.f);
    return b.AddComponent<EatableBot>();
  }
};

}  // namespace

// The list follows the trigger: entering adds the food, leaving removes it, and the buttons are
// shown while the list holds something. Each move of the probe is followed by a short run so that
// the touch can be noticed.
TEST(FoodControllerTest, ButtonsShowOnlyWhileFoodIsWithinReach) {
  FoodScene s;
  EXPECT_FALSE(s.ButtonsShown());
  auto& meat = s.Meat("Meat", {0.f, 0.5f, 0.f});
  auto& probe = s.PlayerProbe({5.f, 0.5f, 0.f});
  s.Run(0.1f);
  EXPECT_FALSE(s.ButtonsShown());
  probe.Node().SetPosition({0.2f, 0.5f, 0.f});
  s.Run(0.1f);
  EXPECT_TRUE(s.ButtonsShown());
  ASSERT_EQ(s.food->eatables.size(), 1u);
  s.food->FoodFound(&meat);  // touched twice, listed once
  EXPECT_EQ(s.food->eatables.size(), 1u);
  probe.Node().SetPosition({5.f, 0.5f, 0.f});
  s.Run(0.1f);
  EXPECT_FALSE(s.ButtonsShown());
  EXPECT_TRUE(s.food->eatables.empty());
}

TEST(FoodControllerTest, EatingTakesTheFirstFoodAndLeavesTheOther) {
  FoodScene s;
  auto& first = s.Meat("First", {0.f, 0.5f, 0.f});
  auto& second = s.Meat("Second", {0.f, 0.5f, 0.5f});
  // Reported by hand, without a probe, so the order in the list is the order of these two calls
  // and First is the one eaten.
  s.food->FoodFound(&first);
  s.food->FoodFound(&second);
  ASSERT_TRUE(s.ButtonsShown());

  ASSERT_TRUE(s.eat->Click());
  EXPECT_EQ(s.player->Health(), 15.f);
  EXPECT_EQ(s.record->CurrentXp(), 2);
  ASSERT_EQ(s.food->eatables.size(), 1u);
  EXPECT_EQ(s.food->eatables[0].Get(), &second);
  EXPECT_TRUE(s.ButtonsShown());
  // The list drops the food inside the click, but the object itself gets two frames to leave the
  // world before it is checked.
  s.rt.StepFrames(2);
  EXPECT_FALSE(first.Owner().ActiveSelf()) << "eaten food leaves the world";
  EXPECT_TRUE(second.Owner().ActiveSelf());

  ASSERT_TRUE(s.pickUp->Click());
  EXPECT_EQ(s.money->Food(), 1);
  EXPECT_TRUE(s.food->eatables.empty());
  EXPECT_FALSE(s.ButtonsShown());
  EXPECT_EQ(s.player->Health(), 15.f);
  EXPECT_EQ(s.record->CurrentXp(), 2) << "picking up gives no experience";
}

TEST(FoodControllerTest, EatingAtFullHealthStillFeedsTheRecord) {
  FoodScene s;
  s.player->SetHealth(20.f);
  int healthEvents = 0;
  s.player->HealthChanged.Subscribe([&] { ++healthEvents; });
  auto& meat = s.Meat("Meat", {0.f, 0.5f, 0.f});
  s.food->FoodFound(&meat);
  // Health stays at the cap of 20, yet one HealthChanged is raised and the experience is given: a
  // full player is not refused the meal.
  s.food->EatFood();
  EXPECT_EQ(s.player->Health(), 20.f);
  EXPECT_EQ(healthEvents, 1);
  EXPECT_EQ(s.record->CurrentXp(), 2) << "full health still gives the experience";
  EXPECT_TRUE(s.food->eatables.empty());
  // Nothing to eat: nothing happens.
  s.food->EatFood();
  s.food->PickUpFood();
  EXPECT_EQ(s.player->Health(), 20.f);
  EXPECT_EQ(s.money->Food(), 0);
  EXPECT_EQ(s.record->CurrentXp(), 2);
}

TEST(FoodControllerTest, HunterChanceGivesExtraFood) {
  struct Case {
    float chance;
    std::map<int, double> share;  // food per pick-up → expected share
  };
  // The whole part of the chance is certain extra food and the fraction is the odds of one more,
  // on top of the one that comes anyway: 1.3 gives 1 + 1 = 2, and in 30 percent of the pick-ups 3.
  const Case cases[] = {
      {0.f, {{1, 1.0}}},
      {0.4f, {{1, 0.6}, {2, 0.4}}},
      {1.3f, {{2, 0.7}, {3, 0.3}}},
  };
  for (const Case& c : cases) {
    FoodScene s;
    // A fixed seed, set after the scene is built, starts the 2000 draws from a known state, so the
    // shares do not fail by chance now and then.
    engine::Random::Seed(42);
    s.food->hunterChance = [&] { return c.chance; };
    auto& carcass = s.Carcass("Bone", {30.f, 0.5f, 0.f});  // edible, never leaves
    std::map<int, int> counts;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
      // The carcass stays in the world after a pick-up, so the same one can be reported in every
      // round.
      s.food->FoodFound(&carcass);
      const int before = s.money->Food();
      s.food->PickUpFood();
      ++counts[s.money->Food() - before];
    }
    SCOPED_TRACE(testing::Message() << "chance " << c.chance);
    int seen = 0;
    for (auto [amount, count] : counts) {
      ASSERT_TRUE(c.share.count(amount)) << amount << " food from one pick-up";
      // With 2000 rounds the standard deviation of a 0.4 share is about 0.011, so 0.04 is more
      // than three times the usual spread.
      EXPECT_NEAR(double(count) / n, c.share.at(amount), 0.04);
      seen += count;
    }
    EXPECT_EQ(seen, n);
  }
}

TEST(EatableBotTest, DeadAnimalIsFoodWhileThePlayerStandsBesideIt) {
  FoodScene s;
  auto& fox = s.Carcass("Fox", {0.f, 0.5f, 0.f});
  auto& probe = s.PlayerProbe({0.3f, 0.5f, 0.f});
  // The bot remembers the touch while alive without offering itself; its death then makes use of
  // that.
  s.Run(0.1f);
  EXPECT_TRUE(fox.playerInTrigger);
  EXPECT_TRUE(s.food->eatables.empty()) << "alive: not food";
  // No frame is stepped between the death and the check, so the food is listed inside this call.
  fox.Dead();
  ASSERT_EQ(s.food->eatables.size(), 1u) << "dies beside the player: food at once";
  EXPECT_TRUE(s.ButtonsShown());
  probe.Node().SetPosition({8.f, 0.5f, 0.f});
  s.Run(0.1f);
  EXPECT_TRUE(s.food->eatables.empty());

  // One that dies while the player is away becomes food when the player comes.
  auto& rat = s.Carcass("Rat", {0.f, 0.5f, 10.f});
  s.Run(0.05f);
  // The probe is still at x = 8, well out of the rat's reach, so this death lists nothing.
  rat.Dead();
  EXPECT_TRUE(s.food->eatables.empty());
  probe.Node().SetPosition({0.f, 0.5f, 10.3f});
  s.Run(0.1f);
  ASSERT_EQ(s.food->eatables.size(), 1u);
  EXPECT_EQ(s.food->eatables[0].Get(), &rat);

  // The bot going away (back to its pool) takes its food with it.
  rat.Owner().SetActive(false);
  EXPECT_TRUE(s.food->eatables.empty());
  EXPECT_FALSE(s.ButtonsShown());
}

namespace {
// A bot kind that records being eaten (the animal bots go back to their pool here).
struct Beast : Thornquill::Game::Bot {
  int eaten = 0;
  void Eaten() override { ++eaten; }
};
}  // namespace

TEST(EatableBotTest, EatingTheBodyEatsTheBot) {
  FoodScene s;
  auto& carcass = s.Carcass("Deer", {0.f, 0.5f, 0.f});
  auto& deer = carcass.Owner().AddComponent<Beast>();
  carcass.peBot = &deer;
  carcass.Dead();
  s.food->FoodFound(&carcass);
  s.food->EatFood();
  EXPECT_EQ(deer.eaten, 1);
}

namespace {
// Adds the item controller on top of the food scene. Both prefabs are registered before the
// controller is created, since items are spawned by these names.
struct PickupScene : FoodScene {
  Thornquill::Game::ItemController* items = nullptr;
  // By default the test spawns by hand.
  explicit PickupScene(float spawnTime = 100.f) {
    rt.RegisterPrefab("CoinItem", [](engine::SceneObject& o) {
      o.AddComponent<engine::SphereCollider>().SetTrigger(true);
      o.AddComponent<Thornquill::Game::CoinItem>();
    });
    rt.RegisterPrefab("HealthPack", [](engine::SceneObject& o) {
      o.AddComponent<engine::SphereCollider>().SetTrigger(true);
      o.AddComponent<Thornquill::Game::HealthPackItem>();
    });
    auto& ctrl = rt.CreateObject("Items");
    items = &ctrl.AddComponent<Thornquill::Game::ItemController>();
    items->playerTr = &player->Owner();
    items->spawnMinRadius = 3.f;
    items->spawnMaxRadius = 6.f;
    items->spawnTime = spawnTime;
    rt.StepFrames(1);
  }
};
}  // namespace

TEST(PickupTest, HealthPackRestoresTenHealthOnce) {
  PickupScene s;
  // The ring is centred on the player, who is put over the origin before spawning so that the
  // distance below can be measured from there.
  s.player->Owner().Node().SetPosition({0.f, 0.5f, 0.f});
  s.items->Spawn("HealthPack");
  ASSERT_EQ(s.items->spawnedObjects.size(), 1u);
  engine::SceneObject& pack = *s.items->spawnedObjects[0];
  const glm::vec3 at = pack.Node().Position();
  const float dist = glm::length(glm::vec2(at.x, at.z));
  EXPECT_GE(dist, 3.f);
  EXPECT_LE(dist, 6.f);
  EXPECT_NEAR(at.y, 0.f, 1e-3f) << "on the ground";

  s.PlayerProbe(at + glm::vec3(0.f, 0.2f, 0.f));
  s.Run(0.1f);
  EXPECT_EQ(s.player->Health(), 15.f);
  EXPECT_FALSE(pack.ActiveSelf());
  EXPECT_TRUE(s.items->spawnedObjects.empty());
  // The probe still stands on the spot; a pack that was not gone would heal a second time.
  s.Run(0.2f);
  EXPECT_EQ(s.player->Health(), 15.f);
}

TEST(PickupTest, CoinItemPaysScoresAndTellsTheHub) {
  PickupScene s;
  int coins = 0;
  std::vector<int> scores;
  s.hub->CoinPicked.Subscribe([&] { ++coins; });
  s.hub->ScoresChanged.Subscribe([&](int v) { scores.push_back(v); });
  s.items->Spawn("CoinItem");
  ASSERT_EQ(s.items->spawnedObjects.size(), 1u);
  const glm::vec3 at = s.items->spawnedObjects[0]->Node().Position();
  s.PlayerProbe(at + glm::vec3(0.f, 0.2f, 0.f));
  s.Run(0.1f);
  EXPECT_EQ(s.money->Money(), 1);
  EXPECT_EQ(coins, 1);
  EXPECT_EQ(scores, (std::vector<int>{5}));
}

TEST(PickupTest, NoGroundInTheRingSpawnsNothing) {
  PickupScene s;
  s.items->spawnMinRadius = 7.f;  // beyond the largest radius: every try is skipped
  s.items->Spawn("CoinItem");
  EXPECT_TRUE(s.items->spawnedObjects.empty());
}

TEST(CoinTest, SpawnedCoinPaysItsValueAndGoesBackToItsSpawner) {
  CharacterWorld w;
  w.rt.RegisterPrefab("Coin", [](engine::SceneObject& o) {
    o.AddComponent<engine::SphereCollider>().SetTrigger(true);
    o.AddComponent<Thornquill::Game::Coin>().value = 7;
  });
  auto& spawner = w.rt.CreateObject("Spawner").AddComponent<Thornquill::Game::Spawner>();
  engine::SceneObject* coinObj = engine::Pool::Get().Acquire("Coin", {2.f, 0.5f, 0.f});
  ASSERT_NE(coinObj, nullptr);
  auto* coin = coinObj->FindComponent<Thornquill::Game::Coin>();
  // The two links between a spawner and its coin are set by hand: the coin knows whom to tell, and
  // the list holds the coin. The checks at the end see the list emptied when the coin is taken.
  coin->spawner = &spawner;
  spawner.spawnedObjects.emplace_back(coin);
  // Each time a coin comes out of the pool it is turned to its own yaw within 0…180°.
  std::set<int> yaws;
  // Every round reads the yaw of the current outing, then sends the coin back and takes it out
  // again. With one coin in the pool the same object must return, so coinObj stays the coin under
  // test.
  for (int i = 0; i < 12; ++i) {
    const glm::vec3 f = coinObj->Node().Forward();
    EXPECT_NEAR(f.y, 0.f, 1e-4f) << "turned about the vertical only";
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    EXPECT_GE(yaw, -1e-3f);
    EXPECT_LE(yaw, 180.f + 1e-3f);
    yaws.insert(static_cast<int>(std::lround(yaw)));
    engine::Pool::Get().Release(*coinObj);
    ASSERT_EQ(engine::Pool::Get().Acquire("Coin", {2.f, 0.5f, 0.f}), coinObj);
  }
  EXPECT_GE(yaws.size(), 6u) << "a coin that is never turned stands at 0° every time";

  w.PlayerProbe({2.f, 0.6f, 0.f});
  w.Run(0.1f);
  EXPECT_EQ(w.money->Money(), 7);
  EXPECT_TRUE(spawner.spawnedObjects.empty());
  EXPECT_FALSE(coinObj->ActiveSelf());
  EXPECT_EQ(engine::Pool::Get().FreeCount("Coin"), 1);
}

TEST(PickupTest, ControllerKeepsItsCountAndTakesBackWhatIsLeftBehind) {
  PickupScene s(0.5f);
  s.items->bots = {"CoinItem", "HealthPack"};
  s.items->maxCount = 3;
  // A squared distance: items further than 20 units away are given up, and the later move to x =
  // 40 leaves the whole ring beyond that.
  s.items->spawnDestroyRadiusSquare = 400.f;
  int spawned = 0;
  s.items->ObjectSpawned.Subscribe([&](engine::SceneObject&) { ++spawned; });
  // Five intervals of 0.5 s fit into 2.6 s, yet the limit of 3 stops the spawning after the third.
  s.Run(2.6f);
  EXPECT_EQ(s.items->spawnedObjects.size(), 3u);
  s.Run(1.f);
  EXPECT_EQ(spawned, 3) << "never more than three alive";

  // The player runs off the edge of the town: one item per interval goes back, and there is no
  // ground near the player for new ones.
  s.player->Owner().Node().SetPosition({40.f, 0.f, 0.f});
  // One interval fits into 0.55 s, so one item goes; the 1 s after it holds two more and empties
  // the list.
  s.Run(0.55f);
  EXPECT_EQ(s.items->spawnedObjects.size(), 2u);
  s.Run(1.f);
  EXPECT_EQ(s.items->spawnedObjects.size(), 0u);
  EXPECT_EQ(spawned, 3);
}

namespace {
// The angle (degrees) from heading `a` to heading `b` about the vertical.
float YawBetween(const glm::vec3& a, const glm::vec3& b) {
  // Each atan2 lies between -180 and 180, so the raw difference can be off by a full turn: from
  // 170 to -170 it is -340, which the loops turn into 20.
  float d = glm::degrees(std::atan2(b.x, b.z) - std::atan2(a.x, a.z));
  while (d > 180.f) d -= 360.f;
  while (d < -180.f) d += 360.f;
  return d;
}
}  // namespace

TEST(CoinTest, TheTownsCoinsAndHealthPacksTurnSteadilyFrameByFrame) {
  CharacterWorld w;
  Thornquill::Game::RegisterItemTemplates(w.rt);
  for (const char* name : {Thornquill::Game::kCoinTemplate, Thornquill::Game::kHealthPackTemplate}) {
    SCOPED_TRACE(name);
    engine::SceneObject* item = engine::Pool::Get().Acquire(name, {4.f, 0.f, 4.f});
    ASSERT_NE(item, nullptr);
    // The child named Look does the turning and the item itself keeps its place, so the two are
    // checked apart.
    engine::SceneObject* look = item->Node().Find("Look") ? &item->Node().Find("Look")->Owner() : nullptr;
    ASSERT_NE(look, nullptr);
    w.rt.StepFrames(1);
    glm::vec3 before = look->Node().Forward();
    // A quarter of a second at a time: a steady turn of about 22.5° each, always the same way.
    for (int step = 0; step < 8; ++step) {
      // The rate is 90 degrees a second, so eight steps make half a turn in all. Comparing every
      // quarter second would show a jerk or a change of direction.
      w.Run(0.25f);
      const glm::vec3 now = look->Node().Forward();
      EXPECT_NEAR(now.y, 0.f, 1e-4f) << "it turns about the vertical";
      EXPECT_NEAR(YawBetween(before, now), 22.5f, 1.f) << "step " << step;
      before = now;
    }
    EXPECT_EQ(item->Node().Position(), glm::vec3(4.f, 0.f, 4.f)) << "it turns where it lies";
  }
}

TEST(FoodSpawnerTest, FoodAboutTheTownComesBackWhereItWasEaten) {
  FoodScene s;
  Thornquill::Game::WorldLayers::Define();
  const auto layout = Thornquill::Game::WorldLayout::Load(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "world.json");
  auto& player = s.PlayerProbe(layout.spawnPosition);
  Thornquill::Game::PlaceWorldItems(*s.rt.Scenes().Active(), layout, player, nullptr);
  s.rt.StepFrames(1);
  auto* spawner = s.rt.FindFirst<Thornquill::Game::FoodSpawner>();
  ASSERT_NE(spawner, nullptr);
  const std::size_t laid = spawner->GetSpawnedObjects().size();
  ASSERT_GE(laid, 2u) << "food lies about the town";

  // Where food lies now, and whether it is there.
  auto foodAt = [&](const glm::vec3& spot) -> Thornquill::Game::Eatable* {
    // Food is looked up by place, not by pointer, because what comes back need not be the same
    // object.
    for (auto* e : s.rt.FindAll<Thornquill::Game::Eatable>())
      if (glm::length(e->Node().Position() - spot) < 1e-3f) return e;
    return nullptr;
  };
  const float respawn = spawner->respawnTime;
  ASSERT_GT(respawn, 1.f);
  // Eaten with the eat button, then picked up with the other: both leave the spot empty for
  // the respawn time, and then the food is back.
  for (engine::ui::Button* button : {s.eat, s.pickUp}) {
    // The cast relies on this spawner listing nothing but Eatable objects.
    auto* piece = static_cast<Thornquill::Game::Eatable*>(spawner->GetSpawnedObjects().front().Get());
    const glm::vec3 spot = piece->Node().Position();
    s.food->FoodFound(piece);
    ASSERT_TRUE(button->Click());
    s.rt.StepFrames(1);
    EXPECT_EQ(foodAt(spot), nullptr) << "gone once eaten";
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), laid - 1);
    // Ends about half a second before the food is due; the next run of 1 s ends about half a
    // second after it.
    s.Run(respawn - 0.5f);
    EXPECT_EQ(foodAt(spot), nullptr) << "not back before its time";
    s.Run(1.f);
    Thornquill::Game::Eatable* back = foodAt(spot);
    ASSERT_NE(back, nullptr) << "back at its spot";
    EXPECT_TRUE(back->Owner().ActiveInHierarchy());
    EXPECT_EQ(back->spawner.Get(), spawner) << "and it will come back again";
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), laid);
    // It is food like before: the player walking into it finds it.
    player.Node().SetPosition(spot + glm::vec3(0.f, 0.3f, 0.f));
    s.Run(0.1f);
    ASSERT_FALSE(s.food->eatables.empty());
    EXPECT_EQ(s.food->eatables.back().Get(), back);
    // Walking away empties the list again, so in the next round the button acts on the piece
    // reported there and not on this one.
    player.Node().SetPosition(layout.spawnPosition);
    s.Run(0.1f);
    EXPECT_TRUE(s.food->eatables.empty());
  }
  // One round ate and one picked up: health went from 5 to 15 once, and one food was stored.
  EXPECT_EQ(s.player->Health(), 15.f);
  EXPECT_EQ(s.money->Food(), 1);
}
