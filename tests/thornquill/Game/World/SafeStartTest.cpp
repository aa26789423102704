// A fresh player's first moments in the real game scene, headless: the large animals keep
// away until the player's level is up to them, no aggressive animal turns up at the start or
// at the home door in the first minute, and the faint screen says what made the animal faint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMesh.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Animals/AnimalBot.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using namespace Thornquill::Game;

// Distance on the ground, leaving height out: from (0, 0, 0) to (3, 7, 4) it is 5. Spots whose
// heights differ or are only assumed can thus be compared.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

struct Game {
  // Declared before the runtime, so the directory exists before the runtime starts and is removed
  // only after the runtime is gone.
  testing_support::TempDir data;
  engine::Runtime rt;
  Game() {
    rt.Service<engine::render::Renderer>();
    RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    // A few frames for the scene to get going, yet far less than a second, which the first-minute
    // test relies on.
    rt.StepFrames(5);
  }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  CharacterStats& Stats() { return *GameState::instance->player; }
  std::vector<BotController*> Spawners() {
    std::vector<BotController*> out;
    auto* group = Find("Population/Spawners");
    for (int i = 0; group && i < group->Node().ChildCount(); ++i)
      if (auto* s = group->Node().Child(i)->Owner().FindComponent<BotController>()) out.push_back(s);
    return out;
  }
  // Switches off each spawner and walker controller, so that the hit a test stages is not mixed up
  // with one from the town's own supply.
  void StopTheTown() {
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
  }
  // Gives a bracketed text instead of failing when something is missing, so that a failed
  // comparison prints which part was not there. Only direct children of the screen are searched.
  std::string Heading() {
    auto overs = rt.FindAll<GameOverState>();
    if (overs.empty() || !overs[0]->gameOverScreen) return "(no game-over screen)";
    for (auto* child : overs[0]->gameOverScreen->Node().Children())
      if (child->Owner().Name() == "Heading")
        if (auto* text = child->Owner().FindComponent<engine::ui::Text>()) return text->GetText();
    return "(no heading)";
  }
};

// Taken down at the moment of spawning, because the animal moves on afterwards and its pooled
// object may be handed out again. `sceneTime` is in seconds since the scene was loaded.
struct Appearance {
  std::string spawner, name;
  glm::vec3 at;
  float sceneTime;
  bool aggressive;
};

// Every animal the town's spawners put out, from now on.
void Watch(Game& g, std::vector<Appearance>& seen) {
  for (BotController* s : g.Spawners()) {
    // The name is copied into the callback, which outlives this loop. `seen` is held by reference,
    // so the list must stay alive for as long as the game is stepped.
    const std::string id = s->Owner().Name();
    s->Spawned.Subscribe([&seen, id](Bot& b) {
      seen.push_back({id, b.Owner().Name(), b.Node().Position(), engine::Time::TimeSinceSceneLoad(),
                      dynamic_cast<AnimalBot*>(&b) != nullptr});
    });
  }
}

bool Large(const std::string& name) { return name == "Wolf" || name == "Boar" || name == "Bear"; }

TEST(SafeStart, LargeAnimalsComeOnlyOnceThePlayerIsUpToThem) {
  struct Case {
    int level;
    // Levels 4 and 5 sit on either side of the threshold, and level 1 is where a new player
    // begins.
    bool large;
  } cases[] = {{1, false}, {4, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "player level " << c.level);
    Game g;
    auto player = Thornquill::Data::GameData::Instance()->skillData->GetPlayerStats();
    ASSERT_NE(player, nullptr);
    // Set directly rather than earned through experience, so the whole run takes place at this one
    // level.
    player->level = c.level;
    std::vector<Appearance> seen;
    Watch(g, seen);
    g.rt.StepFrames(60 * 40);
    // Counted once by animal and once by spawner: a wolf from the street spawner would raise only
    // the first number, a rat from the large animals' spawner only the second.
    const long large = std::count_if(seen.begin(), seen.end(), [](const Appearance& a) { return Large(a.name); });
    const long big =
        std::count_if(seen.begin(), seen.end(), [](const Appearance& a) { return a.spawner == "bigAnimals"; });
    EXPECT_EQ(large, big) << "only the large animals' spawner hands out wolves, boars and bears";
    if (c.large)
      EXPECT_GE(big, 2) << "the large animals' spawner keeps two out";
    else
      EXPECT_EQ(big, 0) << "a wolf, boar or bear met a player below their level";
    // More appearances than large ones means that at least one came from another spawner.
    EXPECT_GT(seen.size(), static_cast<std::size_t>(big)) << "the small animals come at every level";
  }
}

