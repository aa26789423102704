// Hurting things: the damager's list, the attack trigger, and props that fly.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/trigonometric.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/pool/Pool.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Character/CharacterDamager.h"
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Player/AttackTrigger.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"

using character_test::CharacterWorld;
using Thornquill::Game::CharacterDamager;
using Thornquill::Game::CharacterStats;
using Thornquill::Game::Destructible;

namespace {
// Writes the fields directly, so a starting health of -1 goes in without passing through
// SetHealth. The maximum of 20 lies above the healths used here, so its cap does not disturb the
// sums.
CharacterStats& Animal(CharacterWorld& w, const char* name, float health) {
  auto& s = w.rt.CreateObject(name).AddComponent<CharacterStats>();
  s.maxHealth = 20.f;
  s.health = health;
  return s;
}
}  // namespace

// Two rounds with one list. While a living entry is left, it alone takes the damage and the list
// keeps its size; once none is left, the same call empties the list and raises no event.
TEST(CharacterDamagerTest, BitesTheFirstLivingEntryAndForgetsOnlyDeadOnes) {
  CharacterWorld w;
  auto& damager = w.rt.CreateObject("Jaw").AddComponent<CharacterDamager>();
  w.rt.StepFrames(1);
  CharacterStats& corpse = Animal(w, "Corpse", -1.f);
  CharacterStats& rat = Animal(w, "Rat", 10.f);
  std::vector<Thornquill::Game::IDamageable*> hits;
  damager.Attacked.Subscribe([&](Thornquill::Game::IDamageable* d) { hits.push_back(d); });

  // Filled by hand, so no colliders are involved. The corpse comes first, which forces the search
  // to step over it before it reaches the rat: 10 - 4 = 6.
  damager.damageables = {&corpse, &rat};
  EXPECT_EQ(damager.GetFirstDamageable(), &rat);
  damager.Attack(nullptr, 4.f);
  EXPECT_EQ(rat.Health(), 6.f);
  EXPECT_EQ(corpse.Health(), -1.f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &rat);
  EXPECT_EQ(damager.damageables.size(), 2u) << "a living entry keeps the dead ones listed";

  // Health of exactly 0 already counts as dead. With the bin added, the list has three entries and
  // none living, so the next attack hits nothing: the rat stays at 0 instead of going to -4.
  rat.SetHealth(0.f);
  Destructible& bin = w.rt.CreateObject("Bin").AddComponent<Destructible>();  // never counts as alive
  damager.damageables.emplace_back(&bin);
  EXPECT_EQ(damager.GetFirstDamageable(), nullptr);
  damager.Attack(nullptr, 4.f);
  EXPECT_TRUE(damager.damageables.empty());
  EXPECT_EQ(rat.Health(), 0.f);
  EXPECT_EQ(hits.size(), 1u);
}

TEST(CharacterDamagerTest, ListsWhatEntersExceptThePlayerAndForgetsWhatLeaves) {
  CharacterWorld w;
  auto& player = w.rt.CreateObject("Player");
  auto& playerStats = player.AddComponent<CharacterStats>();
  // Self below is another component than this one and merely reports the same node. The damager
  // therefore has to recognise the player by position node, not by comparing component pointers.
  w.hub->player = &playerStats;

  auto& jaw = w.rt.CreateObject("Jaw");
  jaw.Node().SetPosition({0.f, 1.f, 0.f});
  jaw.AddComponent<engine::SphereCollider>().SetTrigger(true);
  auto& damager = jaw.AddComponent<CharacterDamager>();

  // The player's own body: its stats' position is the player object (a plain controller).
  auto& self = w.rt.CreateObject("Self");
  self.Node().SetPosition({0.f, 1.f, 0.f});
  self.AddComponent<engine::RigidBody>().SetKinematic(true);
  self.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
  // One type plays both roles: what Position returns decides whether a body counts as the player
  // or as prey. Hits are ignored and it is never dead, so an entry cannot drop out of the list by
  // dying.
  struct Body : engine::SceneComponent, Thornquill::Game::IDamageable {
    engine::SceneNode* at = nullptr;
    void GetHit(IDamageable*, float) override {}
    engine::SceneNode* Position() override { return at; }
    bool IsDead() const override { return false; }
  };
  self.AddComponent<Body>().at = &player.Node();

  auto& rat = w.rt.CreateObject("Rat");
  rat.Node().SetPosition({5.f, 1.f, 0.f});
  rat.AddComponent<engine::RigidBody>().SetKinematic(true);
  rat.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
  auto& ratBody = rat.AddComponent<Body>();
  ratBody.at = &rat.Node();

  // Self and the jaw share the centre (0, 1, 0), so they do overlap, while the rat waits 5 units
  // away. An empty list thus means that Self was turned away, not that nothing touched the
  // trigger.
  w.Run(0.1f);
  EXPECT_TRUE(damager.damageables.empty()) << "the player never lands in its own bite";
  rat.Node().SetPosition({0.2f, 1.f, 0.f});
  w.Run(0.1f);
  ASSERT_EQ(damager.damageables.size(), 1u);
  EXPECT_EQ(damager.damageables[0].Get(), &ratBody);
  rat.Node().SetPosition({5.f, 1.f, 0.f});
  w.Run(0.1f);
  EXPECT_TRUE(damager.damageables.empty());
}

