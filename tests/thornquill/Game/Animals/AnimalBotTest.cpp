// The wild animals in a real world: a Bullet ground slab with a navigation mesh over it,
// the game state hub, the player's stats, the scene's popups and a spawner that hands
// animals out of the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Text3D.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Animals/AnimalBot.h"
#include "thornquill/Game/Animals/AnimalBotCoward.h"
#include "thornquill/Game/Animals/AnimalBotCowardQuest.h"
#include "thornquill/Game/Animals/AnimalBotPeaceful.h"
#include "thornquill/Game/Animals/AnimalBotPeacefulQuest.h"
#include "thornquill/Game/Animals/AnimalBotQuest.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Flow/Scenes.h"
#include "thornquill/Game/Interface/HealthBar.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Utils/Timer.h"

namespace {

using namespace Thornquill::Game;
using Thornquill::Sound::SoundController;

const std::vector<std::string> kHurtSounds{"hit1", "hit2"};
const std::vector<std::string> kDeathSounds{"die1"};

struct BotWorld : character_test::CharacterWorld {
  Spawner* spawner = nullptr;
  PopupController* popups = nullptr;
  CharacterStats* player = nullptr;
  engine::SceneObject* playerObj = nullptr;   // the model
  engine::SceneObject* playerRoot = nullptr;  // the stats' object, the model's parent
  std::optional<testing_support::TempDir> dataFolder;

  explicit BotWorld(int playerLevel = 1) {
    record->level = playerLevel;
    ground->SetLayer(std::string_view("Ground"));
    EXPECT_TRUE(engine::NavMesh::Get().BuildFromColliders(engine::Layers::Mask("Ground")));
    playerRoot = &rt.CreateObject("Player");
    auto& info = playerRoot->AddComponent<LocomotionComponentInfo>();
    // The player's model: where bites land and what the animals measure distances to.
    playerObj = &playerRoot->CreateChild("model");
    info.modelTransform = playerObj;
    player = &playerRoot->AddComponent<CharacterStats>();
    player->componentInfo = &info;
    player->health = player->maxHealth = 1e5f;
    hub->player = player;
    hub->playerInfo = &info;
    RegisterPopupTemplates(rt);
    popups = &rt.CreateObject("Popups").AddComponent<PopupController>();
    spawner = &rt.CreateObject("Spawner").AddComponent<Spawner>();
    spawner->popup = popups;
    RegisterAnimal<AnimalBot>("Wolf");
    RegisterAnimal<AnimalBotPeaceful>("Deer");
    RegisterAnimal<AnimalBotCoward>("Hare");
    RegisterAnimal<AnimalBotQuest>("QuestWolf");
    RegisterAnimal<AnimalBotPeacefulQuest>("QuestDeer");
    RegisterAnimal<AnimalBotCowardQuest>("QuestHare");
  }
  ~BotWorld() {
    if (dataFolder) engine::PrefsStore::Reload();
  }

  // How a species template is put together: agent, bite clock and the bot on the root; the
  // body (EatableBot) and the floating bar (HealthBar, with the level's 3D text) as children.
  template <class T>
  void RegisterAnimal(const char* name) {
    rt.RegisterPrefab(name, [](engine::SceneObject& o) {
      o.AddComponent<engine::NavAgent>();
      o.AddComponent<Thornquill::Utils::Timer>();
      auto& bot = o.AddComponent<T>();
      bot.SetSpeed(3.5f);
      if constexpr (std::is_same_v<T, AnimalBotCowardQuest>) bot.initialSpeed = 3.5f;
      bot.health = 100.f;
      bot.damage = 10.f;
      bot.xp = 40;
      bot.attackRangeDist = 2.f;
      bot.pursueRangeDist = 10.f;
      bot.soundOnGetHit = kHurtSounds;
      bot.soundOnDie = kDeathSounds;
      // The ground mask doubles as the nav-mesh area mask when sampling; the walkable area is
      // area 0, so the mask carries layer 0 as well.
      bot.groundMask = engine::Layers::Bit(0) | engine::Layers::Mask("Ground");
      auto& body = o.CreateChild("Body");
      body.AddComponent<EatableBot>();
      auto& bar = o.CreateChild("Bar").AddComponent<HealthBar>();
      bar.pivotTransform = &bar.Owner().CreateChild("Pivot");
      bar.Owner().CreateChild("Level").AddComponent<engine::ui::Text3D>();
      bot.healthBar = &bar;
    });
  }

