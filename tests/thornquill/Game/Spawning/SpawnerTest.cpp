// The spawners in a real Bullet world: ground, roofs and water on their own layers, the
// game state hub with the player's adapter, and small coin-like bots handed out by the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Game/Spawning/BotControllerSpawnOnCertainLayer.h"
#include "thornquill/Game/Spawning/LevelDependentSpawner.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using namespace Thornquill::Game;
using Thornquill::Skills::SkillData;

// A coin-like bot: it only knows the spawner that made it.
class TokenBot : public Bot {};
// A component that is not a Bot, for a template that a spawner cannot use.
class Prop : public engine::SceneComponent {};

constexpr const char* kToken = "Token";
constexpr const char* kConsort = "Consort";
constexpr const char* kPlain = "Plain";
// Long rays against big boxes land within a few centimetres of the surface.
constexpr float kRayTolerance = 0.05f;

// Member order matters here: the runtime is declared before the physics reference taken from it,
// and the skill data comes first so that it is destroyed last. Tests build a world, adjust the
// record, the hub or the info, and only then call Make, so that a spawner sees those settings from
// its first frame.
struct SpawnerWorld {
  // The data assets outlive the scenes, as they do in the game.
  std::unique_ptr<SkillData> skills = std::make_unique<SkillData>();
  // The same record the skill data lists, kept here so a test can set the player's level directly.
  // Writing the level field is a plain assignment; tests that need the level event go through
  // AddXp.
  std::shared_ptr<SkillData::CharacterSkills> record =
      std::make_shared<SkillData::CharacterSkills>("Rex", SkillData::CharType::Player, SkillData::Gender::Male);
  engine::Runtime rt;
  engine::PhysicsWorld& physics = rt.Service<engine::PhysicsWorld>();
  engine::Pool& pool = engine::Pool::Get();
  GameState* hub = nullptr;
  LocomotionComponentInfo* info = nullptr;
  engine::SceneObject* model = nullptr;
  int ground = engine::Layers::Define("Ground");
  int roof = engine::Layers::Define("Roof");
  int water = engine::Layers::Define("Water");
  int lakebed = engine::Layers::Define("Lakebed");
  int fog = engine::Layers::Define("Fog");

  explicit SpawnerWorld(bool withGround = true, bool withHub = true) {
    // Time scale and random seed are static state shared by all tests in the process, so both are
    // set again for each world. The fixed seed makes the drawn points and names repeatable.
    engine::Time::SetTimeScale(1.f);
    engine::Random::Seed(1234);
    auto& d = rt.CreateObject("GameData").AddComponent<Thornquill::Data::GameData>();
    skills->characters.Add(record);
    d.skillData = skills.get();
    if (withHub) hub = &rt.CreateObject("GameState").AddComponent<GameState>();
    // Centred at -0.5 and 1 high, the slab has its top face at y = 0, which is the height the
    // spawn tests expect. It reaches 200 units each way from the origin, so a ring around a moved
    // player still has ground.
    if (withGround) Box("Ground", ground, {0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f});
    auto& playerRoot = rt.CreateObject("Player");
    info = &playerRoot.AddComponent<LocomotionComponentInfo>();
    model = &playerRoot.CreateChild("model");
    info->modelTransform = model;
    if (hub) hub->playerInfo = info;
    rt.RegisterPrefab(kToken, [](engine::SceneObject& o) { o.AddComponent<TokenBot>(); });
    rt.RegisterPrefab(kConsort, [](engine::SceneObject& o) { o.AddComponent<TokenBot>(); });
    rt.RegisterPrefab(kPlain, [](engine::SceneObject& o) { o.AddComponent<Prop>(); });
  }

  engine::SceneObject& Box(const char* name, int layer, const glm::vec3& centre, const glm::vec3& size,
                           bool trigger = false) {
    auto& o = rt.CreateObject(name);
    o.SetLayer(layer);
    // The position is the centre of the box, so the surface a downward ray meets lies at centre.y
    // + size.y / 2.
    o.Node().SetPosition(centre);
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.SetSize(size);
    c.SetTrigger(trigger);
    return o;
  }

  // A spawner whose fields are all set before it is created, as a scene builder does.
  template <class T>
  T& Make(const std::function<void(T&)>& setup) {
    engine::Runtime::DeferScope scope(rt);
    auto& s = rt.CreateObject("Spawner").AddComponent<T>();
    // Defaults for the tests: one spawn per second in a ring from 5 to 20 around the player,
    // recall beyond 60. They are written before setup runs, so setup can override any of them.
    s.spawnTime = 1.f;
    s.spawnMinRadius = 5.f;
    s.spawnMaxRadius = 20.f;
    s.spawnDestroyRadius = 60.f;
    // Decided at compile time: controllers start with the token template, while other spawner
    // types keep the name list they were built with.
    if constexpr (std::is_base_of_v<BotController, T>) s.botNames = {kToken};
    setup(s);
    return s;
  }

  // Seconds of game time, in fixed frames.
  void Run(float seconds) { rt.StepFrames(static_cast<int>(std::lround(seconds / rt.FixedFrameTime()))); }

  // A bot handed out by the pool and listed on the spawner by hand.
  TokenBot& Listed(Spawner& s, const glm::vec3& at) {
    // Skips the spawn routine, so neither the maximum nor the Spawned event is involved. The back
    // reference and the list entry are both set, which gives tests a listed bot at an exact place.
    auto* o = pool.Acquire(kToken, at);
    auto* bot = o->FindComponent<TokenBot>();
    bot->spawner = &s;
    s.spawnedObjects.emplace_back(bot);
    return *bot;
  }
};

