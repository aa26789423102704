// The state hash of the town as the game builds it: every part of the simulation it covers
// moves it, and putting the part back brings the same hash back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Replay/StateHash.h"

using namespace Thornquill::Game;

namespace {

// Members are destroyed in reverse order, so the runtime and its scenes go before the temporary
// directory does. The constructor loads "boot" before "game" and then runs 600 frames, because the
// tests look for animals, people and cars among live objects and stop at an assertion if there are
// none.
struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  Town() {
    rt.Service<engine::render::Renderer>();
    RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    // Long enough for animals, people and cars to come out.
    rt.StepFrames(600);
  }
  // Looks the node up in the active scene on each call and checks no step of the path, so it needs
  // the "game" scene loaded and a model under Player/Models.
  engine::SceneNode& AnimalBody() {
    return rt.Scenes().Active()->Find("Player/Models")->Node().Child(0)->Owner().Node();
  }
};

// Changes one thing and gives back what undoes it.
template <class T>
std::function<void()> Nudge(T& value, T by) {
  // The undo holds a reference, so the value must outlive it. Undoing by subtraction gives back
  // the same bits only when the float steps are exact, as whole and half steps are for values of
  // ordinary size: 100 - 1 = 99, then 99 + 1 = 100.
  value += by;
  return [&value, by] { value -= by; };
}

// Stores the old position instead of subtracting the step, because 0.01 has no exact binary form
// and adding then subtracting it could leave a last-bit difference that an exact hash comparison
// would report.
std::function<void()> Move(engine::SceneNode& node) {
  const glm::vec3 was = node.LocalPosition();
  node.SetLocalPosition(was + glm::vec3(0.01f, 0.f, 0.f));
  return [&node, was] { node.SetLocalPosition(was); };
}

TEST(StateHash, EveryPartOfTheSimulationMovesTheHashAndPuttingItBackRestoresIt) {
  Town town;
  auto* hub = GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(hub->player);
  auto animals = town.rt.FindAll<AnimalBotBase>();
  auto people = town.rt.FindAll<Human>();
  auto cars = town.rt.FindAll<Car>();
  ASSERT_FALSE(animals.empty());
  ASSERT_FALSE(people.empty());
  ASSERT_FALSE(cars.empty());
  auto* money = Thornquill::Data::GameData::Instance()->moneyData;
  ASSERT_NE(money, nullptr);

  // Calling change applies the change and returns the function that reverts it.
  struct Case {
    std::string what;
    std::function<std::function<void()>()> change;
  };
  const std::vector<Case> cases = {
      {"the animal's body moves", [&] { return Move(town.AnimalBody()); }},
      {"the animal turns",
       [&] {
         // A turn of about 4.6 degrees around the local Y axis (twice the arctangent of 0.04 /
         // 0.999), normalised so the rotation stays a unit quaternion.
         engine::SceneNode& n = town.AnimalBody();
         const glm::quat was = n.LocalRotation();
         n.SetLocalRotation(glm::normalize(was * glm::quat(0.999f, 0.f, 0.04f, 0.f)));
         return std::function<void()>([&n, was] { n.SetLocalRotation(was); });
       }},
      {"the player's health", [&] { return Nudge(hub->player->health, -1.f); }},
      {"the player's energy", [&] { return Nudge(hub->player->energy, -1.f); }},
      {"the wallet's gold", [&] { return Nudge(money->money, 1); }},
      {"the wallet's food", [&] { return Nudge(money->food, 1); }},
      {"an animal's health", [&] { return Nudge(animals.back()->currHealth, -1.f); }},
      {"an animal moves", [&] { return Move(animals.back()->Node()); }},
      {"a person moves", [&] { return Move(people.back()->Node()); }},
      {"a car's damage", [&] { return Nudge(cars.back()->health, -0.5f); }},
      {"a car moves", [&] { return Move(cars.back()->Node()); }},
      {"the mission's scores", [&] { return Nudge(hub->scores, 5); }},
      {"the mission's multiplier", [&] { return Nudge(hub->scoresMultiplier, -1.f); }},
  };
  // No frame is stepped from here on, so a different hash can only come from the case's own
  // change. The cases share this one base, which is why each is undone before the next begins.
  const std::uint64_t base = HashGameState(town.rt);
  for (const Case& c : cases) {
    auto undo = c.change();
    EXPECT_NE(HashGameState(town.rt), base) << c.what;
    undo();
    EXPECT_EQ(HashGameState(town.rt), base) << c.what << " put back";
  }
}

struct Missions : IMissionLink {
  bool running = false;
  bool HasCurrentMission() const override { return running; }
  void FinishMission() override { running = false; }
};

TEST(StateHash, AMissionStartingMovesTheHash) {
  Town town;
  auto* hub = GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  // The stub is a local declared after the town and dies before it, so the old links are put back
  // at the end to keep the hub from pointing at a dead object.
  const GameLinks was = hub->links;
  Missions missions;
  hub->links.missions = GameLink<IMissionLink>::To(missions);
  // Taken after the stub is linked, so the comparison covers the running flag alone and not the
  // swap of links.
  const std::uint64_t idle = HashGameState(town.rt);
  missions.running = true;
  EXPECT_NE(HashGameState(town.rt), idle);
  missions.FinishMission();
  EXPECT_EQ(HashGameState(town.rt), idle);
  hub->links = was;
}

TEST(StateHash, AnAnimalThatLeavesTheTownLeavesTheHash) {
  Town town;
  const std::uint64_t base = HashGameState(town.rt);
  // The list is fetched while the animal is active and reused afterwards, so switching it back on
  // does not depend on finding an inactive object.
  auto animals = town.rt.FindAll<AnimalBotBase>();
  ASSERT_FALSE(animals.empty());
  animals.front()->Owner().SetActive(false);
  EXPECT_NE(HashGameState(town.rt), base);
  animals.front()->Owner().SetActive(true);
  EXPECT_EQ(HashGameState(town.rt), base);
}

}  // namespace