TEST(AttackTriggerTest, HitsWhatComesIntoItWithTheOwnersDamage) {
  CharacterWorld w;
  auto& player = w.rt.CreateObject("Player");
  auto& stats = player.AddComponent<CharacterStats>();
  stats.SetDamage(2.5f);
  auto& volume = player.CreateChild("bite");
  volume.Node().SetPosition({0.f, 1.f, 0.f});
  // The collider goes on before the trigger component, which logs a warning when it starts on an
  // object without one.
  volume.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
  auto& trigger = volume.AddComponent<Thornquill::Game::AttackTrigger>();
  std::vector<Thornquill::Game::IDamageable*> hits;
  trigger.EnemyAttacked.Subscribe([&](Thornquill::Game::IDamageable* d) { hits.push_back(d); });
  // The first frame lets the trigger start and switch its own object off. The rat is created after
  // that, so it never meets a volume that is still active from its creation.
  w.rt.StepFrames(1);
  EXPECT_FALSE(volume.ActiveSelf()) << "switched off until an attack switches it on";

  auto& rat = w.rt.CreateObject("Rat");
  // The centres are 0.3 apart and the radii add up to 0.7, so the rat is inside from the start.
  // Its health stays at 10 in the first run just because the volume is inactive.
  rat.Node().SetPosition({0.f, 1.f, 0.3f});
  rat.AddComponent<engine::RigidBody>().SetKinematic(true);
  rat.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
  CharacterStats& ratStats = rat.AddComponent<CharacterStats>();
  ratStats.maxHealth = ratStats.health = 10.f;
  w.Run(0.1f);
  EXPECT_EQ(ratStats.Health(), 10.f);

  // Switching the volume on around something already inside counts as a contact. The damage is
  // read from the stats on the parent object, 10 - 2.5 = 7.5, and staying in contact for the rest
  // of the run adds no second hit.
  volume.SetActive(true);  // what the locomotion controller does during an attack
  w.Run(0.1f);
  EXPECT_EQ(ratStats.Health(), 7.5f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &ratStats);
}

TEST(AttackTriggerTest, WarnsWithoutACollider) {
  CharacterWorld w;
  // The capture has to exist before the frame below, since the warning is logged when the
  // component starts. The text begins with the name of the object that lacks the collider.
  engine::LogCapture log;
  auto& volume = w.rt.CreateObject("Tail");
  volume.AddComponent<Thornquill::Game::AttackTrigger>();
  w.rt.StepFrames(1);
  EXPECT_TRUE(log.Contains("Tail needs a Collider so 'AttackTrigger' can function correctly"));
}