  // As a spawner hands an animal out: from the pool, placed, agent warped, spawner set.
  template <class T>
  T& Spawn(const char* name, const glm::vec3& at) {
    engine::SceneObject* o = engine::Pool::Get().Acquire(name, at);
    EXPECT_NE(o, nullptr);
    T* bot = o->FindComponent<T>();
    bot->spawner = spawner;
    spawner->spawnedObjects.emplace_back(bot);
    if (auto* a = o->FindComponent<engine::NavAgent>()) a->Warp(at);
    return *bot;
  }

  // An animal put into the scene by hand: not from the pool, no spawner.
  AnimalBotBase& PlaceByHand(const char* name, const glm::vec3& at) {
    engine::SceneObject* o = rt.Instantiate(name, at);
    EXPECT_NE(o, nullptr);
    o->FindComponent<engine::NavAgent>()->Warp(at);
    return *o->FindComponent<AnimalBotBase>();
  }

  // The game's sound player with short clips for every name the animals use.
  void AddSounds() {
    dataFolder.emplace();
    engine::PrefsStore::Reload();
    std::vector<engine::audio::ClipRef> clips;
    for (const char* n : {"hit1", "hit2", "die1", AnimalBotBase::kAttackSnd})
      clips.push_back(engine::audio::synth::Tone(n, 440.f, 0.03f));
    SoundController::AddTo(rt.CreateObject("Sound"), std::move(clips), 16);
  }

  // Game times at which the player was bitten.
  std::vector<float> bites;
  void RecordBites() {
    player->HealthChanged.Subscribe([this] { bites.push_back(engine::Time::GameTime()); });
  }

  struct Shown {
    std::string text;
    glm::vec3 at;
    glm::vec4 color;
    bool xp;
  };
  // The popups on screen now.
  std::vector<Shown> Popups() const {
    std::vector<Shown> out;
    for (auto& r : popups->popups)
      if (engine::SceneObject* o = r.Get()) {
        auto* text = o->FindComponentInChildren<engine::ui::Text3D>(true);
        out.push_back({text ? text->GetText() : "", o->Node().Position(), text ? text->Color() : glm::vec4(0.f),
                       o->FindComponent<PopupXp>() != nullptr});
      }
    return out;
  }
  std::optional<Shown> PopupWithText(const std::string& t) const {
    for (auto& s : Popups())
      if (s.text == t) return s;
    return std::nullopt;
  }
};

void ExpectVaried(const std::vector<engine::audio::PlayRecord>& plays) {
  ASSERT_FALSE(plays.empty());
  std::set<float> volumes;
  for (const auto& p : plays) {
    EXPECT_GE(p.volume, 0.8f);
    EXPECT_LE(p.volume, 1.2f);
    EXPECT_GE(p.pitch, 0.8f);
    EXPECT_LE(p.pitch, 1.2f);
    volumes.insert(p.volume);
  }
  if (plays.size() > 3) {
    EXPECT_GT(volumes.size(), 1u);
  }
}

std::vector<engine::audio::PlayRecord> PlaysSince(std::size_t from) {
  const auto& all = engine::audio::AudioSystem::Get().Plays();
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

TEST(AnimalBotLevelTest, LevelledValuesRoundHalvesToEven) {
  struct Case {
    float base;
    int level;
    float health, damage;
  } cases[] = {
      {12.5f, 1, 14.5f, 12.5f + 3.125f},  // health bonus 2.5 adds 2
      {17.5f, 1, 21.5f, 17.5f + 4.375f},  // bonus 3.5 adds 4
      {100.f, 3, 160.f, 175.f},
      {10.f, 3, 16.f, 17.5f},
      {0.005f, 1, 0.005f, 0.005f},           // bite bonus round(0.5) is 0
      {0.015f, 1, 0.015f, 0.015f + 0.005f},  // round(1.5) is 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_FLOAT_EQ(AnimalBotBase::LevelledHealth(c.base, c.level), c.health);
    EXPECT_FLOAT_EQ(AnimalBotBase::LevelledDamage(c.base, c.level), c.damage);
  }
}

TEST(AnimalBotLevelTest, AggressiveAndCowardStartAtBaseHealthPeacefulAtItsMaximum) {
  BotWorld w(1);
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {10.f, 0.f, 10.f});
  auto& deer = w.Spawn<AnimalBotPeaceful>("Deer", {-10.f, 0.f, 10.f});
  auto& hare = w.Spawn<AnimalBotCoward>("Hare", {10.f, 0.f, -10.f});
  w.rt.StepFrames(1);
  EXPECT_FLOAT_EQ(wolf.MaxHealth(), 120.f);
  EXPECT_FLOAT_EQ(wolf.CurrHealth(), 100.f);
  EXPECT_FLOAT_EQ(wolf.maxDamageWithLevel, 12.5f);
  EXPECT_FLOAT_EQ(hare.MaxHealth(), 120.f);
  EXPECT_FLOAT_EQ(hare.CurrHealth(), 100.f);
  EXPECT_FLOAT_EQ(deer.MaxHealth(), 120.f);
  EXPECT_FLOAT_EQ(deer.CurrHealth(), 120.f);
}

TEST(AnimalBotLevelTest, LevelIsDrawnUpToThePlayersLevelAndShownOnTheBar) {
  BotWorld w(4);
  std::vector<int> seen(6, 0);
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {10.f, 0.f, 10.f});
  auto* levelText = wolf.healthBar->Owner().FindComponentInChildren<engine::ui::Text3D>(true);
  ASSERT_NE(levelText, nullptr);
  for (int i = 0; i < 200; ++i) {
    wolf.SetEnabled(false);
    wolf.SetEnabled(true);
    ASSERT_GE(wolf.level, 1);
    ASSERT_LE(wolf.level, 4);
    ++seen[static_cast<std::size_t>(wolf.level)];
    EXPECT_FLOAT_EQ(wolf.MaxHealth(), AnimalBotBase::LevelledHealth(100.f, wolf.level));
    EXPECT_EQ(levelText->GetText(), std::to_string(wolf.level));
  }
  for (int l = 1; l <= 4; ++l) EXPECT_GT(seen[static_cast<std::size_t>(l)], 0) << l;
}