TEST(SafeStart, NoAggressiveAnimalAtTheStartOrTheHomeDoorInTheFirstMinute) {
  Game g;
  const auto layout = WorldLayout::Load(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "world.json");
  std::vector<glm::vec3> quiet = {layout.spawnPosition};
  // An entrance's position is flat, its second coordinate being the world's z. The height is
  // borrowed from the start, which does no harm as `Flat` leaves it out.
  for (const auto& e : layout.entrances)
    if (e.scene == "home") quiet.emplace_back(e.position.x, layout.spawnPosition.y, e.position.y);
  ASSERT_EQ(quiet.size(), 2u);
  // The player has wandered 40 m off, so that the spawn ring reaches over the start and the
  // door; a busy town keeps handing animals out all along.
  auto& nav = engine::NavMesh::Get();
  std::optional<glm::vec3> off;
  // Takes the first of four directions that has walkable ground within 2 m of the point, so the
  // test does not depend on what is built on one particular side.
  for (const glm::vec3 d :
       {glm::vec3(40.f, 0.f, 0.f), glm::vec3(-40.f, 0.f, 0.f), glm::vec3(0.f, 0.f, 40.f), glm::vec3(0.f, 0.f, -40.f)})
    if (auto p = nav.SamplePosition(layout.spawnPosition + d, 2.f); p && Flat(*p, layout.spawnPosition) > 35.f) {
      off = p;
      break;
    }
  ASSERT_TRUE(off.has_value()) << "no walkable point 40 m from the start";
  OnLevelLoadTeleport::PlaceAt(g.Animal(), *off + glm::vec3(0.f, 0.1f, 0.f), g.Animal().Node().Rotation());
  for (BotController* s : g.Spawners())
    if (s->Owner().Name() == "streetAnimals" || s->Owner().Name() == "parkAnimals") s->maxObjectCount = 60;
  g.Stats().SetMaxHealth(1e6f);  // hold on through the bites
  g.Stats().SetHealth(1e6f);

  std::vector<Appearance> seen;
  Watch(g, seen);
  // Spawn times count from the scene's load, so watching has to begin early for the list to cover
  // nearly the whole first minute.
  ASSERT_LT(engine::Time::TimeSinceSceneLoad(), 1.f);
  // Two minutes: one under the rule and one after it, for comparison.
  g.rt.StepFrames(60 * 120);

  int earlyAggressive = 0, lateNear = 0;
  for (const auto& a : seen) {
    if (!a.aggressive) continue;
    float nearest = 1e9f;
    for (const glm::vec3& q : quiet) nearest = std::min(nearest, Flat(a.at, q));
    // An animal at 59 s must be 25 m or more from both places; one at 61 s may be closer and is
    // then only counted.
    if (a.sceneTime < 60.f) {
      ++earlyAggressive;
      EXPECT_GE(nearest, 25.f) << a.name << " from " << a.spawner << " at " << a.sceneTime << " s";
    } else if (nearest < 25.f) {
      ++lateNear;
    }
  }
  // Without this the distance check could pass simply because no aggressive animal had come at
  // all.
  EXPECT_GT(earlyAggressive, 0) << "aggressive animals do come in the first minute, further off";
  // Shows that the spawners can reach these places from where the player stands, so the early
  // distance is owed to the rule and not to the geometry.
  EXPECT_GT(lateNear, 0) << "after the first minute they may come anywhere in the ring";
}