// The damage passed in does not matter to a prop: 99, 0 and 5 each count as one hit. What a hit
// scores is 3 times the hub's multiplier, so 3 at first and 0 once the multiplier is 0.
TEST(DestructibleTest, EveryHitPushesThePropAwayAndScoresThree) {
  CharacterWorld w;
  w.rt.RegisterPrefab("Dust", [](engine::SceneObject&) {});
  std::vector<int> scores;
  w.hub->ScoresChanged.Subscribe([&](int s) { scores.push_back(s); });

  auto& bin = w.rt.CreateObject("Bin");
  bin.Node().SetPosition({0.f, 0.5f, 0.f});
  // The bin has a collider but no rigid body. The first hit supplies one with a mass of 50, and
  // the later checks expect it to be taken away again.
  bin.AddComponent<engine::BoxCollider>().SetSize({0.5f, 1.f, 0.5f});
  auto& prop = bin.AddComponent<Destructible>();
  prop.fxName = "Dust";

  auto& dog = w.rt.CreateObject("Dog");
  dog.Node().SetPosition({0.f, 0.5f, -1.f});
  struct Attacker : Thornquill::Game::IDamageable {
    engine::SceneNode* at;
    void GetHit(IDamageable*, float) override {}
    engine::SceneNode* Position() override { return at; }
    bool IsDead() const override { return false; }
  } attacker;
  attacker.at = &dog.Node();

  // The dog stands at z = -1 and the bin at z = 0, so away from it means +Z, with some lift added.
  // Body, flag and effect are there as soon as the call returns, while the velocity is read after
  // some physics steps.
  prop.GetHit(&attacker, 99.f);
  ASSERT_TRUE(prop.rb);
  EXPECT_EQ(prop.rb->Mass(), 50.f);
  EXPECT_TRUE(prop.destroyed);
  EXPECT_EQ(engine::Pool::Get().InUseCount("Dust"), 1);
  w.Run(0.1f);
  const glm::vec3 v = prop.rb->Velocity();
  EXPECT_GT(v.z, 0.5f) << "away from the attacker";
  EXPECT_GT(v.y, 0.5f);

  prop.GetHit(&attacker, 0.f);
  EXPECT_EQ(engine::Pool::Get().InUseCount("Dust"), 1) << "only the first hit plays the effect";
  EXPECT_EQ(scores, (std::vector<int>{3, 3}));

  // A multiplier of 0 does not silence the event; listeners are still told, with a score of 0.
  w.hub->scoresMultiplier = 0.f;
  prop.GetHit(&attacker, 5.f);
  EXPECT_EQ(scores.back(), 0);

  // Five seconds later the effect is back in the pool and the prop rests without a body.
  w.Run(5.5f);
  EXPECT_EQ(engine::Pool::Get().InUseCount("Dust"), 0);
  EXPECT_EQ(bin.FindComponent<engine::RigidBody>(), nullptr);
  // The flag is not reset when the body is removed, so a prop at rest still counts as destroyed.
  EXPECT_TRUE(prop.destroyed);
}

namespace {
// The player as the game scene spawns it, facing +Z at the origin, settled on the ground.
struct SpawnedScene : CharacterWorld {
  // rt is a member of the base, which is constructed first, so this reference can be bound here.
  engine::input::Input& in = rt.Service<engine::input::Input>();
  Thornquill::Game::SpawnedPlayer player;
  SpawnedScene() {
    player = Thornquill::Game::SpawnPlayerAnimal(*rt.Scenes().Active(), THORNQUILL_CONTENT_DIR, {0.f, 0.f, 0.f}, 0.f);
    // Both hub pointers are set before any frame runs, so code that asks the hub for the player
    // finds it from the first frame on.
    hub->player = player.stats;
    hub->playerInfo = player.info;
    Run(0.5f);
  }
  // The locomotion sits on the model, not on the player's root object, hence the way through the
  // model transform. Nothing is checked for null, so call it only once a model has been spawned.
  engine::AnimalLocomotion& Animal() const {
    return *player.info->ModelTransform()->Owner().FindComponent<engine::AnimalLocomotion>();
  }
};
}  // namespace

// Down and up both arrive before the frame, so by then the key is no longer held. The bite works
// only if the press itself is remembered, and the count of 1 shows that it is not replayed.
TEST(PlayerBiteTest, ABiteKeyTappedBetweenTwoFramesStillBites) {
  SpawnedScene s;
  int attacks = 0;
  s.Animal().OnAttack.Subscribe([&] { ++attacks; });
  auto& bin = s.rt.CreateObject("Bin");
  const glm::vec3 model = s.player.info->ModelTransform()->Position();
  // One unit ahead of the model along +Z, the way it faces. The box is 0.5 deep, so its near side
  // is at 0.75.
  bin.Node().SetPosition(model + glm::vec3(0.f, 0.5f, 1.f));
  bin.AddComponent<engine::BoxCollider>().SetSize({0.5f, 1.f, 0.5f});
  auto& prop = bin.AddComponent<Destructible>();

  s.in.KeyDown(engine::input::Key::F);  // "Fire1"
  s.in.KeyUp(engine::input::Key::F);
  s.rt.StepFrames(1);
  s.Run(0.8f);
  EXPECT_EQ(attacks, 1);
  EXPECT_TRUE(prop.destroyed) << "the bite landed";
}

