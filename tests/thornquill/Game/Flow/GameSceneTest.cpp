// The game scene as the game registers and builds it, headless: the hub's links as the scene
// decides them, the pause screen beside the end screens, and the win screen's reward.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/Scenes.h"

namespace {

using Thornquill::Game::GameLink;
using Thornquill::Game::GameState;
using Thornquill::Game::IAchievementLink;
using Thornquill::Game::IMissionLink;

struct World {
  testing_support::TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;

  // `links`: when given, the game scene is registered with these feature links instead of
  // the game's own.
  explicit World(Thornquill::Game::GameFeatureLinks links = nullptr) {
    engine::Application::SetDevelopmentBuild(true);  // F9 and F10 are development keys
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    if (links) Thornquill::Game::RegisterGameScene(rt, THORNQUILL_CONTENT_DIR, std::move(links));
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  ~World() { engine::Application::SetDevelopmentBuild(false); }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  engine::ui::Button* Button(const char* path) {
    auto* o = Find(path);
    return o ? o->FindComponent<engine::ui::Button>() : nullptr;
  }
  void Press(engine::input::Key k) {
    engine::input::Input::Get().KeyDown(k);
    rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(k);
    rt.StepFrames(1);
  }
  Thornquill::Data::MoneyData& Wallet() { return *Thornquill::Data::GameData::Instance()->moneyData; }
};

struct Missions : IMissionLink {
  bool running = false;
  bool HasCurrentMission() const override { return running; }
  void FinishMission() override {}
};

struct Achievements : IAchievementLink {
  GameState* listeningTo = nullptr;
  int starts = 0, stops = 0;
  void StartListen(GameState& hub) override {
    listeningTo = &hub;
    ++starts;
  }
  void StopListen() override { ++stops; }
};

TEST(GameScene, TheGameDecidesEveryLinkOfTheHub) {
  World w;
  EXPECT_FALSE(w.log.Contains("link is not set"));
  auto* hub = GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(hub->links.Undecided().empty());
  EXPECT_EQ(hub->links.missions.Get(), nullptr) << "no missions feature yet";
  EXPECT_EQ(hub->links.achievements.Get(), nullptr) << "no achievements feature yet";
}

TEST(GameScene, ALinkTheSceneLeavesUndecidedIsAnErrorOfItsBuildNamingIt) {
  World w([](engine::Scene&, GameState& hub) { hub.links.missions = GameLink<IMissionLink>::None(); });
  ASSERT_NE(GameState::instance.Get(), nullptr) << "the scene is still built";
  EXPECT_EQ(w.log.Count("link is not set"), 1);
  bool named = false;
  for (const auto& line : w.log.Lines())
    if (line.text.find("link is not set") != std::string::npos) {
      EXPECT_EQ(line.level, engine::LogLevel::Error);
      EXPECT_NE(line.text.find("'achievements'"), std::string::npos) << line.text;
      EXPECT_NE(line.text.find("'game'"), std::string::npos) << line.text;
      named = true;
    }
  EXPECT_TRUE(named);
}

TEST(GameScene, TheHubAsksTheLinksTheSceneSets) {
  Missions missions;
  Achievements achievements;
  World w([&](engine::Scene&, GameState& hub) {
    hub.links.missions = GameLink<IMissionLink>::To(missions);
    hub.links.achievements = GameLink<IAchievementLink>::To(achievements);
  });
  EXPECT_FALSE(w.log.Contains("link is not set"));
  GameState* hub = GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(achievements.starts, 1);
  EXPECT_EQ(achievements.listeningTo, hub) << "the achievements listen to this scene's hub";

  // The countdown of a winning mission ends: the hub asks the missions whether one runs.
  int wins = 0;
  hub->Win.Subscribe([&] { ++wins; });
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    missions.running = running;
    hub->StartTimer(1.f, true);
    w.rt.StepFrames(90);
    EXPECT_EQ(wins, running ? 1 : 0);
  }

