// The player's stats: health and energy rules, fainting, where the player is, regeneration,
// and the water's floor.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/input/Input.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Utils/ContentReader.h"

using character_test::CharacterWorld;
using Thornquill::Game::CharacterStats;

namespace {
// The starting values go straight into the fields and the listeners are added afterwards, so both
// counters begin at 0 and count just what a test does. The listeners hold this object's address,
// so a rig must not be copied or moved.
struct StatsRig : CharacterWorld {
  CharacterStats* stats = nullptr;
  int healthEvents = 0, energyEvents = 0;
  StatsRig() {
    stats = &rt.CreateObject("Player").AddComponent<CharacterStats>();
    stats->maxHealth = 20.f;
    stats->health = 20.f;
    stats->maxEnergy = 20.f;
    stats->energy = 20.f;
    stats->HealthChanged.Subscribe([this] { ++healthEvents; });
    stats->EnergyChanged.Subscribe([this] { ++energyEvents; });
  }
};
}  // namespace

// Every write raises one event, capped or not, which makes 6 for the six calls up to the second
// count. The hits run 15 - 4 = 11, then 11 + 30 = 41 capped to 20, then 20 - 25 = -5.
TEST(CharacterStatsTest, HealthIsCappedAboveButNotBelow) {
  StatsRig rig;
  CharacterStats& s = *rig.stats;
  s.SetHealth(25.f);
  EXPECT_EQ(s.Health(), 20.f);
  s.SetHealth(-5.f);
  EXPECT_EQ(s.Health(), -5.f);
  EXPECT_TRUE(s.IsDead());
  EXPECT_EQ(rig.healthEvents, 2);

  s.SetHealth(15.f);
  s.GetHit(nullptr, 4.f);
  EXPECT_EQ(s.Health(), 11.f);
  s.GetHit(nullptr, -30.f);  // a negative hit heals, up to the maximum
  EXPECT_EQ(s.Health(), 20.f);
  s.GetHit(nullptr, 25.f);
  EXPECT_EQ(s.Health(), -5.f);
  EXPECT_TRUE(s.IsDead());
  EXPECT_EQ(rig.healthEvents, 6);

  // A lower maximum caps the health only at the next write.
  s.SetHealth(20.f);
  s.SetMaxHealth(10.f);
  EXPECT_EQ(s.Health(), 20.f);
  s.SetHealth(s.Health());
  EXPECT_EQ(s.Health(), 10.f);
}

TEST(CharacterStatsTest, LethalDamageFaintsThePlayerOnceWithoutAnyHud) {
  StatsRig rig;
  // The game-over screen, as it listens to the hub; there is no HUD in this runtime.
  engine::SceneObject* screen = nullptr;
  {
    // The screen has to be assigned before the game-over component starts, so its start is held
    // back until the scope closes. The frame below then lets it hide the screen.
    engine::Runtime::DeferScope scope(rig.rt);
    screen = &rig.rt.CreateObject("GameOverScreen");
    auto& over = rig.rt.CreateObject("GameOver").AddComponent<Thornquill::Game::GameOverState>();
    over.gameOverScreen = screen;
  }
  int deaths = 0;
  rig.hub->Dead.Subscribe([&] { ++deaths; });
  rig.rt.StepFrames(1);
  ASSERT_EQ(rig.rt.FindFirst<Thornquill::Game::HUDController>(true), nullptr);
  ASSERT_FALSE(screen->ActiveSelf());

  // The steps build on one another. Health runs 20, 5, 0, -3, -8, 7, -23, 0, 12, 0, and the deaths
  // are a running total. A death is raised on going from above 0 to 0 or less; further losses
  // while down add none, and rising above 0 makes the next one count again.
  const struct {
    const char* what;
    bool setHealth;  // SetHealth(value) instead of GetHit(value)
    float value;
    int deaths;
    bool fainted;
  } steps[] = {
      {"a hit that leaves 5", false, 15.f, 0, false},
      {"a hit down to exactly 0", false, 5.f, 1, true},
      {"hit again while down", false, 3.f, 1, true},
      {"health written below 0 while down", true, -8.f, 1, true},
      {"eaten back above 0", false, -15.f, 1, false},
      {"a lethal hit after coming back", false, 30.f, 2, true},
      {"health written to 0 while down", true, 0.f, 2, true},
      {"healed, then health written to 0", true, 12.f, 2, false},
      {"health written to 0", true, 0.f, 3, true},
  };
  for (const auto& step : steps) {
    if (step.setHealth)
      rig.stats->SetHealth(step.value);
    else
      rig.stats->GetHit(nullptr, step.value);
    EXPECT_EQ(deaths, step.deaths) << step.what;
    EXPECT_EQ(rig.stats->Fainted(), step.fainted) << step.what;
  }
  EXPECT_TRUE(screen->ActiveSelf()) << "the game-over screen is up";
  // The stats also look at the health during frames, so idle frames at 0 must not faint the player
  // a second time.
  rig.rt.StepFrames(3);
  EXPECT_EQ(deaths, 3) << "lying at zero raises nothing more";
}