TEST(PlayerBiteTest, AJumpKeyTappedBetweenTwoFramesStillJumps) {
  SpawnedScene s;
  int jumps = 0;
  s.Animal().OnJump.Subscribe([&] { ++jumps; });
  s.in.KeyDown(engine::input::Key::Space);
  s.in.KeyUp(engine::input::Key::Space);
  s.rt.StepFrames(1);
  s.Run(0.3f);
  EXPECT_EQ(jumps, 1);
}

// The rows bracket the limits: 25 degrees to the side is still in the cone and 35 is not, a
// distance of 1 is in reach and 3 is not. Outside either limit the animal bites straight ahead and
// its yaw stays put.
TEST(PlayerBiteTest, TheBiteTurnsTowardTheNearestThingInItsConeAndReachOnly) {
  struct Case {
    float bearing, distance;  // degrees from the animal's facing, metres from its body
    bool turns;
  };
  const Case cases[] = {
      {20.f, 1.f, true},   {-25.f, 0.9f, true}, {45.f, 1.f, false},
      {-35.f, 1.f, false}, {10.f, 3.f, false},  // out of reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bearing " << c.bearing << " distance " << c.distance);
    SpawnedScene s;
    const float start = s.Animal().Yaw();
    const glm::vec3 from = s.Animal().Body()->Position();
    const float bearing = glm::radians(start + c.bearing);
    auto& rat = s.rt.CreateObject("Rat");
    // A yaw of 0 looks along +Z and positive bearings go towards +X, so sine gives x and cosine
    // gives z. Bearing 20 at distance 1 is an offset of about (0.34, 0, 0.94).
    rat.Node().SetPosition(from + glm::vec3(0.f, 0.45f, 0.f) +
                           c.distance * glm::vec3(std::sin(bearing), 0.f, std::cos(bearing)));
    rat.AddComponent<engine::RigidBody>().SetKinematic(true);
    rat.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
    CharacterStats& ratStats = rat.AddComponent<CharacterStats>();
    ratStats.maxHealth = ratStats.health = 10.f;
    s.Run(0.1f);
    // The target is chosen while the animal is idle, so it can be checked before the button goes
    // down.
    EXPECT_EQ(s.player.info->BiteTarget() != nullptr, c.turns);

    s.in.SetVirtualButton("Fire1", true);
    s.Run(0.1f);
    s.in.SetVirtualButton("Fire1", false);
    ASSERT_TRUE(s.Animal().CurrentState() == engine::LocomotionState::Attack);
    // Wrapping keeps the difference short across the full circle: from 0 to 335 is a turn of -25,
    // not of 335.
    const float turned = engine::math::WrapDegrees(s.Animal().Yaw() - start);
    EXPECT_NEAR(turned, c.turns ? c.bearing : 0.f, 1.f);
    s.Run(0.6f);
    if (c.turns) {
      EXPECT_LT(ratStats.Health(), 10.f) << "facing it, the bite lands";
    }
  }
}

TEST(PlayerBiteTest, TheNearerOfTwoInTheConeIsTheOneTurnedTo) {
  SpawnedScene s;
  const glm::vec3 from = s.Animal().Body()->Position();
  const float yaw = s.Animal().Yaw();
  auto place = [&](const char* name, float bearing, float distance) -> CharacterStats& {
    auto& o = s.rt.CreateObject(name);
    const float b = glm::radians(yaw + bearing);
    o.Node().SetPosition(from + distance * glm::vec3(std::sin(b), 0.f, std::cos(b)));
    o.AddComponent<engine::RigidBody>().SetKinematic(true);
    o.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
    auto& st = o.AddComponent<CharacterStats>();
    st.maxHealth = st.health = 10.f;
    return st;
  };
  place("Far", -20.f, 1.3f);
  // Near is further off the facing, 25 degrees against 20, and is created second. It can win by
  // distance alone, 0.9 against 1.3, and not by angle or by order of creation.
  CharacterStats& near = place("Near", 25.f, 0.9f);
  s.Run(0.1f);
  EXPECT_EQ(s.player.info->BiteTarget(), &near);
}
