// Races and follow runs in the town as the game builds it: the real player's animal, the real
// navigation surface (Detour) under the contestants and the leaders, their animals on the
// locomotion controller steered by its AI.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/thornquill/Game/World/EmptyTown.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/Races/Follow.h"
#include "thornquill/Game/Races/Race.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

using namespace Thornquill::Data::Levels;

// A short race on the pavement east of the start, a walk west along the middle street.
const char* kCourses = R"({"templates": [
  {"id": "shortRace", "pieces": [{"type": "RaceQuest", "name": "Race", "position": [28, 0, -84.3], "yaw": 90,
    "points": [[36, 0, -84.6], [44, 0, -84.6]],
    "contestants": [{"name": "Runner", "speed": 5, "scale08": 0.6, "scale09": 0.7, "scale10": 0.75}],
    "contestantPos": [[28, 0, -85.6]],
    "obstacles": [{"position": [31, 0, -80.5], "damage": 2}]}]},
  {"id": "walk", "pieces": [{"type": "FollowQuest", "name": "Follow", "position": [-4, 0, 4.6], "yaw": 270,
    "points": [[-30, 0, 4.6], [-55, 0, 4.6]],
    "contestants": [{"name": "Guide", "speed": 3}], "contestantPos": [[-8, 0, 4.6]]}]}
]})";

struct RaceTown : town_test::EmptyTown {
  MissionTemplates courses = MissionTemplates::FromText(kCourses, "courses.json");
  int wins = 0, loses = 0;
  engine::EventToken winToken, loseToken;
  // The mission's level, counting on the hub: the runs win through it.
  Thornquill::Data::Levels::LevelRace level;
  RaceTown() {
    winToken = Hub().Win.Subscribe([this] { ++wins; });
    loseToken = Hub().Lose.Subscribe([this] { ++loses; });
    level.Listen(Hub());
  }
  ~RaceTown() {
    level.Unlisten();
    Hub().Win.Unsubscribe(winToken);
    Hub().Lose.Unsubscribe(loseToken);
  }
  Thornquill::Game::GameState& Hub() { return *Thornquill::Game::GameState::instance.Get(); }
  engine::SceneObject& Build(const std::string& id) {
    engine::SceneObject* root = courses.Build(id, *rt.Scenes().Active());
    EXPECT_NE(root, nullptr) << id;
    rt.StepFrames(2);
    return *root;
  }
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s * 60.f)); }
  engine::AnimalInput* Input() { return Animal().FindComponent<engine::AnimalInput>(); }
  void WalkOnto(const glm::vec3& at) {
    Put(at + glm::vec3(0.f, 0.1f, 0.f));
    rt.StepFrames(3);
  }
  float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

TEST(RaceInTown, AContestantFinishingWhileThePlayerIsOneCheckpointBehindLoses) {
  RaceTown town;
  engine::SceneObject& root = town.Build("shortRace");
  auto* race = root.FindComponentInChildren<RaceQuest>();
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->points.size(), 2u);
  ASSERT_EQ(race->contestants.size(), 1u);
  RaceContestant& runner = *race->contestants[0].Get();
  const glm::vec3 startedAt = runner.Node().Position();
  // The player stands on the line, its input off, and only the first checkpoint is there.
  EXPECT_LT(town.Flat(town.Animal().Node().Position(), {28.f, 0.f, -84.3f}), 0.3f);
  ASSERT_NE(town.Input(), nullptr);
  EXPECT_FALSE(town.Input()->Enabled());
  EXPECT_TRUE(race->points[0]->IsActive());
  EXPECT_FALSE(race->points[1]->IsActive());
  // Touching the second checkpoint before the first does nothing: it is not in the scene.
  town.WalkOnto(race->points[1]->Node().Position());
  EXPECT_EQ(race->currentPlayerPointIndex, 0);
  town.Put({28.f, 0.1f, -84.3f});
  town.Seconds(2.5f);
  EXPECT_LT(town.Flat(runner.Node().Position(), startedAt), 0.3f) << "held through the countdown";
  EXPECT_FALSE(runner.started);
  town.Seconds(1.f);
  EXPECT_TRUE(town.Input()->Enabled()) << "the player's input comes back at 3 s";
  EXPECT_TRUE(runner.started);
  EXPECT_TRUE(runner.AgentOn()) << "its agent is on the town's navigation surface";

  town.WalkOnto(race->points[0]->Node().Position());
  EXPECT_EQ(race->currentPlayerPointIndex, 1);
  EXPECT_TRUE(race->points[1]->IsActive());
  // The player waits; the contestant runs both checkpoints on its agent and finishes.
  town.Put({30.f, 0.1f, -82.f});
  ASSERT_TRUE(town.rt.StepUntil([&] { return runner.finished; }, 60 * 20))
      << "it got to checkpoint " << runner.currentPointIndex << " of 2, at x " << runner.Node().Position().x;
  town.rt.StepFrames(2);
  EXPECT_EQ(town.loses, 1);
  EXPECT_EQ(town.wins, 0);
  EXPECT_GT(runner.Node().Position().x, 41.f) << "it ran there";
  // The player coming in afterwards wins nothing.
  town.WalkOnto(race->points[1]->Node().Position());
  EXPECT_EQ(town.wins, 0);
  EXPECT_EQ(town.loses, 1);
  engine::Destroy(root);
  town.rt.StepFrames(2);
}