TEST(CharacterStatsTest, APlayerAtZeroHealthWhenTheSceneStartsFaintsOnTheFirstFrame) {
  StatsRig rig;
  // Written to the field, so no setter runs that could notice it. The faint has to come from the
  // stats' own work in a frame, and the two further frames show that it is not repeated.
  rig.stats->health = 0.f;
  int deaths = 0;
  rig.hub->Dead.Subscribe([&] { ++deaths; });
  rig.rt.StepFrames(3);
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(rig.stats->Fainted());
}

TEST(CharacterStatsTest, ThePlayersPositionIsWhereTheModelWalksAndIsTeleported) {
  CharacterWorld world;
  engine::input::Input& in = world.rt.Service<engine::input::Input>();
  const glm::vec3 spawn{3.f, 0.f, -2.f};
  // The player as the game scene builds it: the root "Player" and the model under it.
  const auto player =
      Thornquill::Game::SpawnPlayerAnimal(*world.rt.Scenes().Active(), THORNQUILL_CONTENT_DIR, spawn, 0.f);
  world.Run(0.3f);
  engine::SceneNode* model = player.info->ModelTransform();
  ASSERT_NE(model, nullptr);
  // Kept to show that the root stays at the spawn point both when the model walks and when it is
  // teleported. Code that wants the player's place must therefore ask the stats, not the root
  // object.
  const glm::vec3 root = player.root->Node().Position();
  ASSERT_EQ(player.stats->Position(), model);

  in.SetVirtualAxis("Vertical", 1.f);
  world.Run(1.5f);
  in.SetVirtualAxis("Vertical", 0.f);
  world.Run(0.5f);
  const glm::vec3 walked = model->Position();
  EXPECT_GT(glm::length(walked - spawn), 1.5f) << "the model walked";
  EXPECT_EQ(player.root->Node().Position(), root) << "the stats' own object stays behind";
  ASSERT_NE(player.stats->Position(), nullptr);
  EXPECT_EQ(player.stats->Position()->Position(), walked);

  // Teleported, as a level load or a home door does: the body is moved.
  const glm::vec3 away{-20.f, 0.2f, 15.f};
  // The rigid body is on the model, and one frame carries its new place over to the node. The
  // target lies within the ground's 30 units each way, slightly above it, which is why a distance
  // of up to 0.1 is allowed.
  model->Owner().FindComponent<engine::RigidBody>()->MovePosition(away);
  world.rt.StepFrames(1);
  EXPECT_LT(glm::length(player.stats->Position()->Position() - away), 0.1f);
  EXPECT_EQ(player.root->Node().Position(), root);
}

// Unlike health, energy is held at 0 from below as well: -4 is stored as 0. A write that gets
// clamped still raises its event, so five writes give five. As with health, a lower maximum takes
// effect at the next write.
TEST(CharacterStatsTest, EnergyStaysWithinZeroAndTheMaximum) {
  StatsRig rig;
  CharacterStats& s = *rig.stats;
  const struct { float written, stored; } cases[] = {{30.f, 20.f}, {-4.f, 0.f}, {7.5f, 7.5f}, {20.f, 20.f}, {0.f, 0.f}};
  for (auto c : cases) {
    s.SetEnergy(c.written);
    EXPECT_EQ(s.Energy(), c.stored) << "written " << c.written;
  }
  EXPECT_EQ(rig.energyEvents, 5);
  s.SetEnergy(20.f);
  s.SetMaxEnergy(10.f);
  EXPECT_EQ(s.Energy(), 20.f);
  s.SetEnergy(s.Energy());
  EXPECT_EQ(s.Energy(), 10.f);
}

TEST(CharacterStatsTest, EnergyComesBackOnlyAfterTheFirstTwoSeconds) {
  StatsRig rig;
  rig.stats->SetEnergy(5.f);
  rig.Run(1.9f);
  EXPECT_EQ(rig.stats->Energy(), 5.f);
  // 5 + 2 * 2.5 = 10. Ten more seconds would bring 25 on top, which the maximum cuts to 20.
  rig.Run(2.1f);  // 4 s of life: 2 s of regeneration at 2.5 per second
  EXPECT_NEAR(rig.stats->Energy(), 10.f, 0.1f);
  rig.Run(10.f);
  EXPECT_EQ(rig.stats->Energy(), 20.f);
}