TEST(AnimalBotBiteTest, BitesAtMostEveryTwoSecondsAndWaitsInPlaceBetweenBites) {
  BotWorld w;
  w.RecordBites();
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {1.f, 0.f, 0.f});
  std::set<AnimalBot::State> states;
  for (int i = 0; i < 510; ++i) {  // 10.2 s
    w.rt.StepFrames(1);
    states.insert(wolf.currentState);
  }
  ASSERT_GE(w.bites.size(), 4u);
  EXPECT_LE(w.bites.size(), 5u);
  for (std::size_t i = 1; i < w.bites.size(); ++i) EXPECT_GE(w.bites[i] - w.bites[i - 1], 2.f - 0.02f) << i;
  EXPECT_FLOAT_EQ(w.player->health, 1e5f - 12.5f * static_cast<float>(w.bites.size()));
  // Within bite range and waiting for the clock it neither chases nor wanders.
  EXPECT_EQ(states, (std::set<AnimalBot::State>{AnimalBot::State::Idle, AnimalBot::State::Attacking}));
}

TEST(AnimalBotBiteTest, NeverBitesDuringTheBiteLockEvenWithAShortCooldown) {
  BotWorld w;
  w.RecordBites();
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {1.f, 0.f, 0.f});
  w.rt.StepFrames(1);
  wolf.timerAttack->SetCooldown(0.2f);
  w.Run(6.f);
  ASSERT_GE(w.bites.size(), 3u);
  for (std::size_t i = 1; i < w.bites.size(); ++i) EXPECT_GE(w.bites[i] - w.bites[i - 1], 1.5f - 0.02f) << i;
}