TEST(SafeStart, TheFaintScreenSaysWhatMadeTheAnimalFaint) {
  {
    SCOPED_TRACE("a wolf");
    Game g;
    g.StopTheTown();
    EXPECT_EQ(g.Heading(), "You fainted");
    // Little enough health for the wolf to finish within the twenty seconds allowed below.
    g.Stats().SetHealth(6.f);
    const auto& n = g.Animal().Node();
    // The forward direction is flattened and brought back to length 1, so the wolf stands 1.4 m
    // ahead at the animal's own height even if the model is tilted.
    const glm::vec3 fwd = glm::normalize(glm::vec3(n.Forward().x, 0.f, n.Forward().z));
    ASSERT_NE(engine::Pool::Get().Acquire("Wolf", n.Position() + fwd * 1.4f, n.Rotation()), nullptr);
    for (int i = 0; i < 60 * 20 && !g.Stats().Fainted(); ++i) g.rt.StepFrames(1);
    ASSERT_TRUE(g.Stats().Fainted()) << "the wolf bit the animal to the ground";
    g.rt.StepFrames(2);
    EXPECT_EQ(g.Stats().LastHit().kind, CharacterStats::HitSource::Kind::Animal);
    EXPECT_EQ(g.Heading(), "Fainted: a wolf bit you");
  }
  {
    SCOPED_TRACE("a car");
    Game g;
    g.StopTheTown();
    auto* car = engine::Pool::Get().Acquire("Taxi", g.Animal().Node().Position() + glm::vec3(0.f, 0.f, 30.f));
    ASSERT_NE(car, nullptr);
    // The hit is dealt directly, with one point more than the health left, so no real collision is
    // needed; the car waits 30 m away and only serves as the source.
    g.Stats().GetHit(car->FindComponent<Car>(), g.Stats().Health() + 1.f);
    g.rt.StepFrames(2);
    EXPECT_EQ(g.Heading(), "Fainted: a car hit you");
  }
  {
    SCOPED_TRACE("a fall, after a wolf's bite");
    Game g;
    g.StopTheTown();
    auto* wolf = engine::Pool::Get().Acquire("Wolf", g.Animal().Node().Position() + glm::vec3(0.f, 0.f, 30.f));
    ASSERT_NE(wolf, nullptr);
    g.Stats().GetHit(wolf->FindComponent<AnimalBot>(), 1.f);
    // Health drops to zero with no source given, after a bite that left the animal standing. The
    // heading must not blame the wolf just because it was the last to hit.
    g.Stats().SetHealth(0.f);
    g.rt.StepFrames(2);
    EXPECT_EQ(g.Heading(), "You fainted");
  }
}

TEST(SafeStart, TheAutoplaySummaryNamesWhatMadeItFaint) {
  Game g;
  g.StopTheTown();
  AutoPlayDriver driver(g.rt);
  ASSERT_TRUE(driver.Playing());
  g.Stats().SetHealth(2.f);
  const auto& n = g.Animal().Node();
  const glm::vec3 fwd = glm::normalize(glm::vec3(n.Forward().x, 0.f, n.Forward().z));
  ASSERT_NE(engine::Pool::Get().Acquire("Wolf", n.Position() + fwd * 1.2f, n.Rotation()), nullptr);
  // The driver does the stepping here, so that it can notice the faint and count it. The loop ends
  // at the first death, which keeps the count at exactly one.
  for (int i = 0; i < 60 * 20 && driver.Counts().deaths == 0; ++i) driver.Step(1);
  ASSERT_EQ(driver.Counts().deaths, 1) << "the wolf caught the weakened animal";
  EXPECT_EQ(driver.Counts().faintCauses, std::vector<std::string>{"a wolf"});
  const std::string summary = driver.Summary();
  // Searched for as a part, since the summary may hold more than the deaths; the cause has to
  // follow the count in brackets.
  EXPECT_NE(summary.find("deaths 1 (a wolf)"), std::string::npos) << summary;
}

}  // namespace
