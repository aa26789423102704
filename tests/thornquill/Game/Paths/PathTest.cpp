// Paths, pedestrians and traffic in a real world: a Bullet ground slab with a navigation mesh,
// spawn zones with trigger boxes, people on nav agents and cars with bodies and triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "tests/thornquill/Game/Paths/PathWorld.h"

namespace {

using namespace path_test;

// Ground-plane distance: y is dropped, so a difference in height between a body's origin and a
// node does not count. For (0, 5, 0) and (3, 0, 4) it gives 5.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// ---------------------------------------------------------------------------------------
// Spawn zones

TEST(PathZoneTest, CheckEmptyCollectionRefillsOnlyAnEmptyListOrOneWhoseFirstNodeIsGone) {
  // The zone holds three nodes of its own (one a grandchild); two stand-alone nodes are the
  // authored entries of some cases.
  enum class List { Empty, FirstGoneOfTwo, OnlyGone, OnlyPresent, LaterGone };
  // A list counts as refillable when it is empty or when its first entry is gone and more follow.
  // A single entry stays whether or not its object still exists.
  struct Case {
    const char* name;
    List list;
    bool refilled;
  } cases[] = {
      {"empty list", List::Empty, true},
      {"first of two gone", List::FirstGoneOfTwo, true},
      {"a single missing entry stays", List::OnlyGone, false},
      {"a single present entry stays", List::OnlyPresent, false},
      {"a later entry gone", List::LaterGone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathWorld w;
    auto& zone = w.Zone({0.f, 0.f, 0.f}, {10.f, 4.f, 10.f});
    Point& a = w.Node({1.f, 0.f, 0.f}, &zone.Owner());
    // b hangs under a, not under the zone, so the expected order a, b, d is a depth-first walk. A
    // breadth-first one would give a, d, b.
    Point& b = w.Node({2.f, 0.f, 0.f}, &a.Owner());
    Point& d = w.Node({3.f, 0.f, 0.f}, &zone.Owner());
    engine::SceneObject& own1 = w.Node({-5.f, 0.f, 0.f}).Owner();
    engine::SceneObject& own2 = w.Node({-6.f, 0.f, 0.f}).Owner();
    std::vector<engine::Ref<engine::SceneObject>> list;
    switch (c.list) {
      case List::Empty:
        break;
      case List::FirstGoneOfTwo:
        list = {&own1, &own2};
        // Destroyed only after it went into the list, so the list holds an entry whose object is
        // gone rather than an empty slot.
        engine::DestroyImmediate(own1);
        break;
      case List::OnlyGone:
        list = {&own1};
        engine::DestroyImmediate(own1);
        break;
      case List::OnlyPresent:
        list = {&own1};
        break;
      case List::LaterGone:
        list = {&own1, &own2};
        engine::DestroyImmediate(own2);
        break;
    }
    const auto before = list;
    zone.objects = list;
    zone.CheckEmptyCollection();
    if (c.refilled) {
      // Exactly three: the zone's own object is not part of the refill, and neither are the two
      // stand-alone nodes.
      ASSERT_EQ(zone.objects.size(), 3u);
      EXPECT_EQ(zone.objects[0].Get(), &a.Owner());
      EXPECT_EQ(zone.objects[1].Get(), &b.Owner());
      EXPECT_EQ(zone.objects[2].Get(), &d.Owner());
    } else {
      ASSERT_EQ(zone.objects.size(), before.size());
      // Raw() compares the stored entries themselves, so an entry whose object was destroyed must
      // still sit in its old slot.
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(zone.objects[i].Raw(), before[i].Raw());
    }
  }
}

// The zone box is 10 wide around the origin, so it reaches from -5 to 5 in x and z: (1, 1, 1) is
// inside, while the spots at 25 and 30 are outside. Each move is followed by a few frames so that
// physics can report the trigger being entered or left before the flag is read.
TEST(PathZoneTest, OnlyPlayerTaggedCollidersSwitchTheZoneOnAndOff) {
  PathWorld w;
  auto& zone = w.Zone({0.f, 1.f, 0.f}, {10.f, 4.f, 10.f});
  auto& stranger = w.rt.CreateObject("Dog");
  stranger.SetTag("Untagged");
  stranger.Node().SetPosition({30.f, 1.f, 30.f});
  stranger.AddComponent<engine::RigidBody>().SetKinematic(true);
  stranger.AddComponent<engine::SphereCollider>();
  w.rt.StepFrames(3);
  EXPECT_FALSE(zone.activeSpawner);

  stranger.Node().SetPosition({0.f, 1.f, 0.f});
  w.rt.StepFrames(3);
  EXPECT_FALSE(zone.activeSpawner) << "not the player";

  w.PlayerAt({1.f, 1.f, 1.f});
  w.rt.StepFrames(3);
  EXPECT_TRUE(zone.activeSpawner);
  w.PlayerAt({25.f, 1.f, -25.f});
  w.rt.StepFrames(3);
  EXPECT_FALSE(zone.activeSpawner);
  // A "PlayerBody"-tagged collider counts as the player's.
  stranger.SetTag("PlayerBody");
  // The dog already stands inside the zone when its tag changes. Taking it out and back makes a
  // fresh entry under the new tag, and the zone is off at that point, so only this entry can
  // switch it on.
  stranger.Node().SetPosition({30.f, 1.f, 30.f});
  w.rt.StepFrames(3);
  stranger.Node().SetPosition({0.f, 1.f, 0.f});
  w.rt.StepFrames(3);
  EXPECT_TRUE(zone.activeSpawner);
}

// ---------------------------------------------------------------------------------------
// The controller

TEST(PathControllerTest, ListsItselfInTheHubAndTakesThePoolOnCreation) {
  // Joining the hub has two chances, on creation and on the first frame. The first half shows that
  // the second chance adds no duplicate, the second half that it catches a controller which had no
  // hub at creation.
  PathWorld w;
  auto& c = w.Controller({"Walker"}, {});
  ASSERT_EQ(w.hub->pathControllers.size(), 1u);
  EXPECT_EQ(w.hub->pathControllers[0].Get(), &c);
  EXPECT_NE(c.pool, nullptr);
  c.ReturnToPoolAllBots();  // before its first frame: nothing to do, and no crash
  w.rt.StepFrames(2);
  EXPECT_EQ(w.hub->pathControllers.size(), 1u) << "listed once";

  // A controller made while the scene has no hub yet joins it on its first frame.
  auto hub = GameState::instance;
  // Only the static instance is cleared; w.hub still points at the same hub, so its list can be
  // read in between. The instance has to be back before the next frame is stepped, because that is
  // when the late controller joins.
  GameState::instance.Reset();
  auto& late = w.Controller({"Walker"}, {});
  EXPECT_EQ(w.hub->pathControllers.size(), 1u);
  GameState::instance = hub;
  w.rt.StepFrames(2);
  ASSERT_EQ(w.hub->pathControllers.size(), 2u);
  EXPECT_EQ(w.hub->pathControllers[1].Get(), &late);
}

// The zone reaches from -12 to 12 in x and z, so the player at x = 20 is outside. Five seconds
// there cover several spawn intervals of 1 s, yet both the event and the controller's list must
// stay empty.
TEST(PathControllerTest, NothingSpawnsWhileThePlayerIsOutsideEveryZone) {
  PathWorld w;
  auto& zone = w.Zone({0.f, 1.f, 0.f}, {24.f, 4.f, 24.f});
  Point& n1 = w.Node({-8.f, 0.f, 0.f}, &zone.Owner());
  Point& n2 = w.Node({8.f, 0.f, 0.f}, &zone.Owner());
  // A quarter turn makes the two nodes face at right angles to each other. The dot product of
  // their forward vectors is then 0, so the rotation check below cannot pass with the other node's
  // rotation.
  n2.Owner().Node().SetEulerAngles({0.f, 90.f, 0.f});
  auto& c = w.Controller({"Walker"}, {&zone});
  c.maxObjectCount = 1;
  std::vector<MovingObject*> spawned;
  c.Spawned.Subscribe([&](MovingObject& m) { spawned.push_back(&m); });
  w.PlayerAt({20.f, 0.f, 0.f});  // within spawnMaxRadius of the zone's nodes, but outside it
  w.Run(5.f);
  EXPECT_TRUE(spawned.empty());
  EXPECT_TRUE(c.spawnedObjects.empty());

  w.PlayerAt({0.f, 0.f, 0.f});
  // Just over one spawnTime of 1 s, enough for a single spawn turn.
  w.Run(1.1f);
  ASSERT_EQ(spawned.size(), 1u);
  ASSERT_EQ(c.spawnedObjects.size(), 1u);
  MovingObject& m = *spawned[0];
  EXPECT_EQ(c.spawnedObjects[0].Get(), &m);
  EXPECT_EQ(m.controller.Get(), &c);
  // It starts on the zone's node nearest the reference point, with that node's rotation.
  Point* start =
      Flat(m.Node().Position(), n1.Node().Position()) < Flat(m.Node().Position(), n2.Node().Position()) ? &n1 : &n2;
  EXPECT_LT(Flat(m.Node().Position(), start->Node().Position()), 0.3f);
  EXPECT_NEAR(glm::dot(m.Node().Forward(), start->Node().Forward()), 1.f, 0.05f);
  EXPECT_EQ(m.target.Get(), start) << "an isolated node: the walker stays on it";
}

// The parked car is 19 m from the western node but about 35.5 m from the eastern one (30 across
// and 19 along), so with a radius of 20 only the western node is ruled out. Removing the car
// afterwards proves that it was the reason, and not something else about that node.
TEST(PathControllerTest, NeverStartsAWalkerNearAColliderOfTheCarLayers) {
  PathWorld w;
  auto& zone = w.Zone({0.f, 1.f, 0.f}, {50.f, 4.f, 50.f});
  Point& crowded = w.Node({-15.f, 0.f, 0.f}, &zone.Owner());
  Point& free = w.Node({15.f, 0.f, 0.f}, &zone.Owner());
  // A parked car's body beside the western node (19 m away: inside the default 20).
  auto& parked = w.rt.CreateObject("Parked");
  // The controller's carLayerMask holds just the "Car" layer, so the layer is what makes this
  // plain box count as a car; it has no Car component.
  parked.SetLayer(std::string_view("Car"));
  parked.Node().SetPosition({-15.f, 0.7f, 19.f});
  parked.AddComponent<engine::BoxCollider>().SetSize({2.f, 1.4f, 4.f});
  auto& c = w.Controller({"Walker", "Guard"}, {&zone});
  // Isolated nodes: each walker keeps its start node as its target.
  std::vector<engine::Ref<MovingObject>> spawned;
  c.Spawned.Subscribe([&](MovingObject& m) { spawned.emplace_back(&m); });
  auto starts = [&] {
    std::vector<glm::vec3> out;
    // A walker without a target gets a far-off position, so it fails the comparison with the node
    // instead of being dereferenced.
    for (const auto& m : spawned) out.push_back(m->target ? m->target->Node().Position() : glm::vec3(1e9f));
    return out;
  };
  // A fixed seed makes the random choices repeat from run to run.
  engine::Random::Seed(11);
  w.PlayerAt({0.f, 0.f, 0.f});
  // Long enough for about 25 spawn turns at 1 s each, so a western node wrongly allowed would have
  // many chances to show up.
  w.Run(25.5f);
  ASSERT_FALSE(spawned.empty());
  for (const auto& s : starts()) EXPECT_EQ(s, free.Node().Position());
  for (const auto& m : c.spawnedObjects) EXPECT_LT(Flat(m->Node().Position(), free.Node().Position()), 5.f);
  // With the car gone the western node is used as well.
  engine::DestroyImmediate(parked);
  // Forgets the earlier walkers, so the count below covers only those started after the car was
  // gone.
  spawned.clear();
  w.Run(15.f);
  int west = 0;
  // Adds 1 for each start that equals the western node's position; the comparison yields a bool.
  for (const auto& s : starts()) west += s == crowded.Node().Position();
  EXPECT_GT(west, 0);
}

// The controller works once per second here, both when filling and when recalling. 3.1 s allow
// three turns but only two walkers appear, because of maxObjectCount. Afterwards each further
// second takes one walker away: 2, 1, 0.
TEST(PathControllerTest, RecallsWalkersLeftFarBehindOnePerInterval) {
  PathWorld w;
  auto& zone = w.Zone({0.f, 1.f, 0.f}, {24.f, 4.f, 24.f});
  w.Node({8.f, 0.f, 0.f}, &zone.Owner());  // clear of the player
  auto& c = w.Controller({"Walker"}, {&zone});
  c.maxObjectCount = 2;
  // Reduced from the 200 that the world's Controller sets, so that moving the player across the
  // slab is enough to put the walkers out of range.
  c.spawnDestroyRadius = 20.f;
  w.PlayerAt({0.f, 0.f, 0.f});
  w.Run(3.1f);
  ASSERT_EQ(c.spawnedObjects.size(), 2u) << "no more than maxObjectCount";
  // The pointer stays usable after the recall, since a walker handed back to the pool is switched
  // off, not destroyed.
  MovingObject* first = c.spawnedObjects[0].Get();
  // From the node at (8, 0, 0) the distance is 17 along x and 25 along z, about 30.2 m, which is
  // beyond the radius of 20.
  w.PlayerAt({25.f, 0.f, 25.f});  // 30 m away, out of the zone
  w.Run(1.f);
  ASSERT_EQ(c.spawnedObjects.size(), 1u);
  EXPECT_FALSE(first->Owner().ActiveSelf()) << "the first in spawn order goes first";
  w.Run(1.f);
  EXPECT_TRUE(c.spawnedObjects.empty());
  EXPECT_EQ(engine::Pool::Get().FreeCount("Walker"), 2);
}

// ---------------------------------------------------------------------------------------
// People

TEST(HumanTest, AHitPersonKeepsFullHealthAndItsFirstEnemy) {
  PathWorld w;
  Point& n = w.Node({0.f, 0.f, 0.f});
  Human& h = w.Person("Walker", n, Human::MoveDirection::Forward);
  Human& other = w.Person("Guard", w.Node({5.f, 0.f, 5.f}), Human::MoveDirection::Forward);
  w.rt.StepFrames(2);
  EXPECT_FALSE(h.IsDead());
  h.GetHit(w.player, 7.f);
  h.GetHit(&other, 50.f);
  EXPECT_FLOAT_EQ(h.currHealth, 10.f);
  EXPECT_FALSE(h.IsDead());
  // The enemy is held as an IDamageable, so the player pointer is converted to that type first and
  // the same interface address is compared.
  EXPECT_EQ(h.enemy.Get(), static_cast<IDamageable*>(w.player));
  // Either clip may be played for a hit, so only the sum of both is certain.
  EXPECT_EQ(w.Plays("ouch1") + w.Plays("ouch2"), 2) << "each hit cries out";
  for (const auto& p : engine::audio::AudioSystem::Get().Plays()) {
    EXPECT_GE(p.volume, 0.8f);
    EXPECT_LE(p.volume, 1.2f);
    EXPECT_GE(p.pitch, 0.8f);
    EXPECT_LE(p.pitch, 1.2f);
  }
}

// Covers a whole flight: walking at 3, fleeing at 9 along the same path, and walking again once
// the enemy is out of range. The pursue range of 10 m also decides when the coward forgets.
TEST(HumanTest, CowardFleesAtTripleSpeedWhileTheEnemyIsNearThenForgetsIt) {
  PathWorld w;
  auto path = w.Chain({{0.f, 0.f, -24.f}, {0.f, 0.f, -12.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 12.f}, {0.f, 0.f, 24.f}});
  Human& h = w.Person("Walker", *path[1], Human::MoveDirection::Forward);
  w.Run(1.f);
  EXPECT_EQ(h.currentState, Human::State::Move);
  EXPECT_FLOAT_EQ(h.agent->Speed(), 3.f);
  // Three metres to the side is well inside the 10 m range but off the path. To get 10 m away the
  // walker has to cover about 9.5 m along the path, since 3² + 9.5² is about 100, which takes a
  // little over a second at 9 m/s.
  w.PlayerAt(h.Node().Position() + glm::vec3(3.f, 0.f, 0.f));
  h.GetHit(w.player, 1.f);
  w.rt.StepFrames(2);
  EXPECT_EQ(h.currentState, Human::State::Move) << "runs on along its path";
  EXPECT_FLOAT_EQ(h.agent->Speed(), 9.f);
  EXPECT_TRUE(w.hits.empty()) << "a coward never hits back";
  // Outrunning the player (who stands still) ends the flight and the memory of it.
  ASSERT_TRUE(w.rt.StepUntil([&] { return !h.enemy; }, 300));
  // The half metre of slack allows for the walker and the check not being in step at the very
  // moment the range is crossed.
  EXPECT_GT(Flat(h.Node().Position(), w.model->Node().Position()), 10.f - 0.5f);
  w.rt.StepFrames(2);
  EXPECT_FLOAT_EQ(h.agent->Speed(), 3.f);
  // It starts at z = -12, walks for a second and flees about 9.5 m, which ends close to path[2] at
  // z = 0. Depending on whether that node already counts as reached, the target is path[2] or
  // path[3].
  EXPECT_TRUE(h.target.Get() == path[2] || h.target.Get() == path[3]) << "still on its way forward";
}

// Follows one brave person through two lives. The chase is timed from t0, the moment of the first
// hit, so later waits are worked out from the clock and do not depend on how long the approach
// took. The pooled object is then reused to check that the message flag and the give-up clock
// start anew.
TEST(HumanTest, BraveChasesHitsAtMostEveryTwoSecondsAndGivesUpAfterTenSeconds) {
  PathWorld w;
  Point& home = w.Node({0.f, 0.f, 0.f});
  Human& h = w.Person("Guard", home, Human::MoveDirection::Forward);
  w.PlayerAt({6.f, 0.f, 0.f});
  w.Run(1.f);  // the hit clock is half way
  EXPECT_EQ(h.currentState, Human::State::Idle) << "an isolated node: nowhere to walk";
  const float t0 = engine::Time::GameTime();
  h.GetHit(w.player, 1.f);
  w.rt.StepFrames(3);
  EXPECT_EQ(h.currentState, Human::State::Pursue);
  EXPECT_FLOAT_EQ(h.agent->Speed(), 6.f);
  EXPECT_TRUE(h.pursueRoutineStarted);
  EXPECT_LT(Flat(h.agent->Destination(), w.model->Node().Position()), 0.5f);

  ASSERT_TRUE(w.rt.StepUntil([&] { return !w.hits.empty(); }, 200));
  EXPECT_EQ(w.messageText->GetText(), kRunAwayText);
  // Cleared by hand so that a second message in the same life would be visible; the check further
  // down expects the line to be still empty.
  w.messageText->SetText("");
  EXPECT_EQ(w.PopupTexts(), std::vector<std::string>{"2.5"});
  // Runs up to 9.7 s after the first hit, whatever part of that time the loop above already used.
  w.Run(9.7f - (engine::Time::GameTime() - t0));
  EXPECT_TRUE(h.enemy) << "still chasing at 9.7 s";
  ASSERT_GE(w.hits.size(), 4u);
  // Spacing is measured between neighbouring hits by game time. The 0.02 of slack is there because
  // time moves in steps and not continuously.
  for (std::size_t i = 1; i < w.hits.size(); ++i) EXPECT_GE(w.hits[i].first - w.hits[i - 1].first, 2.f - 0.02f) << i;
  // Each entry in hits must stand for exactly one blow of 2.5; four blows, for example, leave 990.
  EXPECT_FLOAT_EQ(w.player->health, 1000.f - 2.5f * static_cast<float>(w.hits.size()));
  EXPECT_EQ(w.messageText->GetText(), "") << "the run-away message comes once per life";

  // Takes the chase to 10.2 s, just past the limit of 10.
  w.Run(0.5f);
  EXPECT_FALSE(h.enemy) << "gave up after 10 s";
  EXPECT_FALSE(h.pursueRoutineStarted);
  EXPECT_LT(Flat(h.agent->Destination(), home.Node().Position()), 0.3f);
  const float away = Flat(h.Node().Position(), home.Node().Position());
  // Makes the later check meaningful: only someone who was more than 2.5 m away has walked back
  // when found within 2.2 m.
  EXPECT_GT(away, 2.5f);
  w.Run(3.f);
  EXPECT_LT(Flat(h.Node().Position(), home.Node().Position()), 2.2f) << "walked back to its node";
  const std::size_t hitsThen = w.hits.size();
  // Longer than the 2 s between hits, so an enemy still remembered would have been struck again,
  // were it in reach.
  w.Run(3.f);
  EXPECT_EQ(w.hits.size(), hitsThen) << "the enemy is forgotten";

  // A new life: a fresh message and a fresh give-up clock.
  engine::Pool::Get().Release(h.Owner());
  // Walker and object must be the same one as before, otherwise the flags below would be those of
  // a fresh person and prove nothing about the reset.
  ASSERT_EQ(engine::Pool::Get().Acquire("Guard", {0.f, 0.f, 0.f}), &h.Owner());
  // The new life is set up by hand as Place does it: the agent is put on the spot and the home
  // node is given as target.
  h.agent->Warp({0.f, 0.f, 0.f});
  h.target = &home;
  EXPECT_FALSE(h.runAwayMessageShown);
  EXPECT_FALSE(h.pursueRoutineStarted);
  w.PlayerAt({1.f, 0.f, 0.f});
  h.GetHit(w.player, 1.f);
  ASSERT_TRUE(w.rt.StepUntil([&] { return w.hits.size() > hitsThen; }, 200));
  EXPECT_EQ(w.messageText->GetText(), kRunAwayText);
}

// Both cases start at path[1], so Forward has two nodes ahead and Opposite just one. The longer
// way is 8 m plus 10 m, about 6 s at speed 3, so 12 s leave ample time to arrive and stand still.
TEST(HumanTest, WalksNodeToNodeInEitherDirectionAndStandsAtTheEnd) {
  struct Case {
    Human::MoveDirection dir;
    std::vector<int> visits;  // targets taken after the start node, in order
  } cases[] = {{Human::MoveDirection::Forward, {2, 3}}, {Human::MoveDirection::Opposite, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dir));
    PathWorld w;
    auto path = w.Chain({{-12.f, 0.f, 10.f}, {-4.f, 0.f, 10.f}, {4.f, 0.f, 10.f}, {12.f, 0.f, 16.f}});
    Human& h = w.Person("Walker", *path[1], c.dir);
    std::vector<int> visits;
    for (int i = 0; i < 60 * 12; ++i) {
      w.rt.StepFrames(1);
      for (int k = 0; k < 4; ++k)
        if (h.target.Get() == path[static_cast<std::size_t>(k)] && (visits.empty() || visits.back() != k) && k != 1)
          visits.push_back(k);
    }
    EXPECT_EQ(visits, c.visits);
    Point* end = path[static_cast<std::size_t>(c.visits.back())];
    EXPECT_EQ(h.currentState, Human::State::Idle);
    EXPECT_LT(Flat(h.Node().Position(), end->Node().Position()), 2.1f);
  }
}

// Covers a target that was never there and one that disappears under a walker in motion. Both must
// end in Idle without drifting.
TEST(HumanTest, StandsWhenItsPathNodeIsMissing) {
  enum class Loss { NeverSet, DestroyedOnTheWay };
  for (Loss loss : {Loss::NeverSet, Loss::DestroyedOnTheWay}) {
    SCOPED_TRACE(static_cast<int>(loss));
    PathWorld w;
    auto path = w.Chain({{-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}});
    Human& h = w.Person("Walker", *path[0], Human::MoveDirection::Forward);
    // Person sets the start node as target, so it is taken away again before the first frame runs.
    if (loss == Loss::NeverSet) h.target.Reset();
    w.Run(1.f);
    if (loss == Loss::DestroyedOnTheWay) {
      // The second node is 20 m away and a walker covers about 3 m in the first second, so it is
      // certainly still on its way when the node is destroyed.
      ASSERT_EQ(h.target.Get(), path[1]);
      engine::DestroyImmediate(path[1]->Owner());
    }
    w.Run(1.f);  // it brakes
    const glm::vec3 stood = h.Node().Position();
    w.Run(2.f);
    EXPECT_EQ(h.currentState, Human::State::Idle);
    EXPECT_LT(Flat(h.Node().Position(), stood), 0.05f);
    // Hit, it still has nowhere to run, and nothing breaks.
    h.GetHit(w.player, 1.f);
    w.Run(1.f);
    EXPECT_EQ(h.currentState, Human::State::Idle);
  }
}

TEST(HumanTest, APersonPlacedByHandShowsItsHitsThroughTheScenesPopups) {
  PathWorld w;
  Human& h = w.Person("Guard", w.Node({0.f, 0.f, 0.f}), Human::MoveDirection::Forward);
  ASSERT_FALSE(h.controller);
  w.PlayerAt({1.f, 0.f, 0.f});
  // Lets the 2 s hit clock run full before the enemy is known, so the blow can follow within the
  // 60 frames allowed below.
  w.Run(2.1f);
  h.GetHit(w.player, 1.f);
  ASSERT_TRUE(w.rt.StepUntil([&] { return !w.hits.empty(); }, 60));
  EXPECT_EQ(w.PopupTexts(), std::vector<std::string>{"2.5"});
  EXPECT_NEAR(w.popups->popups[0]->Node().Position().y, w.model->Node().Position().y + 1.f, 0.1f) << "above the enemy";
}

// ---------------------------------------------------------------------------------------
// Cars

TEST(CarTest, FollowsNextPointAndTurnsSmoothly) {
  PathWorld w;
  auto road = w.Chain({{0.f, 0.f, 0.f}, {0.f, 0.f, 20.f}, {18.f, 0.f, 20.f}});
  road[2]->previousPoint.Reset();
  // Starts on the first node facing east, a quarter turn from the road.
  Car& car = w.Place<Car>("Car", road[0]->Node().Position(), road[1], nullptr,
                          glm::quat(glm::vec3(0.f, glm::radians(90.f), 0.f)));
  std::vector<Point*> targets{road[1]};
  glm::vec3 forward = car.Node().Forward();
  float sharpest = 0.f;
  for (int i = 0; i < 60 * 12; ++i) {
    w.rt.StepFrames(1);
    const glm::vec3 f = car.Node().Forward();
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
    // so it is clamped first.
    sharpest = std::max(sharpest, glm::degrees(std::acos(std::clamp(glm::dot(f, forward), -1.f, 1.f))));
    forward = f;
    if (car.target.Get() != targets.back()) targets.push_back(car.target.Get());
  }
  EXPECT_EQ(targets, (std::vector<Point*>{road[1], road[2]}));
  // One physics step turns by at most step x damping of the way left (at most a half turn).
  EXPECT_LE(sharpest, 180.f * 0.02f * 2.f + 0.2f);
  // Guards against a pass by a car that does not turn at all.
  EXPECT_GT(sharpest, 1.f);
  EXPECT_LT(glm::distance(car.Node().Position(), road[2]->Node().Position()), 1.6f) << "waits at the end of the road";
  const glm::vec3 end = car.Node().Position();
  w.Run(1.f);
  EXPECT_LT(glm::distance(car.Node().Position(), end), 0.05f);
}

TEST(CarTest, StandsWhenItsNodeIsMissing) {
  enum class Loss { NeverSet, DestroyedOnTheWay };
  for (Loss loss : {Loss::NeverSet, Loss::DestroyedOnTheWay}) {
    SCOPED_TRACE(static_cast<int>(loss));
    PathWorld w;
    auto road = w.Chain({{0.f, 0.f, -20.f}, {0.f, 0.f, 20.f}});
    Car& car = w.Place<Car>("Car", road[0]->Node().Position(), loss == Loss::NeverSet ? nullptr : road[1]);
    w.Run(1.f);
    if (loss == Loss::DestroyedOnTheWay) {
      // More than 3 m covered in the first second, so the stop checked below is a real one and not
      // a car that never started.
      EXPECT_GT(car.Node().Position().z, -17.f) << "it was driving";
      engine::DestroyImmediate(road[1]->Owner());
    }
    // Two frames are all the car gets to notice the loss; from here on it may not move more than 5
    // cm.
    w.rt.StepFrames(2);
    const glm::vec3 stood = car.Node().Position();
    w.Run(2.f);
    EXPECT_LT(glm::distance(car.Node().Position(), stood), 0.05f);
    EXPECT_TRUE(car.Owner().ActiveSelf());
  }
}

TEST(CarTest, TouchingThePlayerTwiceWithinTwoSecondsHurtsItOnce) {
  PathWorld w;
  // No names and no zones, so it has nothing to spawn; it serves only as the car's controller.
  auto& c = w.Controller({}, {});
  Car& car = w.Place<Car>("Car", {0.f, 0.f, 0.f}, nullptr, &c);  // parked
  w.rt.StepFrames(3);
  // The player's sphere has a radius of 0.5, so at x = 1.6 it reaches in to 1.1. That is inside
  // the bumper trigger, which ends at 1.2, but clear of the solid body, which ends at 1.0.
  const glm::vec3 beside{1.6f, 0.7f, 0.f}, away{10.f, 0.7f, 0.f};
  // Goes away first, so that each call makes a new trigger entry even when the player already
  // stands beside the car.
  auto touch = [&] {
    w.PlayerAt(away);
    w.rt.StepFrames(3);
    w.PlayerAt(beside);
    w.rt.StepFrames(3);
  };
  touch();
  ASSERT_EQ(w.hits.size(), 1u);
  EXPECT_FLOAT_EQ(w.player->health, 1000.f - 3.f);
  EXPECT_EQ(w.PopupTexts(), std::vector<std::string>{"3"});
  EXPECT_FALSE(car.canAttack);
  w.Run(1.f);
  touch();
  EXPECT_EQ(w.hits.size(), 1u) << "within 2 s of the last hit";
  // Together with the second before and the frames of the touches, this brings the time since the
  // first hit past 2 s.
  w.Run(1.f);
  touch();
  EXPECT_EQ(w.hits.size(), 2u);
  EXPECT_FLOAT_EQ(w.player->health, 1000.f - 6.f);
  EXPECT_FLOAT_EQ(car.speed, car.fullSpeed) << "the player is no car";
}

// The wait is measured from the latest touch, not from the first. The first touch at t0 would end
// at t0 + 3, but the second, about 1.5 s later, moves the end to roughly t0 + 4.6.
TEST(CarTest, TwoCarsTouchingBothWaitThreeSecondsAndANewTouchRestartsTheWait) {
  PathWorld w;
  auto road = w.Chain({{0.f, 0.f, -12.f}, {0.f, 0.f, 40.f}});
  Car& parked = w.Place<Car>("Car", {0.f, 0.f, 0.f}, nullptr);
  Car& coming = w.Place<Car>("Car", road[0]->Node().Position(), road[1]);
  // Speed 0 is the sign that the cars have touched. The gap closes after about 7.5 m, some 1.5 s
  // at speed 5, well before the 240 frames are used up.
  ASSERT_TRUE(w.rt.StepUntil([&] { return coming.speed == 0.f; }, 240));
  const float t0 = engine::Time::GameTime();
  EXPECT_EQ(parked.speed, 0.f);
  const glm::vec3 held = coming.Node().Position();

  w.Run(1.5f);
  EXPECT_LT(glm::distance(coming.Node().Position(), held), 0.05f);
  // The parked car is lifted away and put back: a new touch.
  parked.Node().SetPosition({20.f, 0.f, 0.f});
  w.rt.StepFrames(3);
  parked.Node().SetPosition({0.f, 0.f, 0.f});
  w.rt.StepFrames(3);
  const float t1 = engine::Time::GameTime();
  // Stops at t0 + 3.3, when the first wait would be over but the second is not.
  w.Run(t0 + 3.3f - engine::Time::GameTime());
  EXPECT_EQ(coming.speed, 0.f) << "the wait started over";
  EXPECT_EQ(parked.speed, 0.f);
  EXPECT_LT(glm::distance(coming.Node().Position(), held), 0.05f);
  // Three seconds after the new touch both drive again (and the one behind soon touches
  // the other's body: another wait).
  ASSERT_TRUE(w.rt.StepUntil([&] { return coming.speed != 0.f; }, 240));
  // t1 is read a few frames after the touch itself, so the measured wait comes out slightly under
  // 3 s; the tolerance of 0.1 covers that.
  EXPECT_NEAR(engine::Time::GameTime() - t1, 3.f, 0.1f);
  EXPECT_FLOAT_EQ(coming.speed, 5.f);
  EXPECT_FLOAT_EQ(parked.speed, 5.f);
}

// The car has a health of 1. Hits of 1 and 7.5 wreck it at once, while 0.5 leaves half, and a
// second 0.5 uses up the rest. After that all three cases share the same path: one score, one
// smoke, a throw, and the return to the pool.
TEST(CarTest, AnyHitOfOneOrMoreWrecksTheCarScoresOnceAndHandsItBackAfterFiveSeconds) {
  struct Case {
    float first;
    bool wrecked;
  } cases[] = {{1.f, true}, {7.5f, true}, {0.5f, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.first);
    PathWorld w;
    int scores = 0;
    // Adds up the points of each event, so a second award would show as 20.
    w.hub->ScoresChanged.Subscribe([&](int p) { scores += p; });
    auto& c = w.Controller({}, {});
    Car& car = w.Place<Car>("Car", {0.f, 0.f, 0.f}, nullptr, &c);
    w.PlayerAt({-5.f, 0.f, 0.f});
    w.rt.StepFrames(3);
    EXPECT_TRUE(car.IsDead()) << "an intact car reads as dead, so dead-skipping attackers leave it alone";

    car.GetHit(w.player, k.first);
    EXPECT_EQ(w.Plays("carHit"), 1);
    EXPECT_EQ(car.destroyed, k.wrecked);
    // IsDead is the reverse of destroyed here: true for an intact car, false for a wreck.
    EXPECT_EQ(car.IsDead(), !k.wrecked);
    EXPECT_EQ(scores, k.wrecked ? 10 : 0);
    if (!k.wrecked) {
      car.GetHit(w.player, 0.5f);  // the rest of its health
      EXPECT_TRUE(car.destroyed);
      EXPECT_EQ(w.Plays("carHit"), 2);
    }
    const int sounds = w.Plays("carHit");
    EXPECT_EQ(scores, 10);
    car.GetHit(w.player, 5.f);
    EXPECT_EQ(scores, 10) << "a wreck scores once";
    EXPECT_EQ(w.Plays("carHit"), sounds) << "and stays silent";
    EXPECT_EQ(engine::Pool::Get().InUseCount("Smoke"), 1);

    w.rt.StepFrames(3);
    const glm::vec3 v = car.rb->Velocity();
    // The player stands at x = -5, so away from it means towards +x.
    EXPECT_GT(v.x, 1.f) << "thrown away from the player";
    EXPECT_GT(v.y, 0.f);
    // With the three frames before it this stays just under 5 s; the 0.3 s further down goes past
    // that mark.
    w.Run(4.8f);
    EXPECT_TRUE(car.Owner().ActiveSelf());
    EXPECT_EQ(c.spawnedObjects.size(), 1u);
    w.Run(0.3f);
    EXPECT_FALSE(car.Owner().ActiveSelf());
    EXPECT_TRUE(c.spawnedObjects.empty());
    EXPECT_EQ(engine::Pool::Get().FreeCount("Car"), 1);
    EXPECT_EQ(engine::Pool::Get().FreeCount("Smoke"), 1);

    // Out again: whole, and hurts the player once more.
    ASSERT_EQ(engine::Pool::Get().Acquire("Car", {10.f, 0.f, 10.f}), &car.Owner());
    EXPECT_FALSE(car.destroyed);
    EXPECT_FLOAT_EQ(car.health, 1.f);
  }
}

TEST(CarTest, ACarHandedBackWhileWaitingForAnotherComesBackAtFullSpeed) {
  PathWorld w;
  auto& c = w.Controller({}, {});
  auto road = w.Chain({{0.f, 0.f, -12.f}, {0.f, 0.f, 40.f}});
  // Placed without a controller, so the recall below takes back only the other car and this one
  // stays in the scene.
  w.Place<Car>("Car", {0.f, 0.f, 0.f}, nullptr);
  Car& coming = w.Place<Car>("Car", road[0]->Node().Position(), road[1], &c);
  ASSERT_TRUE(w.rt.StepUntil([&] { return coming.speed == 0.f; }, 240));
  // Happens while the 3 s wait is still running, which is what could leave a stopped car or a live
  // timer behind in the pool.
  c.ReturnToPoolAllBots();  // a minigame starts
  w.rt.StepFrames(1);

  // A road at x = -20, far from the car still parked at the origin, so no new touch can stop the
  // returned one.
  auto far = w.Chain({{-20.f, 0.f, -25.f}, {-20.f, 0.f, 25.f}});
  ASSERT_EQ(engine::Pool::Get().Acquire("Car", far[0]->Node().Position()), &coming.Owner());
  coming.target = far[1];
  EXPECT_FLOAT_EQ(coming.speed, coming.fullSpeed);
  EXPECT_FALSE(coming.stopTimer);
  w.Run(2.f);
  EXPECT_GT(coming.Node().Position().z, -25.f + 8.f) << "drives at once";
  // Makes 4 s in the new life, longer than the old 3 s wait, so a leftover timer would have fired
  // by now.
  w.Run(2.f);
  EXPECT_FLOAT_EQ(coming.speed, 5.f) << "no old wait comes back to end";
}

TEST(CarTest, AWreckPlacedByHandLeavesByItselfAfterFiveSeconds) {
  PathWorld w;
  Car& car = w.Place<Car>("Car", {0.f, 0.f, 0.f}, nullptr);
  w.rt.StepFrames(3);
  // With no attacker there is no direction to be thrown in, so the sideways speed checked below
  // stays near zero while the car goes up.
  car.GetHit(nullptr, 1.f);  // nobody to be thrown away from: straight up
  w.rt.StepFrames(3);
  EXPECT_GT(car.rb->Velocity().y, 1.f);
  EXPECT_LT(std::abs(car.rb->Velocity().x), 0.1f);
  w.Run(4.8f);
  EXPECT_TRUE(car.Owner().ActiveSelf());
  // No controller holds this car, so it has to return itself and its smoke to the pool; both are
  // checked.
  w.Run(0.3f);
  EXPECT_FALSE(car.Owner().ActiveSelf());
  EXPECT_EQ(engine::Pool::Get().FreeCount("Smoke"), 1);
}

}  // namespace
