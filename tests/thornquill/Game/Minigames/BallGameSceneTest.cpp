// The throwing minigames in the game scene as the game builds it: a giver offers basketball
// or football, Accept, the instructions and their start button, and play through the input
// layer (mouse drags aimed as a steady player aims) to the win screen; the lose window and
// its restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Minigames/BallToTarget.h"
#include "thornquill/Game/Minigames/Football.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Player/PlayerInput.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using Thornquill::Game::GameState;

struct Town : testing_support::GameTown {
  Town() : GameTown({.quiet = false}) {}
  // A mouse drag through the input layer.
  void Drag(glm::vec2 from, glm::vec2 by) {
    auto& in = engine::input::Input::Get();
    in.MouseMoved(from);
    in.MouseButtonDown(0, from);
    in.MouseMoved(from + by);
    in.MouseButtonUp(0, from + by);
    rt.StepFrames(1);
  }
  bool Outcome() { return Shown("GameCanvas/Win") || Shown("GameCanvas/QuestLose"); }
  bool Asleep() {
    auto* input = Animal().FindComponent<Thornquill::Game::PlayerInput>();
    return !Shown("MainCamera") && !Shown("GameCanvas/Hud") && !(input && input->Enabled());
  }
  // Accept the offer, and Start once the button takes taps; the countdown runs out.
  void AcceptAndStart(const std::string& setup) {
    ASSERT_TRUE(Shown("GameCanvas/QuestProposal"));
    Click("GameCanvas/QuestProposal/Accept", 1);
    ASSERT_TRUE(Shown(setup + "/Canvas/Instructions"));
    Seconds(0.3f);
    Click(setup + "/Canvas/Instructions/Start", 1);
    ASSERT_FALSE(Shown(setup + "/Canvas/Instructions"));
    Seconds(3.9f);
  }
};

// Where a world point shows on the screen through the minigame's camera (pixels, y down).
glm::vec2 ScreenOf(const engine::render::Camera& cam, const glm::vec3& p) {
  const glm::vec2 size = engine::input::Input::Get().ScreenSize();
  const glm::vec3 v = cam.WorldToViewport(p, size.x / size.y);
  return {v.x * size.x, v.y * size.y};
}

// The frontmost ball that waits to be thrown.
lv::SwipeBall* WaitingBall(lv::MiniGameBallToTargetSpawner& spawner) {
  lv::SwipeBall* best = nullptr;
  for (auto& r : spawner.spawnedObj) {
    lv::SwipeBall* b = r.Get();
    if (b && !b->touched && (!best || b->Node().Position().z > best->Node().Position().z)) best = b;
  }
  return best;
}

// The drag (pixels) whose throw sends `ball` through `to` with its velocity in the ratio the
// multipliers give. A throw is one step's force: Δv = F × step / mass. Solved for the time of
// flight T from y = vy·T − g·T²/2, with vz = |d|·fz·k, vx = dx·fx·k, vy = dy·fy·k.
glm::vec2 AimedDrag(const lv::SwipeBall& ball, const glm::vec3& to) {
  const float mass = ball.FindComponent<engine::RigidBody>()->Mass();
  const float k = engine::Time::FixedDeltaTime() / mass;
  const float g = -engine::PhysicsWorld::Get().Gravity().y;
  const glm::vec3 d = to - ball.Node().Position();
  const float forward = std::sqrt(std::max(d.z * d.z - d.x * d.x, 1e-4f));
  const float rise = ball.forceMultiplierY / ball.forceMultiplierZ * forward;
  const float T = std::sqrt(std::max(2.f * (rise - d.y) / g, 1e-4f));
  const float dx = d.x / T / (ball.forceMultiplierX * k);
  const float dy = (d.y + 0.5f * g * T * T) / T / (ball.forceMultiplierY * k);
  const float pixels =
      engine::input::Input::Get().ScreenSize().y / engine::input::Input::Get().Gestures().referenceHeight;
  return glm::vec2(dx, -dy) * pixels;
}

