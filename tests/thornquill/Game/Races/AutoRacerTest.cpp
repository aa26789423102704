// The computer player's way through a race and a follow run, driving the real player's
// animal through its input (the stick and the sprint button, as the autoplay does) in the
// game scene: every shipped race and follow run is won that way, against the real
// contestants and leaders.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Races/AutoRacer.h"
#include "thornquill/Game/Races/Race.h"

namespace {

struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  int wins = 0, loses = 0;
  Town() {
    engine::Application::SetDevelopmentBuild(false);
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
    Hub().Win.Subscribe([this] { ++wins; });
    Hub().Lose.Subscribe([this] { ++loses; });
  }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  Thornquill::Game::GameState& Hub() { return *Thornquill::Game::GameState::instance.Get(); }
  Thornquill::Data::Levels::Level& Level(const std::string& id) {
    for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels)
      if (l->assetName == id) return *l;
    throw std::runtime_error("no mission " + id);
  }
  // One frame of the stick: turn toward the step's target, forward, sprint when it says.
  void Drive() {
    auto& in = engine::input::Input::Get();
    const glm::vec3 here = Animal().Node().Position();
    const auto step = Thornquill::Game::AutoRaceStepFor(here);
    float turn = 0.f, ahead = 0.f;
    if (step) {
      const glm::vec3 f = Animal().Node().Forward();
      float a = std::atan2(step->target.x - here.x, step->target.z - here.z) - std::atan2(f.x, f.z);
      a = std::remainder(a, 6.2831853f);
      turn = std::abs(a) < 0.08f ? 0.f : std::copysign(std::clamp(std::abs(a) / 0.7f, 0.45f, 1.f), a);
      ahead = std::abs(a) < 1.2f ? 1.f : 0.25f;
      if (glm::length(glm::vec2(step->target.x - here.x, step->target.z - here.z)) < 1.5f) ahead = 0.f;
    }
    in.SetVirtualAxis("Horizontal", turn);
    in.SetVirtualAxis("Vertical", ahead);
    in.SetVirtualButton("Fire3", step && step->sprint);
    rt.StepFrames(1);
  }
};

TEST(AutoRacer, WinsEveryShippedRaceAndFollowRun) {
  Town t;
  for (const char* id : {"raceDog", "raceCatTime", "raceSwim", "followCat", "followDog"}) {
    SCOPED_TRACE(id);
    t.wins = t.loses = 0;
    auto* stats = t.Hub().player.Get();
    stats->SetEnergy(stats->MaxEnergy());
    stats->SetHealth(stats->MaxHealth());
    t.Hub().questController->StartQuest(t.Level(id));
    for (int frame = 0; frame < 60 * 180 && t.wins + t.loses == 0; ++frame) t.Drive();
    const glm::vec3 at = t.Animal().Node().Position();
    EXPECT_EQ(t.wins, 1) << "ended at " << at.x << ", " << at.z;
    EXPECT_EQ(t.loses, 0);
    EXPECT_FALSE(Thornquill::Game::AutoRaceStepFor(t.Animal().Node().Position()).has_value()) << "decided";
    // Back to play as a player would: the win screen's button.
    t.rt.Frame(4.f);
    auto* win = t.Hub().questController->questGUI->winMenu.Get();
    ASSERT_NE(win, nullptr);
    if (win->Shown()) {
      EXPECT_TRUE(win->resumeButton->Click());
    }
    if (t.Hub().questController->currentQuest) t.Hub().questController->FinishQuest();
    engine::input::Input::Get().SetVirtualAxis("Vertical", 0.f);
    engine::input::Input::Get().SetVirtualButton("Fire3", false);
    t.rt.StepFrames(3);
  }
}

// A player who stays on the start line loses every shipped race: each contestant can run its
// whole course on the town's navigation surface (the swimming race's through the pond).
TEST(AutoRacer, ContestantsRunEveryShippedCourseToTheEnd) {
  Town t;
  for (const char* id : {"raceDog", "raceCatTime", "raceSwim"}) {
    SCOPED_TRACE(id);
    t.wins = t.loses = 0;
    t.Hub().questController->StartQuest(t.Level(id));
    t.rt.StepFrames(2);
    auto* race = t.rt.FindFirst<Thornquill::Data::Levels::RaceQuest>();
    ASSERT_NE(race, nullptr);
    // Counted when the race is lost (the race goes with its mission in that frame).
    int finished = 0;
    auto token = t.Hub().Lose.Subscribe([&] {
      for (auto& c : race->contestants) finished += c->finished;
    });
    ASSERT_TRUE(t.rt.StepUntil([&] { return t.loses > 0; }, 60 * 120));
    t.Hub().Lose.Unsubscribe(token);
    EXPECT_EQ(finished, 1) << "the first one in ends the race";
    EXPECT_EQ(t.wins, 0);
    t.rt.Frame(2.f);
    auto* lose = t.Hub().questController->questGUI->loseGUIController.Get();
    ASSERT_NE(lose, nullptr);
    EXPECT_TRUE(lose->continueButton->Click());
    t.rt.StepFrames(3);
  }
}

}  // namespace
