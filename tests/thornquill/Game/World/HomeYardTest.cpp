// The real game, headless: while the animal is in its home yard the town's spawners and
// path controllers hand nothing out there, what of theirs is near the yard goes back to the
// pool, and the town fills again once the animal is back out.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "tests/support/GameTown.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Paths/MovingObject.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Game/Spawning/Spawner.h"

namespace {

using namespace Thornquill::Game;

struct Game : testing_support::GameTown {
  Game() : GameTown({.quiet = false}) {}
  glm::vec3 At() { return Animal().Node().Position(); }
  std::vector<Spawner*> Spawners() {
    std::vector<Spawner*> out;
    auto* group = Find("Population/Spawners");
    for (int i = 0; i < group->Node().ChildCount(); ++i)
      out.push_back(group->Node().Child(i)->Owner().FindComponent<Spawner>());
    return out;
  }
  // The town's live animals, people and cars within `radius` of the animal.
  int LifeWithin(float radius) {
    int n = 0;
    auto near = [&](const engine::SceneComponent* c) { return glm::distance(c->Node().Position(), At()) < radius; };
    for (auto* b : rt.FindAll<AnimalBotBase>()) n += near(b);
    for (auto* h : rt.FindAll<Human>()) n += near(h);
    for (auto* c : rt.FindAll<Car>()) n += near(c);
    return n;
  }
};

TEST(HomeYard, TheTownSpawnsNothingInTheYardAndTakesBackWhatIsNearIt) {
  Game g;
  int spawned = 0;
  for (Spawner* s : g.Spawners()) s->Spawned.Subscribe([&](Bot&) { ++spawned; });
  for (auto& pc : GameState::instance->pathControllers) pc->Spawned.Subscribe([&](MovingObject&) { ++spawned; });

  // In through the home's door.
  auto* door = g.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  g.Animal().Node().SetPosition(door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(g.rt.StepUntil([&] { return g.rt.Scenes().Get("home") != nullptr; }, 120));
  g.rt.StepFrames(5);
  ASSERT_GT(g.At().x, 900.f) << "the animal stands in its yard";
  const int beforeYard = spawned;

  // Forty seconds in the yard: many spawn intervals of every spawner and controller.
  g.rt.StepFrames(60 * 40);
  ASSERT_NE(g.rt.Scenes().Get("home"), nullptr);
  EXPECT_GT(g.At().x, 900.f) << "the animal was taken out of its yard";
  EXPECT_EQ(spawned, beforeYard) << "the town spawned into the yard";
  EXPECT_EQ(g.LifeWithin(150.f), 0) << "wild animals or walkers in the yard";

  // Something of the town's near the yard (an animal and a person) goes back at the next recall.
  Spawner* streetAnimals = g.Find("Population/Spawners/streetAnimals")->FindComponent<Spawner>();
  PathController* pedestrians = g.Find("Population/Walkers/pedestrians")->FindComponent<PathController>();
  ASSERT_NE(streetAnimals, nullptr);
  ASSERT_NE(pedestrians, nullptr);
  auto& pool = engine::Pool::Get();
  engine::SceneObject* rat = pool.Acquire("Rat", g.At() + glm::vec3(6.f, 0.f, 4.f));
  engine::SceneObject* walker = pool.Acquire("Walker", g.At() + glm::vec3(-5.f, 0.f, 6.f));
  ASSERT_NE(rat, nullptr);
  ASSERT_NE(walker, nullptr);
  streetAnimals->spawnedObjects.emplace_back(rat->FindComponent<Bot>());
  pedestrians->spawnedObjects.emplace_back(walker->FindComponent<MovingObject>());
  g.rt.StepFrames(static_cast<int>(60 * (std::max(streetAnimals->spawnTime, pedestrians->spawnTime) + 0.5f)));
  EXPECT_FALSE(rat->ActiveSelf()) << "the animal near the yard is still out";
  EXPECT_FALSE(walker->ActiveSelf()) << "the person near the yard is still out";
  EXPECT_EQ(g.LifeWithin(150.f), 0);

  // Back out through the gate: the town fills again around the animal.
  auto* exit = g.rt.Scenes().Get("home")->Find("HomeYard/Exit");
  ASSERT_NE(exit, nullptr);
  g.Animal().Node().SetPosition(exit->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(g.rt.StepUntil([&] { return g.rt.Scenes().Get("home") == nullptr; }, 120));
  const int beforeTown = spawned;
  g.rt.StepFrames(60 * 20);
  EXPECT_GT(spawned, beforeTown) << "the town stays empty after the yard";
}

}  // namespace