// The flight time of that throw (for leading a moving target).
float FlightTime(const lv::SwipeBall& ball, const glm::vec3& to) {
  const float g = -engine::PhysicsWorld::Get().Gravity().y;
  const glm::vec3 d = to - ball.Node().Position();
  const float forward = std::sqrt(std::max(d.z * d.z - d.x * d.x, 1e-4f));
  const float rise = ball.forceMultiplierY / ball.forceMultiplierZ * forward;
  return std::sqrt(std::max(2.f * (rise - d.y) / g, 1e-4f));
}

TEST(BallGameScene, AGiverOffersBasketballWhichIsThrownThroughTheHoopToTheWinScreen) {
  Town t;
  lv::Level& mission = t.OfferNext("basketball");
  const int gold = t.Gold();
  t.Meet("Schoolgirl");
  const std::string setup = "Mission basketball/Court";
  t.AcceptAndStart(setup);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  EXPECT_TRUE(t.Asleep());
  auto* rules = t.Find(setup)->FindComponent<lv::MiniGameBallToTarget>();
  ASSERT_NE(rules, nullptr);
  auto* spawner = rules->spawner.Get();
  ASSERT_NE(spawner, nullptr);
  engine::render::Camera* cam = spawner->cam.Get();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 rim = t.Find(setup + "/Hoop")->Node().Position();
  auto* scores = t.Find(setup + "/Canvas/Scores/Value")->FindComponent<engine::ui::Text>();
  EXPECT_EQ(scores->GetText(), "0/" + std::to_string(rules->needCorrectTargets));

  // A swipe that starts beside the balls throws nothing.
  t.Seconds(1.2f);
  ASSERT_NE(WaitingBall(*spawner), nullptr);
  t.Drag({40.f, 40.f}, {0.f, -300.f});
  t.rt.StepFrames(2);
  for (auto& r : spawner->spawnedObj) EXPECT_FALSE(r->touched);

  int throws = 0;
  for (int frame = 0; frame < 3000 && !t.Outcome(); ++frame) {
    lv::SwipeBall* ball = WaitingBall(*spawner);
    const bool flying =
        std::any_of(spawner->spawnedObj.begin(), spawner->spawnedObj.end(), [](auto& r) { return r && r->touched; });
    if (ball && !flying) {
      t.Drag(ScreenOf(*cam, ball->Node().Position()), AimedDrag(*ball, rim));
      ++throws;
    } else {
      t.rt.StepFrames(1);
    }
  }
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_EQ(rules->CurrentCorrectTargets(), rules->needCorrectTargets);
  EXPECT_LE(throws, rules->needCorrectTargets + 2) << "aimed throws go in";
  EXPECT_EQ(scores->GetText(),
            std::to_string(rules->needCorrectTargets) + "/" + std::to_string(rules->needCorrectTargets));
  EXPECT_FALSE(t.Asleep());
  EXPECT_FALSE(t.Shown(setup));
  EXPECT_EQ(t.Gold(), gold + mission.reward);
}

TEST(BallGameScene, BasketballLostToTheClockShowsItsLoseTextAndRestartsFresh) {
  Town t;
  lv::Level& mission = t.OfferNext("basketball");
  t.Meet("Angler");
  const std::string setup = "Mission basketball/Court";
  t.AcceptAndStart(setup);
  auto* rules = t.Find(setup)->FindComponent<lv::MiniGameBallToTarget>();
  ASSERT_NE(rules, nullptr);
  t.Seconds(rules->timeToFinish + 1.f);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
  EXPECT_EQ(t.Find("GameCanvas/QuestLose/Text")->FindComponent<engine::ui::Text>()->GetText(),
            engine::Localization::Get().Text("questLoseBasketball"));
  EXPECT_FALSE(t.Asleep());
  t.rt.Frame(2.f);
  t.Click("GameCanvas/QuestLose/Restart");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  EXPECT_TRUE(t.Shown(setup + "/Canvas/Instructions")) << "a fresh setup";
  EXPECT_TRUE(t.Asleep());
}