// Distance from the origin on the ground plane, ignoring height. For a ring around another centre,
// subtract that centre first.
float Horizontal(const glm::vec3& p) { return glm::length(glm::vec2(p.x, p.z)); }

// Copies the list as plain pointers so that it can be compared with == and kept as a snapshot.
// Comparisons are therefore sensitive to order as well as content.
std::vector<Bot*> Live(Spawner& s) {
  std::vector<Bot*> out;
  for (auto& b : s.GetSpawnedObjects()) out.push_back(b.Get());
  return out;
}

// --- spawn points ---------------------------------------------------------------------------

TEST(SpawnerPositionTest, PointsLieInTheRingOnAllowedGroundOnly) {
  SpawnerWorld w;
  // A roof over the half x > 0 and a water volume (a trigger) over the quarter x < 0, z > 0:
  // rays that meet them first waste their try. Fog is outside the ray mask: rays pass it.
  w.Box("Roof", w.roof, {100.f, 4.5f, 0.f}, {200.f, 1.f, 400.f});
  // The top of the water is at y = 1, so a ray in this quarter meets it before the ground at 0.
  // Being a trigger, it also shows that spawn rays hit trigger volumes.
  w.Box("Water", w.water, {-100.f, 0.5f, 100.f}, {200.f, 1.f, 200.f}, /*trigger=*/true);
  // Covers x < 0, z < 0, the one quarter left open by the roof and the water. If rays stopped at
  // layers outside the mask, no point would be found at all.
  w.Box("Fog", w.fog, {-100.f, 3.f, -100.f}, {200.f, 1.f, 200.f});
  w.model->Node().SetPosition({0.f, 0.f, 0.f});
  auto& s = w.Make<BotController>([&](BotController& b) {
    // With room for no bots the routine spawns nothing, so the points come from the direct calls
    // below.
    b.maxObjectCount = 0;
    b.raycastMask = engine::Layers::Mask("Ground", "Roof", "Water");
    b.allowToSpawnMask = engine::Layers::Mask("Ground");
  });
  w.rt.StepFrames(1);  // the spawner takes the player from the hub
  int found = 0;
  float nearest = 1e9f, farthest = 0.f;
  for (int i = 0; i < 300; ++i) {
    std::optional<glm::vec3> p = s.FindPositionForSpawn();
    // A call may use up its tries on roof and water and return nothing, which is allowed here.
    if (!p) continue;
    ++found;
    SCOPED_TRACE(::testing::Message() << p->x << ", " << p->y << ", " << p->z);
    EXPECT_NEAR(p->y, 0.f, kRayTolerance);
    EXPECT_LT(p->x, 0.f);
    EXPECT_LT(p->z, 0.f);
    const float r = Horizontal(*p);
    EXPECT_GE(r, 5.f - 1e-3f);
    EXPECT_LE(r, 20.f + 1e-3f);
    nearest = std::min(nearest, r);
    farthest = std::max(farthest, r);
  }
  // One quarter of the ring is open, so a single try per call would find about 75 points in 300.
  // More than 200 shows that a call tries again after a ray is wasted.
  EXPECT_GT(found, 200);
  // The whole ring is used, not just one band of it.
  EXPECT_LT(nearest, 8.f);
  // Together with the check on the nearest point this guards the spread: points crowded around one
  // radius would pass the ring limits above but fail here.
  EXPECT_GT(farthest, 17.f);
}

// The model is moved after the spawner's first frame, so the points can only fit the new ring if
// its position is read at the time of the call and not remembered from the start.
TEST(SpawnerPositionTest, RingFollowsThePlayersModel) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController&) {});
  w.rt.StepFrames(1);
  const glm::vec3 at{70.f, 0.f, -40.f};
  w.model->Node().SetPosition(at);
  for (int i = 0; i < 50; ++i) {
    std::optional<glm::vec3> p = s.FindPositionForSpawn();
    ASSERT_TRUE(p);
    const float r = Horizontal(*p - at);
    EXPECT_GE(r, 5.f - 1e-3f);
    EXPECT_LE(r, 20.f + 1e-3f);
  }
}

