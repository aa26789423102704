// The town of the real game scene, headless: animals, people and cars come and go around
// the player as the content places them, the player's bites land on each of them, a small
// animal is a fight a level-1 animal wins and a large one is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Paths/PathPointSpawner.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

using namespace Thornquill::Game;

float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  Town() {
    rt.Service<engine::render::Renderer>();
    RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  ~Town() { engine::input::Input::Get().SetVirtualButton("Fire1", false); }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  CharacterStats& Stats() { return *GameState::instance->player; }
  // Every spawner and path controller of the town stops handing things out.
  void StopTheTown() {
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
  }
  // A template from the pool, just in front of the player's animal.
  // It faces the same way as the player's animal.
  engine::SceneObject& InFront(const char* name, float distance) {
    const auto& n = Animal().Node();
    glm::vec3 fwd = n.Forward();
    fwd.y = 0.f;
    fwd = glm::normalize(fwd);
    engine::SceneObject* o = engine::Pool::Get().Acquire(name, n.Position() + fwd * distance, n.Rotation());
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  // Bites as a player does: press, let go, again.
  void Bite(int times) {
    auto& in = engine::input::Input::Get();
    for (int i = 0; i < times; ++i) {
      in.SetVirtualButton("Fire1", true);
      rt.StepFrames(3);
      in.SetVirtualButton("Fire1", false);
      rt.StepFrames(40);
    }
  }
};

TEST(TownLife, AnimalsPeopleAndCarsComeAndGoAroundThePlayer) {
  Town t;
  const auto catalog = PopulationCatalog::Load(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "population.json");
  // Where each animal appeared, against where the player stood then.
  struct Appearance {
    std::string spawner, name;
    float ring;
    int groundLayer;
  };
  std::vector<Appearance> seen;
  auto* spawners = t.Find("Population/Spawners");
  ASSERT_NE(spawners, nullptr);
  ASSERT_EQ(spawners->Node().ChildCount(), 5);
  for (int i = 0; i < spawners->Node().ChildCount(); ++i) {
    auto* s = spawners->Node().Child(i)->Owner().FindComponent<Spawner>();
    ASSERT_NE(s, nullptr);
    const std::string id = s->Owner().Name();
    s->Spawned.Subscribe([&t, &seen, id](Bot& b) {
      const glm::vec3 at = b.Node().Position();
      auto hit = engine::PhysicsWorld::Get().Raycast(at + glm::vec3(0.f, 50.f, 0.f), {0.f, -1.f, 0.f}, 100.f,
                                                     engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding),
                                                     engine::QueryTriggers::Ignore);
      seen.push_back({id, b.Owner().Name(), Flat(at, t.Animal().Node().Position()), hit ? hit->layer : -1});
    });
  }
  t.rt.StepFrames(60 * 40);

  const int ground = engine::Layers::NameToLayer(WorldLayers::kGround);
  std::set<std::string> kinds;
  for (const auto& a : seen) {
    if (a.spawner == "pondBirds") continue;  // on the pond's bed, under the water
    EXPECT_GE(a.ring, a.spawner == "bigAnimals" ? 35.f - 0.5f : 25.f - 0.5f) << a.name << " from " << a.spawner;
    EXPECT_LE(a.ring, a.spawner == "bigAnimals" ? 70.f + 0.5f : 60.f + 0.5f) << a.name << " from " << a.spawner;
    EXPECT_EQ(a.groundLayer, ground) << a.name << " appeared on a roof or a wall";
    kinds.insert(a.name);
  }
  EXPECT_GE(kinds.size(), 4u) << "several species come out";
  const auto* street = catalog.FindTable("street");
  for (const auto& a : seen) {
    if (a.spawner != "streetAnimals") continue;
    EXPECT_NE(std::find(street->names.begin(), street->names.end(), a.name), street->names.end()) << a.name;
  }

  // They walk, and their models show it.
  int walking = 0;
  for (auto* bot : t.rt.FindAll<AnimalBotBase>())
    if (auto* m = bot->Owner().FindComponentInChildren<engine::render::AnimalModel>(); m && m->motion.speed > 0.3f)
      ++walking;
  EXPECT_GT(walking, 0);

  // People keep to the footpaths and cars to the roads, near the player.
  const auto people = t.rt.FindAll<Human>();
  const auto cars = t.rt.FindAll<Car>();
  EXPECT_GE(people.size(), 3u);
  EXPECT_GE(cars.size(), 1u);
  auto* footpaths = t.Find("Population/Footpaths");
  auto* roads = t.Find("Population/Roads");
  for (auto* h : people) {
    ASSERT_TRUE(h->target) << h->Owner().Name();
    EXPECT_EQ(h->target->Node().Parent(), &footpaths->Node()) << h->Owner().Name() << " walks a road";
    EXPECT_LE(Flat(h->Node().Position(), t.Animal().Node().Position()), 90.f + 10.f);
  }
  for (auto* c : cars) {
    ASSERT_TRUE(c->target) << c->Owner().Name();
    EXPECT_EQ(c->target->Node().Parent(), &roads->Node()) << c->Owner().Name() << " drives a footpath";
  }
  // Every walker stands on the ground with a soft shadow of its own under it.
  for (auto* h : people) EXPECT_NE(h->Owner().Node().Find("ContactShadow"), nullptr) << h->Owner().Name();
  for (auto* c : cars) EXPECT_NE(c->Owner().Node().Find("ContactShadow"), nullptr) << c->Owner().Name();
}