TEST(BallGameScene, AGiverOffersFootballWhoseGlidingTargetsAreKickedDownToTheWinScreen) {
  Town t;
  lv::Level& mission = t.OfferNext("football");
  // The save file counts offers by place in the list: it was appended as the 34th mission and
  // stays there as later missions are appended after it.
  const auto& levels = Thornquill::Data::GameData::Instance()->levelData->levels;
  ASSERT_GT(levels.size(), 33u);
  EXPECT_EQ(levels[33].get(), &mission) << "appended after the first 33 missions";
  const int gold = t.Gold();
  t.Meet("ParkKeeper");
  const std::string setup = "Mission football/Pitch";
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  t.Click("GameCanvas/QuestProposal/Accept", 1);
  auto* rules = t.Find(setup)->FindComponent<lv::MinigameFootball>();
  ASSERT_NE(rules, nullptr);
  auto* targets = rules->targetSpawner.Get();
  ASSERT_NE(targets, nullptr);
  // The targets glide already while the instructions show.
  t.Seconds(0.3f);
  ASSERT_FALSE(targets->spawnedObj.empty());
  t.Click(setup + "/Canvas/Instructions/Start", 1);
  t.Seconds(3.9f);
  EXPECT_LE(targets->spawnedObj.size(), targets->paths.size());
  auto* spawner = rules->spawner.Get();
  engine::render::Camera* cam = spawner->cam.Get();
  ASSERT_NE(cam, nullptr);

  int kicks = 0;
  for (int frame = 0; frame < 4000 && !t.Outcome(); ++frame) {
    lv::SwipeBall* ball = WaitingBall(*spawner);
    const bool flying =
        std::any_of(spawner->spawnedObj.begin(), spawner->spawnedObj.end(), [](auto& r) { return r && r->touched; });
    // The lowest gliding target, led by where its path takes it during the flight.
    lv::MinigamePath* aimAt = nullptr;
    for (auto& p : targets->paths)
      if (p && !p->activePath && p->target &&
          (!aimAt || p->target->Node().Position().y < aimAt->target->Node().Position().y))
        aimAt = p.Get();
    if (!ball || flying || !aimAt) {
      t.rt.StepFrames(1);
      continue;
    }
    glm::vec3 at = aimAt->target->Node().Position();
    for (int pass = 0; pass < 3; ++pass) {
      // The path's own smooth approach, step by step, over the flight (and the frame the
      // swipe takes to arrive).
      glm::vec3 p = aimAt->target->Node().Position();
      int index = aimAt->currentTargetPathPointIndex;
      const int steps = static_cast<int>(FlightTime(*ball, at) / engine::Time::FixedDeltaTime()) + 2;
      for (int s = 0; s < steps; ++s) {
        glm::vec3 point = aimAt->path[static_cast<std::size_t>(index)]->Node().Position();
        if (glm::distance(p, point) < lv::MinigamePath::kReachedDistance) {
          index = (index + 1) % static_cast<int>(aimAt->path.size());
          point = aimAt->path[static_cast<std::size_t>(index)]->Node().Position();
        }
        p += (point - p) * (engine::Time::FixedDeltaTime() / lv::MinigamePath::kApproachSeconds);
      }
      at = p;
    }
    t.Drag(ScreenOf(*cam, ball->Node().Position()), AimedDrag(*ball, at));
    ++kicks;
  }
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_EQ(rules->CurrentCorrectTargets(), rules->needCorrectTargets);
  EXPECT_LE(kicks, rules->needCorrectTargets * 2) << "most aimed kicks hit";
  EXPECT_FALSE(t.Asleep());
  EXPECT_FALSE(t.Shown(setup));
  EXPECT_EQ(t.Gold(), gold + mission.reward);
}

}  // namespace