// In the first two cases no draw can qualify: a point in a disc of radius 20 is never 30 away, and
// a disc of radius 0 gives distance 0, below the inner radius of 1. In the third the ring is fine
// but the rays meet nothing. The search has to give up and return nothing instead of looping until
// a draw fits.
TEST(SpawnerPositionTest, NoPointWhereNothingCanBeAccepted) {
  struct Case {
    const char* what;
    float minRadius, maxRadius;
    bool ground;
  } cases[] = {
      {"inner radius beyond the outer one", 30.f, 20.f, true},
      {"inner radius equal to a zero disc", 1.f, 0.f, true},
      {"no ground under the ring", 5.f, 20.f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnerWorld w(c.ground);
    auto& s = w.Make<BotController>([&](BotController& b) {
      b.spawnMinRadius = c.minRadius;
      b.spawnMaxRadius = c.maxRadius;
      b.maxObjectCount = 5;
    });
    w.rt.StepFrames(1);
    EXPECT_FALSE(s.FindPositionForSpawn());
    // Five intervals pass with room for five bots, so an empty list means that the routine skips
    // its turn when there is no point. The pool count shows that no bot was taken out and then
    // left behind.
    w.Run(5.5f);
    EXPECT_TRUE(s.GetSpawnedObjects().empty());
    EXPECT_EQ(w.pool.InUseCount(kToken), 0);
  }
}

// --- the spawn routine -------------------------------------------------------------------

TEST(BotControllerTest, SpawnsOnePerIntervalUpToTheMaximum) {
  // The first spawn comes after a full interval, not at the start. Checks fall at 0.5, 1.5 and so
  // on up to 5.5 seconds and expect 0, 1, 2, 3, 3 and 3 bots.
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 3; });
  std::vector<Bot*> raised;
  s.Spawned.Subscribe([&](Bot& b) { raised.push_back(&b); });
  // Checks fall in the middle of the intervals.
  w.Run(0.5f);
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  for (std::size_t k = 1; k <= 5; ++k) {
    w.Run(1.f);
    const auto live = Live(s);
    ASSERT_EQ(live.size(), std::min<std::size_t>(k, 3)) << "after interval " << k;
    // The event fires once per bot and in list order, so both sequences must match exactly.
    EXPECT_EQ(raised, live);
  }
  for (Bot* b : Live(s)) {
    EXPECT_EQ(b->spawner.Get(), &s);
    EXPECT_TRUE(b->Owner().ActiveInHierarchy());
    EXPECT_EQ(b->Owner().Name(), kToken);
    const glm::vec3 p = b->Node().Position();
    EXPECT_NEAR(p.y, 0.f, kRayTolerance);
    EXPECT_GE(Horizontal(p), 5.f - 1e-3f);
    EXPECT_LE(Horizontal(p), 20.f + 1e-3f);
  }
}

TEST(BotControllerTest, TheSpawnPointWinsOverWhatListenersDidAndAgentsAreWarpedThere) {
  SpawnerWorld w(/*withGround=*/false);
  // The slab reaches 30 units each way, enough for the whole ring of radius 20. It must exist
  // before the mesh is built, since the mesh is made from the colliders.
  w.Box("Ground", w.ground, {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
  ASSERT_TRUE(engine::NavMesh::Get().BuildFromColliders(engine::Layers::Mask("Ground")));
  w.rt.RegisterPrefab("Walker", [](engine::SceneObject& o) {
    o.AddComponent<engine::NavAgent>();
    o.AddComponent<TokenBot>();
  });
  auto& s = w.Make<BotController>([](BotController& b) {
    b.maxObjectCount = 4;
    b.botNames = {"Walker"};
    b.raycastMask = b.allowToSpawnMask = engine::Layers::Mask("Ground");
  });
  // A listener that drags each new bot far away.
  s.Spawned.Subscribe([](Bot& b) { b.Node().SetPosition({500.f, 0.f, 500.f}); });
  // Four intervals for four bots. The listener throws each one to (500, 0, 500), about 707 from
  // the player, so bots found inside the ring show that the spawner sets the position after
  // raising the event.
  w.Run(4.5f);
  const auto live = Live(s);
  ASSERT_EQ(live.size(), 4u);
  for (Bot* b : live) {
    const glm::vec3 p = b->Node().Position();
    EXPECT_GE(Horizontal(p), 5.f - 0.1f);
    EXPECT_LE(Horizontal(p), 20.f + 0.1f);
    // Moving the node alone would not prove that the agent followed, so the agent itself is asked
    // whether it stands on the mesh.
    auto* agent = b->Owner().FindComponent<engine::NavAgent>();
    EXPECT_TRUE(agent->IsOnNavMesh());
  }
}

TEST(BotControllerTest, NamesAreDrawnFromTheList) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController& b) {
    b.maxObjectCount = 40;
    b.spawnTime = 0.1f;
    b.botNames = {kToken, kConsort};
  });
  // At 0.1 seconds an interval this gives time for 40 spawns, with the extra 0.05 putting the
  // check between two intervals. The test asks only that both names turn up, not for equal shares;
  // with fair draws, 40 in a row of one name is practically impossible.
  w.Run(4.05f);
  int tokens = 0, consorts = 0;
  for (Bot* b : Live(s)) (b->Owner().Name() == kToken ? tokens : consorts)++;
  EXPECT_GT(tokens, 0);
  EXPECT_GT(consorts, 0);
}

TEST(BotControllerTest, NothingToSpawnIsHarmless) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool model;
    bool hubKnowsPlayer;
  } cases[] = {
      {"no names", {}, true, true},
      {"a template the pool does not know", {"Unicorn"}, true, true},
      {"a template without a Bot", {kPlain}, true, true},
      {"the player has no model yet", {kToken}, false, true},
      {"the hub has no player adapter", {kToken}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnerWorld w;
    // Both references are cleared before the spawner is made, so it never sees a valid player, not
    // even in its first frame.
    if (!c.model) w.info->modelTransform.Reset();
    if (!c.hubKnowsPlayer) w.hub->playerInfo.Reset();
    auto& s = w.Make<BotController>([&](BotController& b) {
      b.maxObjectCount = 5;
      b.botNames = c.names;
    });
    // Three intervals pass, so the routine has to get through several failed attempts, not just
    // one.
    w.Run(3.5f);
    EXPECT_TRUE(s.GetSpawnedObjects().empty());
    EXPECT_EQ(w.pool.InUseCount(kToken), 0);
    // A pooled object that is no bot went straight back.
    EXPECT_EQ(w.pool.InUseCount(kPlain), 0);
  }
}