  // Leaving the world stops the achievements.
  EXPECT_EQ(achievements.stops, 0);
  w.rt.Scenes().Load("menu");
  w.rt.StepFrames(2);
  EXPECT_EQ(achievements.stops, 1);
}

// Both end screens, each reached with the pause screen shut or open.
TEST(GameScene, WhileAnEndScreenIsUpThePauseScreenNeverLetsTheWorldRun) {
  struct Case {
    engine::input::Key key;  // F9 faints, F10 wins a practice mission
    const char* screen;
    bool pausedFirst;
  };
  for (Case c : {Case{engine::input::Key::F9, "GameCanvas/GameOver", false}, Case{engine::input::Key::F9, "GameCanvas/GameOver", true},
                 Case{engine::input::Key::F10, "GameCanvas/Win", false}, Case{engine::input::Key::F10, "GameCanvas/Win", true}}) {
    SCOPED_TRACE(testing::Message() << c.screen << (c.pausedFirst ? ", paused first" : ""));
    World w;
    auto* pauseButton = w.Button("GameCanvas/PauseButton");
    auto* pausePanel = w.Find("GameCanvas/Pause");
    auto* resume = w.Button("GameCanvas/Pause/Continue");
    ASSERT_TRUE(pauseButton && pausePanel && resume);
    if (c.pausedFirst) {
      ASSERT_TRUE(pauseButton->Click());
    }
    w.Press(c.key);
    auto* end = w.Find(c.screen);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(end->ActiveSelf());
    ASSERT_EQ(engine::Time::TimeScale(), 0.f);
    if (!c.pausedFirst) {
      pauseButton->Click();
      w.rt.StepFrames(1);
      EXPECT_FALSE(pausePanel->ActiveSelf()) << "the pause screen does not open over an end screen";
    }
    if (pausePanel->ActiveSelf()) {
      EXPECT_TRUE(resume->Click());
    }
    w.rt.StepFrames(2);
    EXPECT_FALSE(pausePanel->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the world stays stopped behind the end screen";
    EXPECT_TRUE(end->ActiveSelf());
    const float t = engine::Time::GameTime();
    w.rt.StepFrames(30);
    EXPECT_EQ(engine::Time::GameTime(), t);
  }
}

TEST(GameScene, TheWinScreensRewardedVideoDoublesTheRewardAndTheResumeButtonScalesInAfter3Point1Seconds) {
  World w;
  const int before = w.Wallet().Money();
  w.Press(engine::input::Key::F10);  // a practice mission won
  auto* finish = w.rt.FindFirst<Thornquill::Game::GameStateFinish>();
  ASSERT_NE(finish, nullptr);
  const int reward = finish->currentReward;
  ASSERT_GT(reward, 0);
  EXPECT_EQ(w.Wallet().Money(), before + reward);
  auto* resume = w.Find("GameCanvas/Win/Resume");
  ASSERT_NE(resume, nullptr);
  EXPECT_EQ(resume->Node().LocalScale().x, 0.f) << "the resume button waits";

  // The offline network in a development build: the video "plays" at once and pays.
  auto* twice = w.Find("GameCanvas/Win/DoubleReward");
  ASSERT_NE(twice, nullptr);
  ASSERT_TRUE(twice->ActiveInHierarchy());
  auto* button = twice->FindComponent<engine::ui::Button>();
  ASSERT_TRUE(button->Interactable());
  ASSERT_TRUE(button->Click());
  EXPECT_EQ(w.Wallet().Money(), before + 2 * reward);
  EXPECT_EQ(w.Find("GameCanvas/Win/Gold")->FindComponent<engine::ui::Text>()->GetText(), std::to_string(2 * reward));
  EXPECT_FALSE(twice->ActiveSelf()) << "the reward is doubled once";

  // Real time, while the world stands still: scaled in from 3.1 s over one second.
  w.rt.StepFrames(170);  // about 3.0 s since the win
  EXPECT_EQ(resume->Node().LocalScale().x, 0.f);
  w.rt.StepFrames(80);  // about 4.3 s
  EXPECT_FLOAT_EQ(resume->Node().LocalScale().x, 1.f);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
}

TEST(GameScene, WithoutALoadedVideoTheDoubleRewardIsShownButCannotBePressed) {
  World w;
  engine::Application::SetDevelopmentBuild(false);  // the offline network loads no video
  auto* finish = w.rt.FindFirst<Thornquill::Game::GameStateFinish>();
  ASSERT_NE(finish, nullptr);
  Thornquill::Data::Levels::Level mission;
  mission.reward = 100;
  mission.xpReward = 10;
  const int before = w.Wallet().Money();
  finish->Win({}, mission);
  w.rt.StepFrames(2);
  auto* twice = w.Find("GameCanvas/Win/DoubleReward");
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(twice->ActiveInHierarchy());
  auto* button = twice->FindComponent<engine::ui::Button>();
  EXPECT_FALSE(button->Interactable());
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(w.Wallet().Money(), before + finish->currentReward);
}

}  // namespace