TEST(TownLife, TheAnimalsBiteLandsOnAnAnimalAPersonAndACar) {
  Town t;
  t.StopTheTown();
  t.rt.StepFrames(2);
  auto& rat = t.InFront("Rat", 0.8f);
  auto* bot = rat.FindComponent<AnimalBotBase>();
  ASSERT_NE(bot, nullptr);
  t.rt.StepFrames(2);
  const float before = bot->currHealth;
  t.Bite(1);
  EXPECT_LT(bot->currHealth, before) << "the rat took the bite";
  engine::Pool::Get().Release(rat);

  auto& walker = t.InFront("Walker", 0.9f);
  auto* human = walker.FindComponent<Human>();
  ASSERT_NE(human, nullptr);
  t.rt.StepFrames(2);
  t.Bite(1);
  EXPECT_TRUE(human->enemy) << "the person knows who bit it";
  engine::Pool::Get().Release(walker);

  auto& taxi = t.InFront("Taxi", 2.9f);  // its tail just ahead
  auto* car = taxi.FindComponent<Car>();
  ASSERT_NE(car, nullptr);
  t.rt.StepFrames(2);
  t.Bite(2);
  EXPECT_TRUE(car->destroyed) << "a bite wrecks a car";
}

TEST(TownLife, ALevelOneAnimalBeatsARatAndEatsItButABearIsTooMuch) {
  Town t;
  t.StopTheTown();
  t.Stats().SetHealth(t.Stats().MaxHealth());
  t.rt.StepFrames(2);
  std::vector<std::string> kills;
  GameState::instance->BotKill.Subscribe([&](const std::string& name) { kills.push_back(name); });
  auto& rat = t.InFront("Rat", 0.8f);
  auto* bot = rat.FindComponent<AnimalBotBase>();
  for (int i = 0; i < 12 && !bot->IsDead(); ++i) {
    // It may step aside between bites: put it back in front.
    const auto& n = t.Animal().Node();
    rat.Node().SetPosition(n.Position() + glm::normalize(glm::vec3(n.Forward().x, 0.f, n.Forward().z)) * 0.8f);
    t.Bite(1);
  }
  ASSERT_TRUE(bot->IsDead());
  EXPECT_EQ(kills, std::vector<std::string>{"Rat"});
  EXPECT_GT(t.Stats().Health(), 0.5f * t.Stats().MaxHealth()) << "a rat is no danger";
  // The body is food while the animal stands by it.
  t.rt.StepFrames(10);
  auto* food = GameState::instance->foodController.Get();
  ASSERT_NE(food, nullptr);
  EXPECT_FALSE(food->eatables.empty());

  t.Stats().SetHealth(t.Stats().MaxHealth());
  auto& bear = t.InFront("Bear", 1.4f);
  ASSERT_NE(bear.FindComponent<AnimalBotBase>(), nullptr);
  const float full = t.Stats().Health();
  t.rt.StepFrames(60 * 8);
  EXPECT_LT(t.Stats().Health(), 0.5f * full) << "a bear's bites take a level-1 animal down fast";
}