// The level limit is inclusive: with a minimum of 5, level 4 gets nothing and level 5 gets bots. A
// minimum of 0 lets every level through, including 0.
TEST(BotControllerTest, HandsOutNothingBelowItsPlayerLevel) {
  struct Case {
    int minPlayerLevel;
    int playerLevel;
    bool spawns;
  } cases[] = {{5, 1, false}, {5, 4, false}, {5, 5, true}, {5, 7, true}, {0, 0, true}, {0, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from level " << c.minPlayerLevel << ", player at " << c.playerLevel);
    SpawnerWorld w;
    w.record->level = c.playerLevel;
    auto& s = w.Make<BotController>([&](BotController& b) {
      b.maxObjectCount = 3;
      b.minPlayerLevel = c.minPlayerLevel;
    });
    w.Run(3.5f);
    EXPECT_EQ(s.GetSpawnedObjects().size(), c.spawns ? 3u : 0u);
    // The pool's count must agree with the list; a bot taken out and then refused would show up
    // here.
    EXPECT_EQ(w.pool.InUseCount(kToken), c.spawns ? 3 : 0);
  }
}

TEST(BotControllerTest, StartsHandingOutOnceThePlayerReachesItsLevel) {
  SpawnerWorld w;
  w.record->level = 4;
  auto& s = w.Make<BotController>([](BotController& b) {
    b.maxObjectCount = 3;
    b.minPlayerLevel = 5;
  });
  // Five intervals go by below the level. The level is then raised at 5.5 seconds and the next
  // check is at 6.5, with one interval between them, so exactly one bot is expected: the level is
  // read again at each interval and missed spawns are not made up.
  w.Run(5.5f);
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  w.record->level = 5;
  w.Run(1.f);
  EXPECT_EQ(s.GetSpawnedObjects().size(), 1u) << "the next interval spawns";
}

TEST(BotControllerTest, MinigameSilencesAndTheWorldRefillsOnePerInterval) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 3; });
  w.Run(3.5f);
  ASSERT_EQ(s.GetSpawnedObjects().size(), 3u);
  const auto before = Live(s);
  // What the minigame framework does with every listed spawner.
  ASSERT_EQ(w.hub->botControllers.size(), 1u);
  BotController& listed = *w.hub->botControllers[0];
  const int saved = listed.maxObjectCount;
  // The maximum has to be zero while the minigame runs, since returning the bots leaves the list
  // empty and the routine would otherwise start filling it again at the next interval.
  listed.maxObjectCount = 0;
  listed.ReturnToPoolAllBots();
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  // The old pointers can still be read because returned bots are switched off and kept by the
  // pool, not destroyed.
  for (Bot* b : before) EXPECT_FALSE(b->Owner().ActiveInHierarchy());
  w.Run(3.f);
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  listed.maxObjectCount = saved;
  // The count climbs 1, 2, 3 from an empty list, so restoring the maximum does not bring the old
  // bots back in one go.
  for (std::size_t k = 1; k <= 3; ++k) {
    w.Run(1.f);
    EXPECT_EQ(s.GetSpawnedObjects().size(), k);
  }
}

TEST(BotControllerTest, KeepsSpawningAfterBeingSwitchedOffAndOn) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 5; });
  w.Run(1.5f);
  ASSERT_EQ(s.GetSpawnedObjects().size(), 1u);
  // Being disabled pauses spawning but leaves the bot already out on the list.
  s.SetEnabled(false);
  w.Run(3.f);
  EXPECT_EQ(s.GetSpawnedObjects().size(), 1u);
  s.SetEnabled(true);
  // Two more seconds must give exactly two more bots. A second routine running beside the first
  // would add four and reach the maximum of five.
  w.Run(2.f);
  EXPECT_EQ(s.GetSpawnedObjects().size(), 3u);
}

// --- the recall routine and handing back --------------------------------------------------

TEST(BotControllerTest, RecallsTheFirstStrayOnePerIntervalEvenWithNothingToSpawn) {
  SpawnerWorld w;
  // A maximum of 0 keeps new bots out of the list and shows that recalling does not depend on
  // there being room to spawn.
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 0; });
  w.rt.StepFrames(1);
  TokenBot& nearBot = w.Listed(s, {10.f, 0.f, 0.f});
  std::vector<TokenBot*> strays;
  // These stand 70 to 79 away, past the recall radius of 60, while the near bot at 10 must survive
  // the whole test.
  for (int i = 0; i < 10; ++i) strays.push_back(&w.Listed(s, {0.f, 0.f, 70.f + static_cast<float>(i)}));
  // Distances count all three axes: high above the player is far too.
  TokenBot& high = w.Listed(s, {0.f, 61.f, 0.f});
  strays.push_back(&high);
  // Half a second moves the checks to the middle of the intervals, so each later second contains
  // one recall.
  w.Run(0.5f);
  for (std::size_t k = 0; k < strays.size(); ++k) {
    w.Run(1.f);
    // Recalled in list order, exactly one per interval.
    for (std::size_t j = 0; j < strays.size(); ++j)
      EXPECT_EQ(strays[j]->Owner().ActiveInHierarchy(), j > k) << "interval " << k << ", stray " << j;
    // Twelve bots are listed at first, eleven strays and the near one. After step k, k + 1 are
    // gone, leaving 11 - k: 11 after the first step and 1 after the last.
    EXPECT_EQ(s.GetSpawnedObjects().size(), strays.size() - k);
  }
  EXPECT_TRUE(nearBot.Owner().ActiveInHierarchy());
  ASSERT_EQ(Live(s), std::vector<Bot*>{&nearBot});
  // The recalled bots went back to the pool for reuse.
  EXPECT_EQ(w.pool.FreeCount(kToken), static_cast<int>(strays.size()));
}