TEST(AnimalBotBiteTest, ChasesAtTwiceItsSpeedAndBites) {
  // The aggressive animal chases the player from its first life; the peaceful one only once hit.
  struct Case {
    const char* name;
    bool needsAHit;
  } cases[] = {{"Wolf", false}, {"Deer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    w.RecordBites();
    auto& bot = w.Spawn<AnimalBotBase>(c.name, {6.f, 0.f, 0.f});
    w.Run(0.5f);
    if (c.needsAHit) {
      EXPECT_FLOAT_EQ(bot.agent->Speed(), 3.5f);  // wandering
      w.Run(2.5f);
      EXPECT_TRUE(w.bites.empty());
      bot.GetHit(w.player, 1.f);
      w.rt.StepFrames(1);
    }
    EXPECT_FLOAT_EQ(bot.agent->Speed(), 7.f);
    for (int i = 0; i < 300 && w.bites.empty(); ++i) w.rt.StepFrames(1);
    ASSERT_FALSE(w.bites.empty());
    EXPECT_LT(glm::length(bot.Node().Position() - w.playerObj->Node().Position()), 2.f);
  }
}

TEST(AnimalBotBiteTest, ReusedAnimalHasNoEnemyUntilHit) {
  // Aggressive: the first life takes the player as enemy; a reused one walks past until hit.
  // Peaceful: never bites before the first hit, even in its first life.
  struct Case {
    const char* name;
    bool bitesInFirstLife;
  } cases[] = {{"Wolf", true}, {"Deer", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    w.RecordBites();
    AnimalBotBase& bot = w.Spawn<AnimalBotBase>(c.name, {1.f, 0.f, 0.f});
    w.Run(3.f);
    EXPECT_EQ(!w.bites.empty(), c.bitesInFirstLife);
    w.spawner->ReturnToPool(bot);
    w.rt.StepFrames(1);
    w.bites.clear();
    engine::SceneObject* again = engine::Pool::Get().Acquire(c.name, {1.f, 0.f, 0.f});
    ASSERT_EQ(again, &bot.Owner());
    EXPECT_FALSE(bot.enemy);
    again->FindComponent<engine::NavAgent>()->Warp({1.f, 0.f, 0.f});
    w.playerObj->Node().SetPosition(bot.Node().Position() + glm::vec3(1.f, 0.f, 0.f));
    w.Run(3.f);
    EXPECT_TRUE(w.bites.empty());
    bot.GetHit(w.player, 1.f);
    for (int i = 0; i < 300 && w.bites.empty(); ++i) {
      // Stay next to it while it wanders.
      w.playerObj->Node().SetPosition(bot.Node().Position() + glm::vec3(1.f, 0.f, 0.f));
      w.rt.StepFrames(1);
    }
    EXPECT_FALSE(w.bites.empty());
  }
}

TEST(AnimalBotCowardTest, FleesOnlyAfterBeingHit) {
  BotWorld w;
  auto& hare = w.Spawn<AnimalBotCoward>("Hare", {1.f, 0.f, 0.f});
  hare.attackRangeDist = 5.f;
  w.Run(1.f);
  EXPECT_EQ(hare.currentState, AnimalBotCoward::State::Move);
  EXPECT_FLOAT_EQ(hare.agent->Speed(), hare.Speed());

  w.playerObj->Node().SetPosition(hare.Node().Position() + glm::vec3(1.f, 0.f, 0.f));
  hare.GetHit(w.player, 1.f);
  w.rt.StepFrames(1);
  EXPECT_EQ(hare.currentState, AnimalBotCoward::State::RunningAway);
  EXPECT_FLOAT_EQ(hare.agent->Speed(), 3.f * hare.Speed());
  const glm::vec3 from = hare.Node().Position();
  w.Run(2.f);
  EXPECT_GT(glm::length(hare.Node().Position() - from), 3.f);
  // The flight lasts five seconds; with the player far away the hare then wanders again.
  w.playerObj->Node().SetPosition({-25.f, 0.f, -25.f});
  hare.Node().SetPosition({25.f, 0.f, 25.f});
  hare.agent->Warp({25.f, 0.f, 25.f});
  w.Run(3.2f);
  EXPECT_EQ(hare.currentState, AnimalBotCoward::State::Move);
  EXPECT_FLOAT_EQ(hare.agent->Speed(), hare.Speed());
  // Once hit, it flees every time the enemy comes close again.
  w.playerObj->Node().SetPosition(hare.Node().Position() + glm::vec3(1.f, 0.f, 0.f));
  w.rt.StepFrames(1);
  EXPECT_EQ(hare.currentState, AnimalBotCoward::State::RunningAway);
}

TEST(AnimalBotCowardTest, PutsItsAgentBackOnTheSurfaceAfterBeingPlaced) {
  // Only the coward looks for the surface itself; the others rely on the spawner's warp.
  struct Case {
    const char* name;
    bool placesItself;
  } cases[] = {{"Hare", true}, {"Wolf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    // Acquired high above the ground, too far for the agent to find the surface when enabled.
    engine::SceneObject* o = engine::Pool::Get().Acquire(c.name, {5.f, 8.f, 5.f});
    ASSERT_NE(o, nullptr);
    auto* agent = o->FindComponent<engine::NavAgent>();
    EXPECT_FALSE(agent->IsOnNavMesh());
    w.rt.StepFrames(2);
    EXPECT_EQ(agent->IsOnNavMesh(), c.placesItself);
    if (c.placesItself) {
      EXPECT_LT(glm::length(agent->NextPosition() - glm::vec3(5.f, 0.f, 5.f)), 0.5f);
    }
  }
}

TEST(AnimalBotWanderTest, WandersOnGroundAndRefusesGoalsOverWater) {
  BotWorld w;
  w.playerObj->Node().SetPosition({28.f, 0.f, 28.f});
  // A pond surface over the eastern half of the ground.
  auto& pond = w.rt.CreateObject("Pond");
  pond.SetLayer(std::string_view("Water"));
  pond.Node().SetPosition({15.f, 0.3f, 0.f});
  auto& surface = pond.AddComponent<engine::BoxCollider>();
  surface.SetSize({30.f, 0.2f, 60.f});
  surface.SetTrigger(true);

  auto& wolf = w.Spawn<AnimalBot>("Wolf", {-3.f, 0.f, 0.f});
  wolf.waterMask = engine::Layers::Mask("Water");
  const glm::vec3 start = wolf.Node().Position();
  w.Run(3.f);
  EXPECT_EQ(wolf.currentState, AnimalBot::State::Move);
  EXPECT_GT(glm::length(wolf.Node().Position() - start), 1.f);

  // Goals sought from a fixed spot just west of the pond. Without the water layer nearly half
  // of them lie in the east. With it, a goal over water comes back only when all six tries
  // of a search fall over the pond, about one search in seventy here.
  wolf.SetEnabled(false);
  wolf.Node().SetPosition({-3.f, 0.f, 0.f});
  auto overWater = [&](std::uint32_t water) {
    wolf.groundAndWaterMask = water | wolf.groundMask;
    engine::Random::Seed(7);
    int n = 0;
    for (int i = 0; i < 200; ++i)
      if (wolf.FindNewDestination(20.f).x > 0.1f) ++n;
    return n;
  };
  EXPECT_GT(overWater(0), 60);
  EXPECT_LE(overWater(wolf.waterMask), 10);
}

TEST(AnimalBotWanderTest, ASearchThatFindsNoGroundNeverSendsTheAnimalToAGarbagePoint) {
  enum class Expect { LastSurfacePoint, CurrentGoal, OwnPosition };
  struct Case {
    const char* what;
    bool flooded;       // every sampled point lies under the water
    bool noArea;        // the ground mask names no nav-mesh area: nothing is ever sampled
    bool agentWalking;  // the agent is on the surface with a goal
    Expect expect;
  } cases[] = {
      {"every try over water", true, false, true, Expect::LastSurfacePoint},
      {"no surface point, walking", false, true, true, Expect::CurrentGoal},
      {"no surface point, agent off", false, true, false, Expect::OwnPosition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BotWorld w;
    auto& wolf = w.Spawn<AnimalBot>("Wolf", {-5.f, 0.f, 0.f});
    wolf.waterMask = engine::Layers::Mask("Water");
    w.rt.StepFrames(1);
    wolf.SetEnabled(false);  // hold its own choices still
    if (c.flooded) {
      auto& pond = w.rt.CreateObject("Pond");
      pond.SetLayer(std::string_view("Water"));
      pond.Node().SetPosition({0.f, 0.3f, 0.f});
      auto& surface = pond.AddComponent<engine::BoxCollider>();
      surface.SetSize({60.f, 0.2f, 60.f});
      surface.SetTrigger(true);
    }
    if (c.noArea) wolf.groundMask = engine::Layers::Mask("Ground");
    ASSERT_TRUE(wolf.agent->SetDestination({15.f, 0.f, 10.f}));
    if (!c.agentWalking) wolf.agent->SetEnabled(false);
    const glm::vec3 here = wolf.Node().Position();
    const glm::vec3 goal = wolf.agent->Destination();
    for (int i = 0; i < 20; ++i) {
      const glm::vec3 p = wolf.FindNewDestination(20.f);
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      switch (c.expect) {
        case Expect::LastSurfacePoint: {
          auto onMesh = engine::NavMesh::Get().SamplePosition(p, 0.05f);
          ASSERT_TRUE(onMesh.has_value());
          EXPECT_LT(glm::length(glm::vec2(p.x - here.x, p.z - here.z)), 40.f);
          break;
        }
        case Expect::CurrentGoal:
          EXPECT_LT(glm::length(p - goal), 1e-4f);
          break;
        case Expect::OwnPosition:
          EXPECT_LT(glm::length(p - here), 1e-4f);
          break;
      }
    }
  }
}

TEST(AnimalBotDeathTest, AHitToExactlyZeroKillsAndPaysTheRewardsOnce) {
  struct Case {
    const char* name;
    float startHealth;  // level 1: aggressive and coward at base health, peaceful at its maximum
    bool agentHalts;    // the coward's agent also loses its speed
  } cases[] = {{"Wolf", 100.f, false}, {"Deer", 120.f, false}, {"Hare", 100.f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    std::vector<std::string> kills;
    int scores = 0;
    w.hub->BotKill.Subscribe([&](std::string n) { kills.push_back(n); });
    w.hub->ScoresChanged.Subscribe([&](int p) { scores += p; });
    auto& bot = w.Spawn<AnimalBotBase>(c.name, {10.f, 0.f, 10.f});
    w.Run(0.2f);
    ASSERT_GT(w.record->NeedXpForLevelUp(), 40);
    const int xpBefore = w.record->CurrentXp();

    bot.GetHit(w.player, c.startHealth - 1.f);
    EXPECT_FALSE(bot.IsDead());
    EXPECT_TRUE(kills.empty());
    bot.GetHit(w.player, 1.f);  // exactly what is left
    EXPECT_TRUE(bot.IsDead());
    EXPECT_TRUE(bot.Dead());
    EXPECT_EQ(kills, std::vector<std::string>{c.name});
    EXPECT_EQ(scores, 15);
    EXPECT_EQ(w.record->CurrentXp(), xpBefore + 40);
    ASSERT_TRUE(bot.eatableBot);
    EXPECT_TRUE(bot.eatableBot->dead);
    EXPECT_EQ(bot.agent->Speed() == 0.f, c.agentHalts);

    bot.GetHit(w.player, 5.f);  // a dead body pays nothing more
    EXPECT_EQ(kills.size(), 1u);
    EXPECT_EQ(scores, 15);
    EXPECT_EQ(w.record->CurrentXp(), xpBefore + 40);
    EXPECT_FLOAT_EQ(bot.CurrHealth(), 0.f);

    bot.eatableBot->Eaten();
    EXPECT_FALSE(bot.Owner().ActiveSelf());
    EXPECT_EQ(engine::Pool::Get().FreeCount(c.name), 1);
    EXPECT_TRUE(w.spawner->spawnedObjects.empty());
  }
}

TEST(AnimalBotDeathTest, UneatenBodyGoesBackAfterTwentySeconds) {
  BotWorld w;
  auto& deer = w.Spawn<AnimalBotPeaceful>("Deer", {10.f, 0.f, 10.f});
  w.rt.StepFrames(1);
  deer.GetHit(w.player, 500.f);
  w.Run(19.5f);
  EXPECT_TRUE(deer.Owner().ActiveSelf());
  w.Run(1.f);
  EXPECT_FALSE(deer.Owner().ActiveSelf());
  EXPECT_EQ(engine::Pool::Get().FreeCount("Deer"), 1);
}

TEST(AnimalBotDeathTest, AnAnimalPlacedByHandLeavesTheWorldAndUsesTheScenesPopups) {
  struct Case {
    const char* name;
    bool eaten;        // eaten at once, or left lying for twenty seconds
    bool scenePopups;  // the scene has a popup controller
  } cases[] = {{"Wolf", false, true}, {"Deer", true, true}, {"Hare", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    std::vector<std::string> kills;
    w.hub->BotKill.Subscribe([&](std::string n) { kills.push_back(n); });
    if (!c.scenePopups) w.popups->Owner().SetActive(false);
    AnimalBotBase& bot = w.PlaceByHand(c.name, {10.f, 0.f, 10.f});
    w.rt.StepFrames(1);
    ASSERT_FALSE(bot.spawner);

    bot.GetHit(w.player, 30.f);
    bot.GetHit(w.player, 1000.f);
    EXPECT_EQ(kills, std::vector<std::string>{c.name});
    EXPECT_EQ(w.PopupWithText("30").has_value(), c.scenePopups);
    EXPECT_EQ(w.PopupWithText("40").has_value(), c.scenePopups);  // the experience

    if (c.eaten) {
      bot.eatableBot->Eaten();
    } else {
      w.Run(19.5f);
      EXPECT_TRUE(bot.Owner().ActiveSelf());
      w.Run(1.f);
    }
    EXPECT_FALSE(bot.Owner().ActiveSelf());
    EXPECT_TRUE(bot.Owner().IsAlive());
    EXPECT_EQ(engine::Pool::Get().FreeCount(c.name), 0);
  }
}

TEST(AnimalBotFeedbackTest, PopupsShowTheBiteTheHitAndTheExperience) {
  BotWorld w;
  w.RecordBites();
  w.playerObj->Node().SetPosition({2.f, 0.f, 3.f});
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {3.f, 0.f, 3.f});
  for (int i = 0; i < 200 && w.bites.empty(); ++i) w.rt.StepFrames(1);
  ASSERT_FALSE(w.bites.empty());
  // The bite taken by the player: red, one unit above the player's model.
  auto bite = w.PopupWithText("12.5");
  ASSERT_TRUE(bite.has_value());
  EXPECT_FALSE(bite->xp);
  EXPECT_LT(glm::length(bite->at - (w.playerObj->Node().Position() + glm::vec3(0.f, 1.f, 0.f))), 0.1f);
  EXPECT_EQ(glm::vec3(bite->color), glm::vec3(PopupController::kDamageTakenColor));

  // A hit on the animal: above it, in the colour of damage dealt; the kill adds the
  // experience half above it.
  wolf.GetHit(w.player, 7.25f);
  auto hit = w.PopupWithText("7.25");
  ASSERT_TRUE(hit.has_value());
  EXPECT_LT(glm::length(hit->at - (wolf.Node().Position() + glm::vec3(0.f, 1.f, 0.f))), 0.1f);
  EXPECT_EQ(glm::vec3(hit->color), glm::vec3(PopupController::kDamageDealtColor));
  wolf.GetHit(w.player, 1000.f);
  auto xp = w.PopupWithText("40");
  ASSERT_TRUE(xp.has_value());
  EXPECT_TRUE(xp->xp);
  EXPECT_LT(glm::length(xp->at - (wolf.Node().Position() + glm::vec3(0.f, 0.5f, 0.f))), 0.1f);

  // Hits on the body show nothing.
  const std::size_t shown = w.popups->popups.size();
  wolf.GetHit(w.player, 3.f);
  EXPECT_EQ(w.popups->popups.size(), shown);
}

TEST(AnimalBotFeedbackTest, HurtAndDeathSoundsComeFromTheTemplatesLists) {
  struct Case {
    const char* name;
    bool silent;  // a template without sounds
  } cases[] = {{"Wolf", false}, {"Hare", false}, {"Deer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BotWorld w;
    w.AddSounds();
    auto& sys = engine::audio::AudioSystem::Get();
    auto& bot = w.Spawn<AnimalBotBase>(c.name, {20.f, 0.f, 20.f});
    if (c.silent) {
      bot.soundOnGetHit.clear();
      bot.soundOnDie.clear();
    }
    w.rt.StepFrames(1);
    sys.ClearPlays();

    for (int i = 0; i < 30; ++i) {
      bot.GetHit(w.player, 1.f);
      w.rt.StepFrames(3);
    }
    const auto hurt = PlaysSince(0);
    bot.GetHit(w.player, 1000.f);
    w.rt.StepFrames(3);
    const auto death = PlaysSince(hurt.size());
    bot.GetHit(w.player, 1.f);  // the body is silent
    w.rt.StepFrames(3);
    EXPECT_EQ(sys.Plays().size(), hurt.size() + death.size());
    if (c.silent) {
      EXPECT_TRUE(hurt.empty());
      EXPECT_TRUE(death.empty());
      EXPECT_TRUE(bot.IsDead());
      continue;
    }
    std::set<std::string> names;
    for (const auto& p : hurt) names.insert(p.clip);
    EXPECT_EQ(names, (std::set<std::string>{"hit1", "hit2"}));
    EXPECT_EQ(hurt.size(), 30u);
    ExpectVaried(hurt);
    ASSERT_EQ(death.size(), 1u);
    EXPECT_EQ(death[0].clip, "die1");
    ExpectVaried(death);
  }
}

TEST(AnimalBotFeedbackTest, TheBiteIsHeardEightTenthsOfASecondLater) {
  BotWorld w;
  w.AddSounds();
  w.RecordBites();
  auto& sys = engine::audio::AudioSystem::Get();
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {1.f, 0.f, 0.f});
  for (int i = 0; i < 200 && w.bites.empty(); ++i) w.rt.StepFrames(1);
  ASSERT_FALSE(w.bites.empty());
  w.Run(0.7f);
  EXPECT_EQ(sys.CountPlays(AnimalBotBase::kAttackSnd), 0);
  w.Run(0.2f);
  ASSERT_EQ(sys.CountPlays(AnimalBotBase::kAttackSnd), 1);
  ExpectVaried({sys.Plays().back()});
  (void)wolf;
}

TEST(AnimalBotHealthBarTest, BarFollowsTheAnimalsHealth) {
  BotWorld w;
  auto& wolf = w.Spawn<AnimalBot>("Wolf", {10.f, 0.f, 10.f});
  w.rt.StepFrames(2);
  HealthBar& bar = *wolf.healthBar;
  ASSERT_EQ(bar.animal.Get(), static_cast<HealthBar::Source*>(&wolf));
  wolf.GetHit(w.player, 40.f);
  EXPECT_FLOAT_EQ(bar.pivotTransform->Node().LocalScale().x, 60.f / 120.f);
  wolf.GetHit(w.player, 90.f);
  EXPECT_FLOAT_EQ(bar.pivotTransform->Node().LocalScale().x, 0.f);
}

TEST(AnimalBotQuestTest, StandsStillWhileThePlayersModelIsFarAndVanishesWhenKilled) {
  // Every mission animal measures to where the player's stats place the player: the model,
  // which walks away from the stats' own object.
  for (const char* name : {"QuestWolf", "QuestDeer", "QuestHare"}) {
    SCOPED_TRACE(name);
    BotWorld w;
    std::vector<std::string> kills;
    w.hub->BotKill.Subscribe([&](std::string n) { kills.push_back(n); });
    const glm::vec3 spawnAt{20.f, 0.f, 20.f};
    // Near enough to walk, too far to be chased.
    w.playerRoot->Node().SetPosition(spawnAt - glm::vec3(15.f, 0.f, 0.f));
    auto& bot = w.Spawn<AnimalBotBase>(name, spawnAt);
    w.Run(1.05f);
    EXPECT_FLOAT_EQ(bot.Speed(), 3.5f);

    // The model walks far off; the stats' object stays near the animal.
    const glm::vec3 far{-28.f, 0.f, -28.f};
    const glm::vec3 rootAt = w.playerRoot->Node().Position();
    w.playerObj->Node().SetPosition(far);
    ASSERT_NE(w.player->Position(), nullptr);
    EXPECT_EQ(w.player->Position()->Position(), far);
    w.Run(1.f);
    EXPECT_FLOAT_EQ(bot.Speed(), 0.f);
    w.Run(1.f);  // the agent comes to a halt
    const glm::vec3 frozen = bot.Node().Position();
    w.Run(2.f);
    EXPECT_LT(glm::length(bot.Node().Position() - frozen), 0.05f);
    EXPECT_EQ(w.playerRoot->Node().Position(), rootAt);

    // The stats' object is left far behind while the model comes back near: it walks again.
    w.playerRoot->Node().SetPosition(far);
    w.playerObj->Node().SetPosition(bot.Node().Position() + glm::vec3(15.f, 0.f, 0.f));
    w.Run(1.f);
    EXPECT_FLOAT_EQ(bot.Speed(), 3.5f);

    bot.GetHit(w.player, 1000.f);
    EXPECT_EQ(kills, std::vector<std::string>{name});
    EXPECT_TRUE(bot.Owner().ActiveSelf());
    w.rt.StepFrames(1);
    EXPECT_FALSE(bot.Owner().ActiveSelf());
    EXPECT_EQ(engine::Pool::Get().FreeCount(name), 0);  // not handed back to any pool
  }
}

}  // namespace