TEST(TownLife, AutoplayFightsAndCountsKillsBySpecies) {
  Town t;
  AutoPlayDriver driver(t.rt);
  ASSERT_TRUE(driver.Playing());
  // Fighting, not missions: no giver offers one (the world a faint loads has its givers too).
  for (int second = 0; second < 300; ++second) {
    if (auto* givers = t.Find("QuestGivers")) givers->SetActive(false);
    driver.Step(60);
  }
  EXPECT_TRUE(driver.Playing()) << "after a faint the new world is played on";
  int kills = 0;
  for (const auto& [name, n] : driver.Counts().kills) kills += n;
  EXPECT_GE(kills, 1);
  const std::string summary = driver.Summary();
  EXPECT_NE(summary.find("kills " + std::to_string(kills)), std::string::npos) << summary;
  EXPECT_NE(summary.find("deaths " + std::to_string(driver.Counts().deaths)), std::string::npos) << summary;
}

// A car that appears where the animal stands throws it out of the town: a walker starts on
// a node only when the player is farther from it than the controller's clearance.
TEST(TownLife, APathControllerPlacesNoWalkerOntoThePlayer) {
  Town t;
  t.StopTheTown();
  struct Case {
    const char* controller;
    const char* walker;
  };
  for (const Case& c : {Case{"traffic", "Hatchback"}, Case{"pedestrians", "Walker"}}) {
    SCOPED_TRACE(c.controller);
    for (auto& pc : GameState::instance->pathControllers) pc->ReturnToPoolAllBots();
    t.rt.StepFrames(2);
    auto* controllerObj = t.Find((std::string("Population/Walkers/") + c.controller).c_str());
    ASSERT_NE(controllerObj, nullptr);
    auto& controller = *controllerObj->FindComponent<PathController>();
    const float clear = controller.playerClearance;
    ASSERT_GT(clear, 4.f) << "a car is longer than that";
    // A zone with a node to stand on and another one well away from it.
    PathPointSpawner* zone = nullptr;
    engine::SceneObject *on = nullptr, *away = nullptr;
    for (auto& z : controller.spawners) {
      if (zone) break;
      for (auto& a : z->objects)
        for (auto& b : z->objects)
          if (!zone && a && b && Flat(a->Node().Position(), b->Node().Position()) > clear + 5.f) {
            zone = z.Get();
            on = a.Get();
            away = b.Get();
          }
    }
    ASSERT_NE(zone, nullptr) << "no zone with two nodes far apart";
    // The spawn's reference point falls where the animal stands, on the node.
    controller.spawnMinRadius = 0.f;
    controller.spawnMaxRadius = 0.5f;
    controller.spawners = {zone};
    OnLevelLoadTeleport::PlaceAt(t.Animal(), on->Node().Position() + glm::vec3(0.f, 0.1f, 0.f),
                                 t.Animal().Node().Rotation());
    t.rt.StepFrames(5);
    zone->activeSpawner = true;
    int spawned = 0;
    auto token = controller.Spawned.Subscribe([&](MovingObject&) { ++spawned; });

    zone->objects = {on};
    for (int i = 0; i < 5; ++i) controller.Spawn(c.walker);
    EXPECT_EQ(spawned, 0) << "a walker was started on the player";
    EXPECT_TRUE(controller.spawnedObjects.empty());

    // The same spawn onto the node away from the animal goes ahead.
    zone->objects = {away};
    controller.Spawn(c.walker);
    EXPECT_EQ(spawned, 1);
    ASSERT_EQ(controller.spawnedObjects.size(), 1u);
    EXPECT_GT(Flat(controller.spawnedObjects[0]->Node().Position(), t.Animal().Node().Position()), clear);
    controller.Spawned.Unsubscribe(token);
    controller.ReturnToPoolAllBots();
  }
}

}  // namespace