TEST(BotControllerTest, ReturnToPoolReleasesListedAndUnlistedBots) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController&) {});
  TokenBot& listed = w.Listed(s, {3.f, 0.f, 0.f});
  // Taken straight from the pool, this bot has no spawner set and is on no list. Handing it back
  // must still release it and must leave the listed bot alone.
  auto* loose = w.pool.Acquire(kToken, {4.f, 0.f, 0.f});
  ASSERT_NE(loose, nullptr);
  s.ReturnToPool(*loose->FindComponent<TokenBot>());
  EXPECT_FALSE(loose->ActiveInHierarchy());
  EXPECT_EQ(Live(s), std::vector<Bot*>{&listed});
  s.ReturnToPool(listed);
  EXPECT_FALSE(listed.Owner().ActiveInHierarchy());
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  EXPECT_EQ(w.pool.FreeCount(kToken), 2);
}

TEST(BotControllerTest, DestroyedBotsAreDroppedFromTheList) {
  SpawnerWorld w;
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 2; });
  w.rt.StepFrames(1);
  TokenBot& a = w.Listed(s, {0.f, 0.f, 90.f});
  TokenBot& b = w.Listed(s, {0.f, 0.f, 95.f});
  // Destroyed at once and not through the pool, so the spawner gets no call about it. The next
  // line needs the dead entry to be gone from the result without a frame in between.
  engine::DestroyImmediate(a.Owner());
  EXPECT_EQ(Live(s), std::vector<Bot*>{&b});
  // The recall skips the dead one and the count makes room for one new bot.
  w.Run(1.5f);
  // One interval has passed: b, at 95 the first living stray, was recalled and one bot was
  // spawned. That b stays inactive and is not the new bot shows it was not handed straight out
  // again in the same interval.
  EXPECT_FALSE(b.Owner().ActiveInHierarchy());
  const auto live = Live(s);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live[0], &b);
  // Leaves the list with a bot that no longer exists, which returning all bots has to cope with.
  engine::DestroyImmediate(live[0]->Owner());
  s.ReturnToPoolAllBots();
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
}

// --- the hub ------------------------------------------------------------------------------

TEST(BotControllerTest, ListsItselfInTheHubUntilDestroyed) {
  SpawnerWorld w;
  auto& a = w.Make<BotController>([](BotController&) {});
  auto& b = w.Make<BotControllerSpawnOnCertainLayer>([](BotControllerSpawnOnCertainLayer&) {});
  // This spawner type is not entered in the hub, so the expected count stays at two. Whatever
  // walks the hub's list, as the minigame does, does not reach it.
  w.Make<LevelDependentSpawner>([](LevelDependentSpawner&) {});
  w.rt.StepFrames(2);
  ASSERT_EQ(w.hub->botControllers.size(), 2u);
  EXPECT_EQ(w.hub->botControllers[0].Get(), &a);
  EXPECT_EQ(w.hub->botControllers[1].Get(), &b);
  // Destroy is followed by a frame before the check, since the removal need not be complete when
  // the call returns. The entry that stays must move up to index 0.
  engine::Destroy(a.Owner());
  w.rt.StepFrames(1);
  ASSERT_EQ(w.hub->botControllers.size(), 1u);
  EXPECT_EQ(w.hub->botControllers[0].Get(), &b);
}

TEST(BotControllerTest, FindsAHubCreatedAfterIt) {
  SpawnerWorld w(true, /*withHub=*/false);
  // The spawner is made while no hub exists, and the hub is added before any frame is stepped. The
  // spawner must therefore look for it at its start or later, not when it is created.
  auto& s = w.Make<BotController>([](BotController& b) { b.maxObjectCount = 1; });
  auto& hub = w.rt.CreateObject("GameState").AddComponent<GameState>();
  hub.playerInfo = w.info;
  w.Run(1.5f);
  ASSERT_EQ(hub.botControllers.size(), 1u);
  EXPECT_EQ(hub.botControllers[0].Get(), &s);
  // The player came from the late hub as well.
  EXPECT_EQ(s.GetSpawnedObjects().size(), 1u);
}

// --- spawning below an allowed surface ------------------------------------------------------