TEST(RaceInTown, ThePlayersScaleChoosesTheContestantsSize) {
  RaceTown town;
  struct Case {
    float player;
    float contestant;
  } cases[] = {{0.75f, 0.6f}, {0.85f, 0.7f}, {0.81f, 0.7f}, {0.95f, 0.75f}, {1.01f, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    town.Animal().Node().SetLocalScale(glm::vec3(c.player));
    engine::SceneObject& root = town.Build("shortRace");
    auto* race = root.FindComponentInChildren<RaceQuest>();
    ASSERT_NE(race, nullptr);
    EXPECT_FLOAT_EQ(race->contestants[0]->Node().LocalScale().x, c.contestant);
    engine::Destroy(root);
    town.rt.StepFrames(2);
  }
  town.Animal().Node().SetLocalScale(glm::vec3(1.f));
}

TEST(RaceInTown, AnObstacleHurtsAgainOnlyAfterItsRest) {
  RaceTown town;
  engine::SceneObject& root = town.Build("shortRace");
  auto* obstacle = root.FindComponentInChildren<RaceObstacle>();
  ASSERT_NE(obstacle, nullptr);
  auto* stats = town.Hub().player.Get();
  ASSERT_NE(stats, nullptr);
  const glm::vec3 at = obstacle->Node().Position();
  const float full = stats->Health();
  town.WalkOnto(at);
  EXPECT_FLOAT_EQ(stats->Health(), full - 2.f);
  town.Put(at + glm::vec3(0.f, 0.1f, 4.f));
  town.Seconds(1.f);
  town.WalkOnto(at);
  EXPECT_FLOAT_EQ(stats->Health(), full - 2.f) << "a second contact within 4 s does nothing";
  town.Put(at + glm::vec3(0.f, 0.1f, 4.f));
  town.Seconds(3.5f);
  town.WalkOnto(at);
  EXPECT_FLOAT_EQ(stats->Health(), full - 4.f);
  engine::Destroy(root);
  town.rt.StepFrames(2);
}

TEST(FollowInTown, TheLeaderStandsWhileThePlayerIsThirtyMetresBehindAndWalksAtTwentyFive) {
  RaceTown town;
  engine::SceneObject& root = town.Build("walk");
  auto* follow = root.FindComponentInChildren<FollowQuest>();
  ASSERT_NE(follow, nullptr);
  FollowContestant& leader = *follow->contestants[0].Get();
  EXPECT_FLOAT_EQ(leader.distanceWaitPlayer, 25.f);
  town.Seconds(3.5f);
  ASSERT_TRUE(leader.started);
  EXPECT_FLOAT_EQ(leader.speedCached, 3.f);
  // The player keeps 30 m back, east of the leader walking west.
  auto behind = [&](float metres) {
    const glm::vec3 l = leader.Node().Position();
    town.Put({l.x + metres, l.y + 0.05f, l.z});
  };
  behind(30.f);
  town.Seconds(0.5f);
  const glm::vec3 stood = leader.Node().Position();
  town.Seconds(1.5f);
  EXPECT_TRUE(leader.Waiting());
  EXPECT_FLOAT_EQ(leader.agent->Speed(), 0.f);
  EXPECT_LT(town.Flat(leader.Node().Position(), stood), 0.3f) << "it stands";
  // Within 25 m (the animal settles a little where it is put) it walks on, until it is more
  // than 25 m ahead again.
  behind(22.f);
  town.rt.StepFrames(3);
  EXPECT_LE(glm::distance(town.Animal().Node().Position(), leader.Node().Position()), 25.f);
  town.Seconds(0.4f);
  EXPECT_FALSE(leader.Waiting());
  EXPECT_FLOAT_EQ(leader.agent->Speed(), 3.f) << "at its authored speed";
  EXPECT_GT(town.Flat(leader.Node().Position(), stood), 0.3f) << "it walks on";
  town.Seconds(2.f);
  EXPECT_TRUE(leader.Waiting()) << "25 m ahead again";
  EXPECT_NEAR(glm::distance(town.Animal().Node().Position(), leader.Node().Position()), 25.f, 0.5f);
  engine::Destroy(root);
  town.rt.StepFrames(2);
}

// The leader at the end of its route waits for the player: 10 m away nothing happens; within
// 4 m the run is won, once.
TEST(FollowInTown, TheRunIsWonOnceWhenThePlayerComesWithinFourMetresOfTheArrivedLeader) {
  RaceTown town;
  engine::SceneObject& root = town.Build("walk");
  auto* follow = root.FindComponentInChildren<FollowQuest>();
  ASSERT_NE(follow, nullptr);
  FollowContestant& leader = *follow->contestants[0].Get();
  town.Seconds(3.5f);
  // Keep 8 m behind it (east) while it walks west along its route.
  for (int i = 0; i < 120 && !leader.finished; ++i) {
    const glm::vec3 l = leader.Node().Position();
    town.Put({l.x + 8.f, l.y + 0.05f, l.z});
    town.Seconds(0.5f);
  }
  ASSERT_TRUE(leader.finished) << "it got to waypoint " << leader.currentPointIndex;
  EXPECT_TRUE(follow->npcArrivedToFinish);
  EXPECT_LT(town.Flat(leader.Node().Position(), {-55.f, 0.f, 4.6f}), 2.5f);
  const glm::vec3 l = leader.Node().Position();
  town.Put({l.x + 10.f, l.y + 0.05f, l.z});
  town.Seconds(1.f);
  EXPECT_EQ(town.wins, 0) << "10 m away";
  town.Put({l.x + 2.f, l.y + 0.05f, l.z});
  town.Seconds(1.f);
  EXPECT_EQ(town.wins, 1);
  town.Seconds(1.f);
  EXPECT_EQ(town.wins, 1) << "once";
  EXPECT_EQ(town.loses, 0);
  engine::Destroy(root);
  town.rt.StepFrames(2);
}

// The player's animal exchanged during the countdown: the new one stands on the start line
// with its input off until 3 s, and the old one (gone) is never touched.
TEST(RaceInTown, AnAnimalExchangedDuringTheCountdownIsPutOnTheLineAndSetFreeAtThreeSeconds) {
  RaceTown town;
  struct Case {
    const char* id;
    glm::vec3 start;
  } cases[] = {{"shortRace", {28.f, 0.f, -84.3f}}, {"walk", {-4.f, 0.f, 4.6f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    engine::SceneObject& root = town.Build(c.id);
    engine::SceneObject* before = &town.Animal();
    EXPECT_FALSE(town.Input()->Enabled());
    town.Seconds(1.f);
    town.Hub().playerInfo->ChangeCharacter(Thornquill::Game::kPlayerModelTemplate);
    town.rt.StepFrames(3);
    ASSERT_NE(&town.Animal(), before) << "a new model";
    EXPECT_LT(town.Flat(town.Animal().Node().Position(), c.start), 0.3f) << "on the start line";
    ASSERT_NE(town.Input(), nullptr);
    EXPECT_FALSE(town.Input()->Enabled()) << "held like the first";
    town.Seconds(2.5f);
    EXPECT_TRUE(town.Input()->Enabled()) << "free at 3 s";
    engine::Destroy(root);
    town.rt.StepFrames(2);
  }
}

// A run put away during its countdown (the mission lost to a faint, say) gives the player's
// animal its input back.
TEST(RaceInTown, ARunEndedDuringTheCountdownGivesThePlayerItsInputBack) {
  RaceTown town;
  for (const char* id : {"shortRace", "walk"}) {
    SCOPED_TRACE(id);
    engine::SceneObject& root = town.Build(id);
    town.Seconds(1.f);
    ASSERT_FALSE(town.Input()->Enabled());
    engine::Destroy(root);
    town.rt.StepFrames(2);
    EXPECT_TRUE(town.Input()->Enabled());
  }
}

// Every shipped course in the town: its start, checkpoints or waypoints and contestants' start
// places stand on open ground (on no roof, in no building), a swimming race's rings float on
// the pond, and each leg is a way on the navigation surface.
TEST(RaceInTown, EveryShippedCourseStandsOnOpenGroundAndEachLegIsAWay) {
  RaceTown town;
  const auto shipped = MissionTemplates::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/missions.json");
  Thornquill::Game::WorldLayers::Define();
  auto& physics = engine::PhysicsWorld::Get();
  const int ground = engine::Layers::NameToLayer(Thornquill::Game::WorldLayers::kGround);
  const std::uint32_t building = engine::Layers::Mask(Thornquill::Game::WorldLayers::kBuilding);
  const std::uint32_t solid =
      engine::Layers::Mask(Thornquill::Game::WorldLayers::kGround, Thornquill::Game::WorldLayers::kBuilding);
  int courses = 0;
  for (const auto& t : shipped.templates) {
    for (const auto& piece : t.pieces) {
      if (!piece.race) continue;
      SCOPED_TRACE(t.id);
      ++courses;
      engine::SceneObject* root = shipped.Build(t.id, *town.rt.Scenes().Active());
      ASSERT_NE(root, nullptr);
      town.rt.StepFrames(1);
      auto* race = root->FindComponentInChildren<RaceQuest>(true);
      auto* follow = root->FindComponentInChildren<FollowQuest>(true);
      ASSERT_TRUE(race || follow);
      std::vector<glm::vec3> places;
      std::vector<glm::vec3> course;
      if (race) {
        for (auto& p : race->points) course.push_back(p->Node().Position());
        for (auto& p : race->contestantPos) places.push_back(p->Node().Position());
        places.push_back(race->playerStartPos->Node().Position());
      } else {
        for (auto& p : follow->points) course.push_back(p->Node().Position());
        for (auto& p : follow->contestantPos) places.push_back(p->Node().Position());
        places.push_back(follow->playerStartPos->Node().Position());
      }
      places.insert(places.end(), course.begin(), course.end());
      for (const glm::vec3& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.z);
        auto below = physics.Raycast(at + glm::vec3(0.f, 0.05f, 0.f), {0.f, -1.f, 0.f}, 30.f, solid);
        ASSERT_TRUE(below.has_value());
        EXPECT_EQ(below->layer, ground) << "on a roof";
        EXPECT_TRUE(physics.OverlapSphere(at + glm::vec3(0.f, 0.5f, 0.f), 0.3f, building).empty()) << "in a building";
        if (dynamic_cast<RaceSwimQuest*>(race) &&
            engine::WaterVolume::Find(below->point + glm::vec3(0.f, 0.05f, 0.f))) {
          EXPECT_NEAR(at.y, engine::WaterVolume::Find(below->point + glm::vec3(0.f, 0.05f, 0.f))->SurfaceHeight(),
                      0.01f)
              << "a swimming race's ring floats";
        }
      }
      // Each leg, from the contestants' start on, is a whole way on the surface.
      std::vector<glm::vec3> legs{places.front()};
      legs.insert(legs.end(), course.begin(), course.end());
      std::vector<glm::vec3> corners;
      for (std::size_t i = 0; i + 1 < legs.size(); ++i)
        EXPECT_EQ(engine::NavMesh::Get().CalculatePath(legs[i], legs[i + 1], corners), engine::NavPathStatus::Complete)
            << "leg " << i;
      engine::Destroy(*root);
      town.rt.StepFrames(2);
    }
  }
  EXPECT_EQ(courses, 5) << "three races and two follow runs";
}

}  // namespace