// The two depths bracket the limit: 1.5 below the surface is put back, 0.5 is left as it is. The
// pond spans x from 15 to 25 and z from -5 to 5, so the model at (21, 2) is well inside.
TEST(CharacterStatsTest, BodyDeepUnderTheWaterIsPutBackAtTheSurface) {
  struct Case {
    float depth;
    bool pushedUp;
  };
  for (Case c : {Case{1.5f, true}, Case{0.5f, false}}) {
    CharacterWorld world;
    auto& pond = world.rt.CreateObject("Pond");
    pond.Node().SetPosition({20.f, -1.f, 0.f});
    pond.AddComponent<engine::WaterVolume>().SetSize({10.f, 2.f, 10.f});  // surface at 0

    auto& player = world.rt.CreateObject("Player");
    auto& info = player.AddComponent<Thornquill::Game::LocomotionComponentInfo>();
    auto& model = player.CreateChild("model");
    // Set by hand to a bare child object, so no animal has to be spawned. With no body or
    // locomotion on it, nothing but the stats can change its height.
    info.modelTransform = &model;
    auto& stats = player.AddComponent<CharacterStats>();
    stats.componentInfo = &info;
    model.Node().SetPosition({21.f, -c.depth, 2.f});
    world.rt.StepFrames(1);
    SCOPED_TRACE(testing::Message() << "depth " << c.depth);
    const glm::vec3 p = model.Node().Position();
    // Exact on purpose: the correction touches the height alone and must not shift the body
    // sideways.
    EXPECT_EQ(p.x, 21.f);
    EXPECT_EQ(p.z, 2.f);
    EXPECT_NEAR(p.y, c.pushedUp ? 0.f : -c.depth, 1e-5f);
  }
}

// At -3 the model is deeper than the body that gets pushed up in the pond, but x = -20 is outside
// the water's 15 to 25. Depth by itself must not trigger the correction, or low roads would lift
// the player to the water level.
TEST(CharacterStatsTest, LowGroundAwayFromTheWaterIsLeftAlone) {
  CharacterWorld world;
  auto& pond = world.rt.CreateObject("Pond");
  pond.Node().SetPosition({20.f, -1.f, 0.f});
  pond.AddComponent<engine::WaterVolume>().SetSize({10.f, 2.f, 10.f});
  auto& player = world.rt.CreateObject("Player");
  auto& info = player.AddComponent<Thornquill::Game::LocomotionComponentInfo>();
  auto& model = player.CreateChild("model");
  info.modelTransform = &model;
  player.AddComponent<CharacterStats>().componentInfo = &info;
  model.Node().SetPosition({-20.f, -3.f, 0.f});  // a sunken road far from the pond
  world.rt.StepFrames(2);
  EXPECT_EQ(model.Node().Position().y, -3.f);
}

TEST(CharacterStatsTest, StartingValuesComeFromTheAuthoredFile) {
  StatsRig rig;
  rig.stats->LoadTuning(std::string(THORNQUILL_CONTENT_DIR) + "/character.json");
  EXPECT_EQ(rig.stats->MaxHealth(), 20.f);
  EXPECT_EQ(rig.stats->JumpForce(), 5.f);

  testing_support::TempDir dir;
  // Each rejected text has one thing wrong, and the message has to name the file and the path to
  // the value. It is searched for as a part of the error, so more text may follow. The maxHealth
  // row fails against the health of 20 the rig already has, since the file gives none.
  const struct {
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {
      {R"({"stats": {"damage": 2.5, "speed": 1.2}})", ""},
      {R"({"stats": {"damage": "lots"}})", "character.json: stats.damage: expected a number"},
      {R"({"stats": {"speed": -1}})", "character.json: stats.speed"},
      {R"({"stats": {"maxHealth": 10}})", "character.json: stats: health is above maxHealth"},
      {R"({"tuning": {}})", "character.json: stats: missing"},
      {R"({"stats": [1, 2]})", "character.json: stats: expected an object"},
  };
  for (const auto& c : cases) {
    // A new rig for each text, so values from an accepted file cannot hide a partial read of a
    // later one.
    StatsRig fresh;
    const auto file = dir / "character.json";
    testing_support::WriteText(file, c.text);
    SCOPED_TRACE(c.text);
    if (*c.message == '\0') {
      fresh.stats->LoadTuning(file.string());
      // Values the file leaves out keep what they had: the maximum is still the rig's 20.
      EXPECT_EQ(fresh.stats->Damage(), 2.5f);
      EXPECT_EQ(fresh.stats->Speed(), 1.2f);
      EXPECT_EQ(fresh.stats->MaxHealth(), 20.f);
      continue;
    }
    try {
      fresh.stats->LoadTuning(file.string());
      // Reached only when nothing was thrown. It records the failure without ending the test, so
      // the remaining texts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(fresh.stats->MaxHealth(), 20.f) << "nothing half-read is used";
    // The rig does not set the speed, so 1 is its default. In the row with -1 this shows that the
    // refused value was not stored before the error was raised.
    EXPECT_EQ(fresh.stats->Speed(), 1.f);
  }
}