TEST(BotControllerSpawnOnCertainLayerTest, TheFirstAllowedSurfaceDecides) {
  SpawnerWorld w(/*withGround=*/false);
  // West of the player a pond (a trigger volume) over its bed; east of it plain ground with
  // nothing beneath. Both are allowed surfaces; only the bed is where the bots go.
  w.Box("Pond", w.water, {-100.f, -1.5f, 0.f}, {200.f, 3.f, 400.f}, /*trigger=*/true);
  // The top of the bed is at y = -3, exactly where the pond volume above it ends. West of the
  // player a ray meets the pond at 0 first and has to go on to -3.
  w.Box("Bed", w.lakebed, {-100.f, -3.5f, 0.f}, {200.f, 1.f, 400.f});
  w.Box("Ground", w.ground, {100.f, -0.5f, 0.f}, {200.f, 1.f, 400.f});
  auto& s = w.Make<BotControllerSpawnOnCertainLayer>([](BotControllerSpawnOnCertainLayer& b) {
    // The ray mask has to include the layer searched for below as well as the allowed surfaces,
    // and the bed itself is not an allowed first hit.
    b.raycastMask = engine::Layers::Mask("Ground", "Water", "Lakebed");
    b.allowToSpawnMask = engine::Layers::Mask("Ground", "Water");
    b.skipToIntersectionToLayer = engine::Layers::Mask("Lakebed");
  });
  w.rt.StepFrames(1);
  int onBed = 0, none = 0;
  // The test repeats the spawner's own draw and then resets the seed so that the spawner draws the
  // same numbers. This ties it to how the search uses the generator: one more random call before
  // the draw, or another scale than 20, would make the expected point wrong.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // The first draw outside the inner radius is the one whose ray is cast.
    engine::Random::Seed(seed);
    glm::vec2 d;
    do d = engine::Random::InsideUnitCircle() * 20.f;
    while (glm::length(d) < 5.f);
    engine::Random::Seed(seed);
    const std::optional<glm::vec3> p = s.FindPositionForSpawn();
    // The disc's second coordinate is world z. A draw of (-6, 8) has length 10, lies to the west
    // and must give (-6, -3, 8); (6, 8) lies over plain ground and must give nothing.
    if (d.x < 0.f) {
      ASSERT_TRUE(p);
      EXPECT_NEAR(p->x, d.x, 1e-3f);
      EXPECT_NEAR(p->z, d.y, 1e-3f);
      EXPECT_NEAR(p->y, -3.f, kRayTolerance);
      ++onBed;
    } else {
      // Ground with nothing of the wanted layers beneath: the search ends at once.
      EXPECT_FALSE(p);
      ++none;
    }
  }
  // Both outcomes have to occur among the 40 seeds, or one branch above would pass without being
  // tested.
  EXPECT_GT(onBed, 0);
  EXPECT_GT(none, 0);
}

TEST(BotControllerSpawnOnCertainLayerTest, DisallowedSurfacesWasteTheTryAndSpawnsLandOnTheBed) {
  SpawnerWorld w(/*withGround=*/false);
  // Roofs over the east; a pond over its bed in the west.
  w.Box("Roof", w.roof, {100.f, 4.5f, 0.f}, {200.f, 1.f, 400.f});
  // Ground lies under the roof, but the roof's top at y = 5 is hit first and is not allowed, so
  // the ray does not go on to it.
  w.Box("Ground", w.ground, {100.f, -0.5f, 0.f}, {200.f, 1.f, 400.f});
  w.Box("Pond", w.water, {-100.f, -1.5f, 0.f}, {200.f, 3.f, 400.f}, /*trigger=*/true);
  w.Box("Bed", w.lakebed, {-100.f, -3.5f, 0.f}, {200.f, 1.f, 400.f});
  auto& s = w.Make<BotControllerSpawnOnCertainLayer>([](BotControllerSpawnOnCertainLayer& b) {
    b.maxObjectCount = 3;
    b.raycastMask = engine::Layers::Mask("Ground", "Roof", "Water", "Lakebed");
    b.allowToSpawnMask = engine::Layers::Mask("Water");
    b.skipToIntersectionToLayer = engine::Layers::Mask("Lakebed");
  });
  w.rt.StepFrames(1);
  for (int i = 0; i < 100; ++i) {
    const std::optional<glm::vec3> p = s.FindPositionForSpawn();
    // Half of the ring is roofed, so a single try would fail about every second time. A hundred
    // successes in a row show that a disallowed first hit leads to another draw, unlike an allowed
    // surface with nothing beneath, which ends the search.
    ASSERT_TRUE(p);  // a roof only wastes its try
    EXPECT_LT(p->x, 0.f);
    EXPECT_NEAR(p->y, -3.f, kRayTolerance);
  }
  // The same rule through the spawn routine: three bots in three intervals, all placed on the bed
  // and not on the water surface.
  w.Run(3.5f);
  const auto live = Live(s);
  ASSERT_EQ(live.size(), 3u);
  for (Bot* b : live) EXPECT_NEAR(b->Node().Position().y, -3.f, kRayTolerance);
}

// --- the mate candidate -------------------------------------------------------------------

std::shared_ptr<SkillData::CharacterSkills> Consort() {
  // A new record on every call. Keep the pointer when the same mate has to be removed from the
  // family later.
  return std::make_shared<SkillData::CharacterSkills>("Mia", SkillData::CharType::Consort, SkillData::Gender::Female);
}

// Sets nothing but the consort's template name; the maximum and the name list are left for the
// spawner to work out from the family and the player's level.
LevelDependentSpawner& MakeCandidateSpawner(SpawnerWorld& w) {
  return w.Make<LevelDependentSpawner>([](LevelDependentSpawner& s) { s.consortName = kConsort; });
}

// A candidate needs both conditions, level 1 or higher and no consort in the family. The last case
// fails both.
TEST(LevelDependentSpawnerTest, CandidateOnlyFromLevelOneWithoutAMate) {
  struct Case {
    int level;
    bool mate;
    bool candidate;
  } cases[] = {{0, false, false}, {1, false, true}, {5, false, true}, {1, true, false}, {0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.mate ? " with mate" : ""));
    SpawnerWorld w;
    w.record->level = c.level;
    // The mate is listed before the spawner exists, so the spawner has to read the family when it
    // starts; no later event will tell it.
    if (c.mate) w.skills->characters.push_back(Consort());
    auto& s = MakeCandidateSpawner(w);
    w.Run(3.5f);
    EXPECT_EQ(s.maxObjectCount, c.candidate ? 1 : 0);
    // The name list is emptied together with the maximum, so the two settings must always change
    // as a pair.
    EXPECT_EQ(s.botNames, c.candidate ? std::vector<std::string>{kConsort} : std::vector<std::string>{});
    // One candidate at most, however long it runs.
    const auto live = Live(s);
    ASSERT_EQ(live.size(), c.candidate ? 1u : 0u);
    EXPECT_EQ(w.pool.InUseCount(kConsort), c.candidate ? 1 : 0);
    if (c.candidate) {
      EXPECT_EQ(live[0]->Owner().Name(), kConsort);
      EXPECT_EQ(live[0]->spawner.Get(), &s);
      EXPECT_GE(Horizontal(live[0]->Node().Position()), 5.f - 1e-3f);
    }
  }
}

TEST(LevelDependentSpawnerTest, FollowsTheFamilyListAndThePlayersLevel) {
  SpawnerWorld w;
  w.record->level = 0;
  auto& s = MakeCandidateSpawner(w);
  w.rt.StepFrames(1);
  EXPECT_EQ(s.maxObjectCount, 0);
  // Gives exactly the experience needed for one level. The checks follow without a frame in
  // between, so the spawner must react inside the event and not at its next update.
  w.record->AddXp(w.record->NeedXpForLevelUp());  // LevelChanged
  ASSERT_EQ(w.record->Level(), 1);
  EXPECT_EQ(s.maxObjectCount, 1);
  EXPECT_EQ(s.botNames, std::vector<std::string>{kConsort});
  w.Run(1.f);
  ASSERT_EQ(s.GetSpawnedObjects().size(), 1u);
  Bot* candidate = s.GetSpawnedObjects()[0].Get();

  // The candidate becomes the mate: the family lets go of it, then adds the record.
  s.RemoveFromSpawner(*candidate);
  auto mate = Consort();
  w.skills->characters.Add(mate);  // Added
  EXPECT_EQ(s.maxObjectCount, 0);
  EXPECT_TRUE(s.botNames.empty());
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
  EXPECT_TRUE(candidate->Owner().ActiveInHierarchy());  // nothing was released
  w.Run(3.f);
  EXPECT_TRUE(s.GetSpawnedObjects().empty());

  // Must be the same record that was added. With the mate gone and the level still 1, the
  // conditions for a candidate hold again.
  w.skills->characters.Remove(mate);  // Removed
  EXPECT_EQ(s.maxObjectCount, 1);
}

TEST(LevelDependentSpawnerTest, LoweringTheCountRecallsNothing) {
  SpawnerWorld w;
  auto& s = MakeCandidateSpawner(w);
  w.Run(1.5f);
  ASSERT_EQ(s.GetSpawnedObjects().size(), 1u);
  w.skills->characters.Add(Consort());
  EXPECT_EQ(s.maxObjectCount, 0);
  // Two intervals pass with one bot listed and a maximum of 0. The maximum limits new spawns and
  // does not pull back bots already out.
  w.Run(2.f);
  ASSERT_EQ(s.GetSpawnedObjects().size(), 1u);
  // Until it strays beyond the recall radius.
  w.model->Node().SetPosition({0.f, 0.f, 200.f});
  // The candidate stands at most 20 from the origin, so moving the player 200 away leaves at least
  // 180 between them, well past the recall radius of 60. One interval is enough to recall it.
  w.Run(1.f);
  EXPECT_TRUE(s.GetSpawnedObjects().empty());
}

TEST(LevelDependentSpawnerTest, PlacesTheMateAndBabiesWithoutRaisingSpawned) {
  SpawnerWorld w;
  w.record->level = 0;  // no candidate gets in the way
  auto& s = MakeCandidateSpawner(w);
  int raised = 0;
  s.Spawned.Subscribe([&](Bot&) { ++raised; });
  w.rt.StepFrames(1);
  const glm::vec3 at{3.f, 0.f, 4.f};
  // Direct placement uses the exact position given, with no ring and no ray, and works although
  // the maximum is 0. The result is listed and gets its back reference.
  engine::SceneObject* mate = s.Spawn(at, kConsort);
  ASSERT_NE(mate, nullptr);
  Bot* mateBot = mate->FindComponent<Bot>();
  EXPECT_EQ(mate->Node().Position(), at);
  EXPECT_EQ(mateBot->spawner.Get(), &s);
  EXPECT_EQ(Live(s), std::vector<Bot*>{mateBot});

  const glm::vec3 babyAt{-2.f, 0.f, 1.f};
  // A baby gets the back reference too but is not put on the list, so neither the count nor the
  // recall includes it.
  engine::SceneObject* baby = s.SpawnBaby(babyAt, kToken);
  ASSERT_NE(baby, nullptr);
  EXPECT_EQ(baby->Node().Position(), babyAt);
  EXPECT_EQ(baby->FindComponent<Bot>()->spawner.Get(), &s);
  EXPECT_EQ(Live(s), std::vector<Bot*>{mateBot});
  EXPECT_EQ(raised, 0);

  // Templates that cannot be placed give nothing.
  EXPECT_EQ(s.Spawn(at, "Unicorn"), nullptr);
  EXPECT_EQ(s.SpawnBaby(at, kPlain), nullptr);
  // The plain object came out of the pool before it proved to have no Bot, so it has to be handed
  // back, not just dropped.
  EXPECT_EQ(w.pool.InUseCount(kPlain), 0);
  EXPECT_EQ(Live(s), std::vector<Bot*>{mateBot});

  // A baby far away is never recalled: it is not the spawner's to recall.
  baby->Node().SetPosition({0.f, 0.f, 500.f});
  // Mate and baby now stand at the same distance, so the one difference between them is the list:
  // the mate is recalled and the baby stays.
  mate->Node().SetPosition({0.f, 0.f, 500.f});
  w.Run(1.5f);
  EXPECT_TRUE(baby->ActiveInHierarchy());
  EXPECT_FALSE(mate->ActiveInHierarchy());
}

TEST(LevelDependentSpawnerTest, StopsListeningWhenDisabled) {
  SpawnerWorld w;
  w.record->level = 0;
  auto& s = MakeCandidateSpawner(w);
  w.rt.StepFrames(1);
  // Measured instead of assumed, since others may listen to the record as well; disabling must
  // remove exactly one listener.
  const std::size_t levelListeners = w.record->LevelChanged.Count();
  s.SetEnabled(false);
  EXPECT_EQ(w.record->LevelChanged.Count(), levelListeners - 1);
  // While the spawner is off, the level rises to 1 and a mate comes and goes. By the end a
  // candidate would be due, so a maximum still at 0 shows that none of these events arrived.
  w.record->AddXp(w.record->NeedXpForLevelUp());
  auto mate = Consort();
  w.skills->characters.Add(mate);
  w.skills->characters.Remove(mate);
  EXPECT_EQ(s.maxObjectCount, 0);
  // Switched on again it listens and catches up.
  s.SetEnabled(true);
  // Enabling works the state out again at once, from the level and family as they are now.
  EXPECT_EQ(s.maxObjectCount, 1);
  // Adding and removing the mate once more shows that the family events arrive again, not just
  // that the state was read on enabling.
  w.skills->characters.Add(mate);
  EXPECT_EQ(s.maxObjectCount, 0);
  w.skills->characters.Remove(mate);
  w.Run(1.5f);
  EXPECT_EQ(s.GetSpawnedObjects().size(), 1u);
}

// --- calls from other components before the spawner's first frame ---------------------------

// Uses the spawners in its own first frame, which runs before theirs.
class EarlyUser : public engine::SceneComponent {
 public:
  engine::Ref<BotController> controller;
  engine::Ref<LevelDependentSpawner> family;
  // Both flags start as true, so the test also fails if the first-frame method below is never run.
  bool controllerStarted = true, familyStarted = true;
  engine::Ref<engine::SceneObject> mate, loose, listedBack;

 protected:
  // Runs before either spawner has started, which the two flags record for the test. The
  // placements and returns must therefore work without anything that a spawner sets up in its own
  // first frame.
  void OnFirstFrame() override {
    controllerStarted = controller->HasStarted();
    familyStarted = family->HasStarted();
    mate = family->Spawn(glm::vec3(2.f, 0.f, 2.f), kConsort);
    auto* o = engine::Pool::Get().Acquire(kToken, {1.f, 0.f, 1.f});
    loose = o;
    // The controller did not spawn this bot and does not list it, yet it must release it.
    controller->ReturnToPool(*o->FindComponent<Bot>());
    // Asks for the token template again just after one was released, so the pool can hand out the
    // same object.
    auto* m = family->Spawn(glm::vec3(-2.f, 0.f, 2.f), kToken);
    listedBack = m;
    family->ReturnToPool(*m->FindComponent<Bot>());
    (void)controller->GetSpawnedObjects();
  }
};

TEST(SpawnerStartTest, OtherComponentsMayUseASpawnerBeforeItsFirstFrame) {
  SpawnerWorld w;
  // Level 0 keeps the routine from adding a candidate, so the mate placed by hand is the only bot
  // the family spawner may list.
  w.record->level = 0;
  BotController* controller = nullptr;
  LevelDependentSpawner* family = nullptr;
  EarlyUser* user = nullptr;
  {
    // Holds back the start of all three components until their references and names are set. The
    // user is created first, so its first frame comes before those of the spawners.
    engine::Runtime::DeferScope scope(w.rt);
    user = &w.rt.CreateObject("User").AddComponent<EarlyUser>();
    controller = &w.rt.CreateObject("Animals").AddComponent<BotController>();
    controller->botNames = {kToken};
    family = &w.rt.CreateObject("Family").AddComponent<LevelDependentSpawner>();
    family->consortName = kConsort;
    user->controller = controller;
    user->family = family;
  }
  w.rt.StepFrames(2);
  EXPECT_FALSE(user->controllerStarted);
  EXPECT_FALSE(user->familyStarted);
  ASSERT_TRUE(user->mate);
  ASSERT_TRUE(user->loose);
  EXPECT_FALSE(user->loose->ActiveInHierarchy());
  EXPECT_FALSE(user->listedBack->ActiveInHierarchy());
  // The mate stays listed through the spawner's own start.
  EXPECT_EQ(Live(*family), std::vector<Bot*>{user->mate->FindComponent<Bot>()});
  EXPECT_TRUE(user->mate->ActiveInHierarchy());
  // The loose token was reused for the second placement and went back again.
  EXPECT_EQ(user->loose.Get(), user->listedBack.Get());
  // A single free token means that one object served both placements and was released once each
  // time; a second object or a double release would change the count.
  EXPECT_EQ(w.pool.FreeCount(kToken), 1);
}

}  // namespace
