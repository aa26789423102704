// The game scene as the game registers and builds it, headless: the hub's links as the scene
// decides them, the pause screen beside the end screens, pausing from the keyboard and
// controllers, navigating the screens, and the win screen's reward; in a real offscreen
// window, the pause when the window goes to the background.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Flow/GameScreens.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/Scenes.h"
#include "thornquill/Game/Food/Eatable.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Home/HomeScene.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Interface/GameMessage.h"
#include "thornquill/Game/Interface/PauseState.h"
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"

namespace {

using engine::input::Key;
using engine::input::PadButton;
using Thornquill::Game::GameLink;
using Thornquill::Game::GameState;
using Thornquill::Game::IAchievementLink;
using Thornquill::Game::IMissionLink;

// Runs the registered game scene from boot to play and checks its links, pausing, end screens, HUD
// layout and first-game hints. Input goes through the engine's input layer, frames are stepped by
// hand, and the outcome is read from the scene's objects, the time scale and the stored data. Most
// tests make a fresh World for each case, since an end screen or a stored preference would carry
// over into the next one. The focus test uses a real offscreen window instead, because it needs
// window events.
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
    // Registers the game scene once more after the normal registration and before it is loaded, so
    // the load below builds it with the given links.
    if (links) Thornquill::Game::RegisterGameScene(rt, THORNQUILL_CONTENT_DIR, std::move(links));
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  // The flag is set through a static call and outlives this World, so it is put back for the next
  // test.
  ~World() { engine::Application::SetDevelopmentBuild(false); }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  engine::ui::Button* Button(const char* path) {
    auto* o = Find(path);
    // Gives null both for a missing object and for one without a button, so callers check a single
    // result.
    return o ? o->FindComponent<engine::ui::Button>() : nullptr;
  }
  void Press(engine::input::Key k) {
    engine::input::Input::Get().KeyDown(k);
    // Key down and key up each get a frame of their own, so one press takes two frames and is seen
    // as held and then released.
    rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(k);
    rt.StepFrames(1);
  }
  void PressPad(PadButton b) {
    auto& in = engine::input::Input::Get();
    // Connects the pad on each press, so a test needs no set-up of its own before using a
    // controller.
    in.PadConnected(0);
    in.PadButtonDown(0, b);
    rt.StepFrames(1);
    in.PadButtonUp(0, b);
    rt.StepFrames(1);
  }
  // The mouse goes down and up on the button before the next frame.
  void QueueClick(const char* path) {
    engine::ui::Button* b = Button(path);
    // A failed ASSERT leaves just this helper and the calling test runs on, so its later checks
    // may fail as well.
    ASSERT_NE(b, nullptr) << path;
    glm::vec2 c[4];
    ASSERT_TRUE(engine::ui::UISystem::ScreenCorners(*b, c)) << path;
    // The mean of the four corners is the button's centre, whatever its size or place on the
    // screen.
    const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    // No frame is stepped here: the caller does that, and can add a key press to the same frame
    // first.
    in.MouseButtonUp(0, at);
  }
  bool Shown(const char* path) {
    auto* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  // Paused and Running are not opposites. With an end screen up, the pause screen is hidden and
  // time stands still, so both are false.
  bool Paused() { return Shown("GameCanvas/Pause") && engine::Time::TimeScale() == 0.f; }
  bool Running() { return !Shown("GameCanvas/Pause") && engine::Time::TimeScale() == 1.f; }
  Thornquill::Data::MoneyData& Wallet() { return *Thornquill::Data::GameData::Instance()->moneyData; }
};

// Stands in for the missions with an answer the test can switch between calls.
struct Missions : IMissionLink {
  bool running = false;
  bool HasCurrentMission() const override { return running; }
  void FinishMission() override {}
};

// Records which hub started the listening and how often it was started and stopped.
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
  ASSERT_NE(hub->questController.Get(), nullptr);
  // Both sides are compared as the interface pointer, since the link holds the controller under
  // that type.
  EXPECT_EQ(hub->links.missions.Get(), static_cast<IMissionLink*>(hub->questController.Get()))
      << "the missions are the scene's quest controller";
  EXPECT_EQ(hub->links.achievements.Get(), nullptr) << "no achievements feature yet";
}

TEST(GameScene, ALinkTheSceneLeavesUndecidedIsAnErrorOfItsBuildNamingIt) {
  // None is itself a decision, so the missions count as settled here and the achievements alone
  // are left open.
  World w([](engine::Scene&, GameState& hub) { hub.links.missions = GameLink<IMissionLink>::None(); });
  ASSERT_NE(GameState::instance.Get(), nullptr) << "the scene is still built";
  EXPECT_EQ(w.log.Count("link is not set"), 1);
  // Guards the checks inside the loop, which would pass unnoticed if no line matched.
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
  // The count of wins runs on over both rounds: without a mission the countdown brings none, and
  // with one it brings the first.
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    missions.running = running;
    hub->StartTimer(1.f, true);
    // Ninety frames are about a second and a half, enough for the one-second countdown to run out.
    w.rt.StepFrames(90);
    EXPECT_EQ(wins, running ? 1 : 0);
  }

  // Leaving the world stops the achievements.
  EXPECT_EQ(achievements.stops, 0);
  // Loading the menu takes the hub's scene away, which must stop the listening exactly once.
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
  for (Case c : {Case{engine::input::Key::F9, "GameCanvas/GameOver", false},
                 Case{engine::input::Key::F9, "GameCanvas/GameOver", true},
                 Case{engine::input::Key::F10, "GameCanvas/Win", false},
                 Case{engine::input::Key::F10, "GameCanvas/Win", true}}) {
    SCOPED_TRACE(testing::Message() << c.screen << (c.pausedFirst ? ", paused first" : ""));
    // A new World for each case, as an end screen cannot be undone for the next.
    World w;
    auto* pauseButton = w.Button("GameCanvas/Hud/PauseButton");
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
    // With the pause screen shut, it is tried after the end screen has come up. The result of
    // Click is not checked, since it matters only that the panel stays closed.
    if (!c.pausedFirst) {
      pauseButton->Click();
      w.rt.StepFrames(1);
      EXPECT_FALSE(pausePanel->ActiveSelf()) << "the pause screen does not open over an end screen";
    }
    // The end screen may have closed the pause screen by itself. If it is still open, Continue
    // must close it without starting the clock that the end screen has stopped.
    if (pausePanel->ActiveSelf()) {
      EXPECT_TRUE(resume->Click());
    }
    w.rt.StepFrames(2);
    EXPECT_FALSE(pausePanel->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the world stays stopped behind the end screen";
    EXPECT_TRUE(end->ActiveSelf());
    // The time scale alone could be right while the clock still moved, so the clock itself is read
    // over thirty frames and must not change at all.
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
  // The amount is read from the finished mission, so the test does not depend on what the practice
  // mission pays.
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
  // The win has already paid the reward once, so the video adds it a second time: a reward of 50
  // would put the wallet at before + 100.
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
  // Turned off only now, because the World's constructor turns it on.
  engine::Application::SetDevelopmentBuild(false);  // the offline network loads no video
  auto* finish = w.rt.FindFirst<Thornquill::Game::GameStateFinish>();
  ASSERT_NE(finish, nullptr);
  // F10 does nothing without the development flag, so the mission is made by hand and given to Win
  // directly.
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
  // Compared with currentReward rather than the 100 above, so the check does not depend on how Win
  // arrives at the amount; the refused click must have added nothing to it.
  EXPECT_EQ(w.Wallet().Money(), before + finish->currentReward);
}

// P, Escape and the controller's Start (and its B, back) each pause and resume.
TEST(GameScene, ThePauseKeysAndControllerButtonsPauseAndResume) {
  // The pad flag decides whether key or button is used; the other field is a filler for that case.
  struct Case {
    const char* name;
    bool pad;
    Key key;
    PadButton button;
  };
  for (Case c :
       {Case{"P", false, Key::P, PadButton::Start}, Case{"Escape", false, Key::Escape, PadButton::Start},
        Case{"pad Start", true, Key::None, PadButton::Start}, Case{"pad B", true, Key::None, PadButton::East}}) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_TRUE(w.Running());
    // The second round shows that pausing still works after a resume.
    for (int round = 0; round < 2; ++round) {
      c.pad ? w.PressPad(c.button) : w.Press(c.key);
      EXPECT_TRUE(w.Paused());
      const float t = engine::Time::GameTime();
      w.rt.StepFrames(10);
      EXPECT_EQ(engine::Time::GameTime(), t) << "the clock stands still";
      c.pad ? w.PressPad(c.button) : w.Press(c.key);
      EXPECT_TRUE(w.Running());
    }
  }
}

// Back closes the window that is open, and only with none open pauses; the pause key waits
// for the window to be closed.
TEST(GameScene, BackClosesTheOpenWindowFirstAndPausesOnlyWithNoneOpen) {
  // One window is opened from code and the other through its HUD button, so both ways of opening
  // are covered.
  struct Case {
    const char* window;
    bool message;  // the message window (else the upgrade shop)
  };
  for (Case c : {Case{"GameCanvas/Message", true}, Case{"GameCanvas/Upgrades", false}}) {
    SCOPED_TRACE(c.window);
    World w;
    if (c.message)
      GameState::instance->gameMessage->ShowWithPause("Paused", "");
    else
      ASSERT_TRUE(w.Button("GameCanvas/Hud/UpgradesButton")->Click());
    w.rt.StepFrames(2);
    ASSERT_TRUE(w.Shown(c.window));
    // The pause key must do neither thing: not open the pause screen, and not close the window.
    w.Press(Key::P);
    EXPECT_FALSE(w.Shown("GameCanvas/Pause")) << "the pause key waits for the window";
    EXPECT_TRUE(w.Shown(c.window));
    w.Press(Key::Escape);
    EXPECT_FALSE(w.Shown(c.window)) << "back closed it";
    // Running also asks for a time scale of 1, so closing the window must give back the time it
    // had stopped.
    EXPECT_TRUE(w.Running()) << "and did not pause as well";
    // The same key again, now with no window left to close, falls through to pausing.
    w.Press(Key::Escape);
    EXPECT_TRUE(w.Paused()) << "with nothing open, back pauses";
  }
}

// A press never closes the screen and opens it again (or the other way round) in one frame:
// a click on a screen button and a key in the same frame do one thing.
TEST(GameScene, AClickAndAPauseKeyInOneFrameDoOneThing) {
  // The click is aimed at the button that matches the state, so click and key each ask for the
  // same change.
  struct Case {
    bool pausedBefore;
    const char* click;
    Key key;
  };
  for (Case c :
       {Case{false, "GameCanvas/Hud/PauseButton", Key::Escape}, Case{false, "GameCanvas/Hud/PauseButton", Key::P},
        Case{true, "GameCanvas/Pause/Continue", Key::Escape}, Case{true, "GameCanvas/Pause/Continue", Key::P}}) {
    SCOPED_TRACE(testing::Message() << c.click << " with key " << int(c.key));
    World w;
    if (c.pausedBefore) w.Press(Key::P);
    ASSERT_EQ(w.Paused(), c.pausedBefore);
    w.QueueClick(c.click);
    // The key goes down after the queued click and before the frame is stepped, so both reach the
    // game in one frame.
    engine::input::Input::Get().KeyDown(c.key);
    w.rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(c.key);
    w.rt.StepFrames(2);
    // If both had acted, the second would have undone the first and the state would be back at
    // pausedBefore. The two extra frames above also catch a change that comes late.
    EXPECT_EQ(w.Paused(), !c.pausedBefore);
    EXPECT_EQ(w.Running(), c.pausedBefore);
  }
}

TEST(GameScene, ThePauseKeysDoNothingWhileAnEndScreenIsUp) {
  for (Key end : {Key::F9, Key::F10}) {
    SCOPED_TRACE(int(end));
    World w;
    w.Press(end);
    // F9 leads to the game over screen and F10 to the win screen; either one will do for this
    // test.
    ASSERT_TRUE(w.Shown("GameCanvas/GameOver") || w.Shown("GameCanvas/Win"));
    for (Key k : {Key::P, Key::Escape}) {
      w.Press(k);
      EXPECT_FALSE(w.Shown("GameCanvas/Pause"));
      // Checked beside the hidden panel, since a key could also start the clock without showing
      // anything.
      EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    }
    w.PressPad(PadButton::Start);
    EXPECT_FALSE(w.Shown("GameCanvas/Pause"));
  }
}

// Walking keys never reach the HUD's buttons; the screens take the keyboard and controllers.
TEST(GameScene, NavigationPassesTheHudByAndReachesThePauseAndGameOverScreens) {
  World w;
  auto& ui = engine::ui::UISystem::Get();
  // These keys move the focus on a screen that takes it, so they must find nothing to select while
  // playing.
  for (Key k : {Key::Tab, Key::Up, Key::Right}) w.Press(k);
  EXPECT_EQ(ui.Selected(), nullptr) << "no HUD button takes the focus during play";
  EXPECT_TRUE(ui.Navigable().empty());

  w.Press(Key::P);
  ASSERT_TRUE(w.Paused());
  w.Press(Key::Tab);
  ASSERT_NE(ui.Selected(), nullptr);
  EXPECT_EQ(&ui.Selected()->Owner(), w.Find("GameCanvas/Pause/Continue"));
  w.Press(Key::Return);
  EXPECT_TRUE(w.Running()) << "Enter pressed Continue";

  // The same World goes on from the resumed pause, so the focus left on Continue must not get in
  // the way of the next screen.
  w.Press(Key::F9);  // faint
  ASSERT_TRUE(w.Shown("GameCanvas/GameOver"));
  // The countdown to the interstitial covers it first.
  ASSERT_TRUE(w.rt.StepUntil([&] { return !w.Shown("GameCanvas/AdBreak"); }, 600));
  w.PressPad(PadButton::DpadDown);
  w.PressPad(PadButton::DpadDown);
  ASSERT_NE(ui.Selected(), nullptr);
  EXPECT_EQ(&ui.Selected()->Owner(), w.Find("GameCanvas/GameOver/Menu"));
  w.Press(Key::Return);
  // The scene change takes some frames, so it is awaited for up to sixty steps instead of being
  // checked at once.
  ASSERT_TRUE(w.rt.StepUntil([&] { return w.rt.Scenes().Active()->Name() == "menu"; }, 60))
      << "Enter pressed Main menu";
}

// The real scene in a real offscreen window: the window going to the background pauses, as
// the player's setting says.
class GameSceneInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no window is opened where there is no
    // OpenGL.
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    engine::PrefsStore::Reload();
  }
  // The window was opened on the runtime, so it has to go first. The test also calls this between
  // its cases, and resetting a pointer that is already empty does nothing.
  void TearDown() override {
    window.reset();
    rt.reset();
    engine::PrefsStore::Reload();
  }
  // Kept apart from SetUp, so that a case can change its stored setting before the scene loads.
  void Start() {
    engine::GameWindowOptions o;
    o.offscreen = true;
    o.vsync = false;
    o.audio = false;
    std::string why;
    window = engine::GameWindow::Open(*rt, o, &why);
    ASSERT_TRUE(window) << "no offscreen OpenGL context: " << why;
    Thornquill::Game::RegisterScenes(*rt, {THORNQUILL_CONTENT_DIR, 1});
    rt->Scenes().Load("boot");
    rt->Scenes().Load("game");
    Frames(5);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Events are pumped before the step, so one pushed beforehand is seen by the very next
      // frame.
      window->PumpEvents();
      rt->StepFrames(1);
    }
  }
  void Push(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The event carries the id of the open window, as one from the system would.
    e.window.windowID = SDL_GetWindowID(window->Native().Native());
    e.window.event = event;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // failure, so the two last both fail here.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  bool PauseShown() {
    auto* o = rt->Scenes().Active()->Find("GameCanvas/Pause");
    return o && o->ActiveInHierarchy();
  }

  testing_support::TempDir data;
  // Held by pointer, so each case can replace the runtime; declared before the window, so it is
  // also destroyed after it.
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::GameWindow> window;
};

TEST_F(GameSceneInAWindow, LosingTheFocusOrMinimisingPausesUnlessTurnedOff) {
  struct Case {
    Uint8 event;
    bool settingOn;
  };
  for (Case c : {Case{SDL_WINDOWEVENT_FOCUS_LOST, true}, Case{SDL_WINDOWEVENT_MINIMIZED, true},
                 Case{SDL_WINDOWEVENT_FOCUS_LOST, false}, Case{SDL_WINDOWEVENT_MINIMIZED, false}}) {
    SCOPED_TRACE(testing::Message() << "event " << int(c.event) << ", setting " << c.settingOn);
    // Closes the window and runtime of the case before; in the first case just the unused runtime
    // goes.
    TearDown();
    rt = std::make_unique<engine::Runtime>();
    // Holds in the later cases because each one ends by deleting the stored preferences.
    EXPECT_TRUE(Thornquill::Game::PauseState::PauseOnFocusLoss()) << "on unless turned off";
    if (!c.settingOn) Thornquill::Game::PauseState::SetPauseOnFocusLoss(false);
    Start();
    ASSERT_FALSE(PauseShown());
    ASSERT_EQ(engine::Time::TimeScale(), 1.f);
    Push(c.event);
    // One frame would handle the event; the second shows that the state lasts.
    Frames(2);
    EXPECT_EQ(PauseShown(), c.settingOn);
    EXPECT_EQ(engine::Time::TimeScale(), c.settingOn ? 0.f : 1.f);
    const float t = engine::Time::GameTime();
    Frames(5);
    // The comparison is itself compared with the setting: with it on the clock must stand still,
    // and with it off it must have moved on.
    EXPECT_EQ(engine::Time::GameTime() == t, c.settingOn) << "the clock stops only when the setting says so";
    if (c.settingOn) {
      // Coming back leaves the game paused until the player continues.
      Push(SDL_WINDOWEVENT_FOCUS_GAINED);
      Frames(2);
      EXPECT_TRUE(PauseShown());
    }
    // Removes the setting this case may have stored, so the next one starts from the default
    // again.
    engine::PrefsStore::DeleteAll();
  }
}

}  // namespace

namespace {

// Finds the nearest point of the segment by projecting p onto it and holding the result between
// the ends. From (0,0) to (10,0), the point (13,4) gives t = 1.3, held to 1, and so a distance of
// 5 to the end. The ends must differ, as the squared length is the divisor.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::distance(p, a + t * ab);
}

// On no carriageway, and on the pavement beside one with room for the animal's body (half a
// metre) to either side.
void ExpectOnAPavement(const Thornquill::Game::WorldLayout& layout, glm::vec3 at) {
  constexpr float kBody = 0.5f;
  const glm::vec2 p{at.x, at.z};
  bool onPavement = false;
  // The distance to the carriageway is tested for each road, but one pavement is enough. With a
  // road 8 wide and a pavement of 3, the distance must lie between 4 + 0.5 = 4.5 and 4 + 3 − 0.5 =
  // 6.5.
  for (const auto& road : layout.roads) {
    const float d = SegmentDistance(p, road.from, road.to);
    EXPECT_GT(d, road.width * 0.5f + kBody)
        << "on the road from " << road.from.x << "," << road.from.y << " at " << p.x << "," << p.y;
    if (d >= road.width * 0.5f + kBody && d <= road.width * 0.5f + road.pavement - kBody) onPavement = true;
  }
  EXPECT_TRUE(onPavement) << "not on a pavement: " << p.x << "," << p.y;
  // A player who had fallen through the ground could still pass the checks above, which look at x
  // and z alone.
  EXPECT_GT(at.y, 0.f);
}

}  // namespace

// The flag the --dev option sets, in any build (the tests' build is an optimised one).
TEST(GameScene, DevelopmentKeysWorkExactlyWhereTheDevelopmentFlagIsOn) {
  struct Case {
    Key key;
    const char* screen;
    bool dev;
  };
  for (Case c : {Case{Key::F9, "GameCanvas/GameOver", true}, Case{Key::F9, "GameCanvas/GameOver", false},
                 Case{Key::F10, "GameCanvas/Win", true}, Case{Key::F10, "GameCanvas/Win", false}}) {
    SCOPED_TRACE(testing::Message() << c.screen << (c.dev ? " with the flag" : " without it"));
    World w;
    // Set after the scene is built, because World turns the flag on; the keys must follow the flag
    // as it is when they are pressed.
    engine::Application::SetDevelopmentBuild(c.dev);
    w.Press(c.key);
    EXPECT_EQ(w.Shown(c.screen), c.dev);
  }
}

TEST(GameScene, ComingBackFromHomeThePlayerStandsOnThePavement) {
  World w;
  // Reads the town's layout from the content folder on its own, so the roads can be measured
  // without asking the scene's objects.
  const auto layout = Thornquill::Game::WorldLayout::Load(std::string(THORNQUILL_CONTENT_DIR) + "/world.json");
  auto* hub = GameState::instance.Get();
  ASSERT_TRUE(hub && hub->playerInfo);
  engine::SceneNode* model = hub->playerInfo->ModelTransform();
  ASSERT_NE(model, nullptr);
  auto* door = w.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  // A scene that was never loaded gives null, so both the pointer and the loaded state are tested.
  auto home = [&] {
    engine::Scene* s = w.rt.Scenes().Get(Thornquill::Game::kHomeScene);
    return s && s->IsLoaded();
  };
  // Up the path from the pavement to the door.
  const glm::vec3 doorAt = door->Node().Position();
  // The player first stands 3 m in front of the door for a few frames and is then put at it, so
  // that it arrives from outside. The rotation {1, 0, 0, 0} is glm's identity, with w first.
  Thornquill::Game::OnLevelLoadTeleport::PlaceAt(model->Owner(), doorAt + glm::vec3(0.f, 0.5f, -3.f), {1, 0, 0, 0});
  w.rt.StepFrames(3);
  Thornquill::Game::OnLevelLoadTeleport::PlaceAt(model->Owner(), doorAt + glm::vec3(0.f, 0.5f, 0.f), {1, 0, 0, 0});
  ASSERT_TRUE(w.rt.StepUntil(home, 60));
  w.rt.StepFrames(3);
  auto* teleport = w.rt.FindFirst<Thornquill::Game::OnLevelLoadTeleport>();
  ASSERT_NE(teleport, nullptr);
  teleport->TeleportBack();
  ASSERT_TRUE(w.rt.StepUntil([&] { return !home(); }, 30));
  // Half a second for the body to land and come to rest before its position is judged.
  w.rt.StepFrames(30);
  ExpectOnAPavement(layout, model->Position());
}

TEST(GameScene, TheHomeDoorIsMarkedWithASignAndAFloatingLabel) {
  World w;
  auto* door = w.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  auto* marker = w.Find("World/Entrance_home/Marker");
  ASSERT_NE(marker, nullptr);
  auto* sign = marker->FindComponent<engine::render::MeshRenderer>();
  ASSERT_TRUE(sign && sign->mesh);
  // The mesh must have vertices, since an empty one would pass the pointer check and draw nothing.
  EXPECT_FALSE(sign->mesh->positions.empty());
  EXPECT_LT(glm::distance(marker->Node().Position(), door->Node().Position()), 3.f) << "beside the door";
  auto* label = w.Find("World/Entrance_home/Label");
  ASSERT_NE(label, nullptr);
  auto* text = label->FindComponent<engine::ui::Text3D>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), engine::Localization::Get().Text("uiHomeSign"));
  // Two empty texts would be equal above, so the sign's text is also checked to hold something.
  EXPECT_FALSE(text->GetText().empty());
  EXPECT_GT(label->Node().Position().y, door->Node().Position().y + 2.5f) << "above the doorway";
}

// WCAG's relative luminance and contrast ratio.
float Luminance(glm::vec4 c) {
  // Turns a stored colour value into linear light before weighting: values up to 0.03928 are
  // divided by 12.92 and brighter ones follow a power curve. Black gives 0 and white gives 1.
  // Alpha plays no part.
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(glm::vec4 a, glm::vec4 b) {
  const float la = Luminance(a), lb = Luminance(b);
  // The brighter colour is always on top, so the order of the arguments does not matter. White on
  // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(GameScene, TheComboTextIsReadableOnItsFlash) {
  World w;
  auto* hub = GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  // Raises the hub's event directly, so no prey or bite has to be set up.
  hub->ScoresChanged.Invoke(3);  // a bite: the combo flashes
  w.rt.StepFrames(1);
  auto* flash = w.Find("GameCanvas/Hud/Combo/Hit");
  ASSERT_TRUE(flash && flash->ActiveInHierarchy());
  auto* image = flash->FindComponent<engine::ui::Image>();
  // The colour is taken one frame into the flash, while it is still strong; Contrast then treats
  // it as solid.
  const glm::vec4 back = image->Color();
  EXPECT_GT(back.a, 0.5f) << "the flash is up";
  // Drawn under the texts: the flash comes first among the combo's children.
  auto* comboNode = &w.Find("GameCanvas/Hud/Combo")->Node();
  ASSERT_GT(comboNode->ChildCount(), 0);
  // Children are drawn in order, so the first one lies beneath its siblings.
  EXPECT_EQ(&comboNode->Child(0)->Owner(), flash);
  for (const char* path : {"GameCanvas/Hud/Combo/Count", "GameCanvas/Hud/Combo/Label"}) {
    auto* text = w.Find(path)->FindComponent<engine::ui::Text>();
    ASSERT_NE(text, nullptr) << path;
    // 4.5 to 1 is the least contrast WCAG's AA level asks of normal-sized text.
    EXPECT_GE(Contrast(text->Color(), back), 4.5f) << path;
  }
}

struct ScreenRect {
  glm::vec2 min, max;
  // The comparisons are strict, so rectangles that just share an edge do not overlap: x from 0 to
  // 10 and x from 10 to 20 are apart.
  bool Overlaps(const ScreenRect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};
ScreenRect RectOf(engine::SceneObject& o) {
  auto* rect = o.FindComponent<engine::ui::RectNode>();
  EXPECT_NE(rect, nullptr) << o.Name();
  // The failure is already recorded, so an empty rectangle is returned to let the other checks go
  // on.
  if (!rect) return {};
  const auto c = rect->ScreenCorners();
  // Both limits start at one corner and grow over the rest, so the corners may come in any order.
  ScreenRect r{c[0], c[0]};
  for (auto& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

// A phone held upright and the usual landscape windows.
TEST(GameScene, TheScoreNeverCoversTheGoldOrTheFood) {
  for (glm::vec2 size : {glm::vec2(720, 1280), glm::vec2(1280, 720), glm::vec2(1920, 1080), glm::vec2(1024, 768)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    World w;
    w.rt.Service<engine::ui::UISystem>().SetScreenSize(size);
    // The new size takes effect in the layout with the next frame, so the rectangles are read
    // after it.
    w.rt.StepFrames(1);
    const ScreenRect score = RectOf(*w.Find("GameCanvas/Hud/Score"));
    // Half a pixel is allowed for rounding.
    EXPECT_LE(score.max.x, size.x + 0.5f) << "on the screen";
    for (const char* other : {"GameCanvas/Hud/Gold", "GameCanvas/Hud/GoldLabel", "GameCanvas/Hud/Food",
                              "GameCanvas/Hud/FoodLabel", "GameCanvas/Hud/PauseButton"})
      EXPECT_FALSE(score.Overlaps(RectOf(*w.Find(other)))) << other;
    const ScreenRect combo = RectOf(*w.Find("GameCanvas/Hud/Combo"));
    EXPECT_FALSE(combo.Overlaps(score)) << "the combo under the score";
  }
}

TEST(GameScene, UpgradePricesNeverOverlapTheLevelPips) {
  World w;
  auto* open = w.Button("GameCanvas/Hud/UpgradesButton");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->Click());
  w.rt.StepFrames(2);
  auto* rows = w.Find("GameCanvas/Upgrades/Rows");
  ASSERT_NE(rows, nullptr);
  // Without rows the loop below would pass without checking anything.
  ASSERT_GT(rows->Node().ChildCount(), 0);
  for (int i = 0; i < rows->Node().ChildCount(); ++i) {
    auto& row = rows->Node().Child(i)->Owner();
    SCOPED_TRACE(row.Name() + " " + std::to_string(i));
    auto* pips = row.Node().Find("Pips");
    ASSERT_NE(pips, nullptr);
    ASSERT_GT(pips->ChildCount(), 0);
    // The pips' container counts as a pip too, so texts may not run into the gaps between pips
    // either.
    std::vector<ScreenRect> pipRects{RectOf(pips->Owner())};
    for (int p = 0; p < pips->ChildCount(); ++p) pipRects.push_back(RectOf(pips->Child(p)->Owner()));
    const ScreenRect rowRect = RectOf(row);
    for (const char* part : {"Price", "Buy", "Name", "Description"}) {
      auto* o = row.Node().Find(part);
      ASSERT_NE(o, nullptr) << part;
      const ScreenRect r = RectOf(o->Owner());
      for (const auto& pip : pipRects) EXPECT_FALSE(r.Overlaps(pip)) << part;
    }
    for (const auto& pip : pipRects) {
      // The pips must also stay within their row's width, or they could avoid the texts by hanging
      // out at the side.
      EXPECT_GE(pip.min.x, rowRect.min.x - 0.5f);
      EXPECT_LE(pip.max.x, rowRect.max.x + 0.5f);
    }
    EXPECT_FALSE(RectOf(row.Node().Find("Price")->Owner()).Overlaps(RectOf(row.Node().Find("Buy")->Owner())));
  }
}

TEST(GameScene, TheControlsCardShowsOnTheFirstGameOnlyAndAnyKeyPutsItAway) {
  World w;
  ASSERT_TRUE(w.Shown("GameCanvas/ControlsCard")) << "the first game";
  EXPECT_TRUE(w.Running()) << "the world goes on behind it";
  w.rt.StepFrames(20);
  EXPECT_TRUE(w.Shown("GameCanvas/ControlsCard")) << "until the player does something";
  w.Press(Key::W);
  EXPECT_FALSE(w.Shown("GameCanvas/ControlsCard"));
  // The stored flag, not the state of this scene, is what keeps the card away in later games.
  EXPECT_EQ(engine::PrefsStore::GetInt(Thornquill::Game::kControlsCardShownKey), 1);
  // The next game (the same player's data) starts without it.
  w.rt.Scenes().Load("game");
  w.rt.StepFrames(3);
  // The card is still built in the second game, so Shown is false because it is inactive and not
  // because it is missing.
  ASSERT_NE(w.Find("GameCanvas/ControlsCard"), nullptr);
  EXPECT_FALSE(w.Shown("GameCanvas/ControlsCard"));
}

TEST(GameScene, ThePauseScreensControlsButtonShowsTheCardAgainAndAClickPutsItAway) {
  World w;
  // The first game's card would otherwise still be up, and the next key would put it away.
  w.Press(Key::Space);  // the first game's card put away
  ASSERT_FALSE(w.Shown("GameCanvas/ControlsCard"));
  w.Press(Key::P);
  ASSERT_TRUE(w.Paused());
  w.QueueClick("GameCanvas/Pause/Controls");
  w.rt.StepFrames(2);
  EXPECT_TRUE(w.Shown("GameCanvas/ControlsCard")) << "the click that opens it does not close it";
  EXPECT_TRUE(w.Paused());
  w.rt.StepFrames(10);
  EXPECT_TRUE(w.Shown("GameCanvas/ControlsCard"));
  auto& in = engine::input::Input::Get();
  // A click near the corner, away from the Controls button, so that it cannot ask for the card
  // again.
  in.MouseButtonDown(0, {5.f, 5.f});
  in.MouseButtonUp(0, {5.f, 5.f});
  w.rt.StepFrames(2);
  EXPECT_FALSE(w.Shown("GameCanvas/ControlsCard"));
  EXPECT_TRUE(w.Paused()) << "the pause screen stays";
}

TEST(MenuScene, QuitEndsTheGameTheNormalWayAndSavesIt) {
  testing_support::TempDir data;
  engine::Runtime rt;
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("menu");
  rt.StepFrames(3);
  auto* quit = rt.Scenes().Active()->Find("MenuCanvas/QuitButton");
  ASSERT_NE(quit, nullptr);
  auto* label = quit->FindComponentInChildren<engine::ui::Text>(true);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), engine::Localization::Get().Text("menuQuit"));
  const std::filesystem::path save = Thornquill::Data::SaveData::FilePath();
  // Takes away a save made while starting up, so that the file found at the end can only have been
  // written by quitting. Removing a file that does not exist is no error.
  std::filesystem::remove(save);
  EXPECT_FALSE(rt.QuitRequested());
  ASSERT_TRUE(quit->FindComponent<engine::ui::Button>()->Click());
  EXPECT_TRUE(rt.QuitRequested());
  EXPECT_TRUE(std::filesystem::exists(save)) << "saved on the way out";
}

// The first goal counts real bites of the town's bins (each bin once, other props not) and
// then a meal eaten with the eat key.
TEST(GameScene, TheFirstGoalCountsBitBinsThenAMealAndGoesAwayForGood) {
  World w;
  auto& loc = engine::Localization::Get();
  auto* goal = w.Find("GameCanvas/Hud/FirstGoal");
  ASSERT_NE(goal, nullptr);
  auto* line = goal->FindComponent<engine::ui::Text>();
  ASSERT_TRUE(goal->ActiveInHierarchy());
  EXPECT_EQ(line->GetText(), loc.Format("uiFirstGoal", {"0"}));
  // The props are sorted by the name a bin is built with, so the test can hit bins and other props
  // separately.
  std::vector<Thornquill::Game::Destructible*> bins, others;
  for (auto* prop : w.rt.FindAll<Thornquill::Game::Destructible>())
    (prop->Owner().Name() == Thornquill::Game::PropPrefabName("bin") ? bins : others).push_back(prop);
  ASSERT_GE(bins.size(), 3u);
  ASSERT_GE(others.size(), 1u);
  others[0]->GetHit(nullptr, 1.f);
  bins[0]->GetHit(nullptr, 1.f);
  // Three hits so far, but one was not on a bin and one repeated a bin, so the count must read 1.
  bins[0]->GetHit(nullptr, 1.f);  // the same bin again
  w.rt.StepFrames(1);
  EXPECT_EQ(line->GetText(), loc.Format("uiFirstGoal", {"1"}));
  // A meal before the bins does not finish it.
  auto* food = GameState::instance.Get()->foodController.Get();
  ASSERT_NE(food, nullptr);
  // Puts food into the world, reports it to the controller as found and presses the eat key one
  // frame later, so the meal goes through the real input.
  auto eat = [&] {
    auto& meat = w.rt.CreateObject("Meat");
    meat.AddComponent<engine::SphereCollider>().SetTrigger(true);
    food->FoodFound(&meat.AddComponent<Thornquill::Game::Eatable>());
    w.rt.StepFrames(1);
    w.Press(Key::E);
  };
  // With one bin counted, a meal is too early: the goal must stay, and this meal must not be
  // remembered for later.
  eat();
  EXPECT_TRUE(goal->ActiveInHierarchy());
  bins[1]->GetHit(nullptr, 1.f);
  bins[2]->GetHit(nullptr, 1.f);
  w.rt.StepFrames(1);
  // Together with the first, these make three different bins, so the line changes from counting to
  // asking for a meal.
  EXPECT_EQ(line->GetText(), loc.Text("uiFirstGoalEat"));
  eat();
  EXPECT_FALSE(goal->ActiveInHierarchy()) << "done";
  EXPECT_EQ(engine::PrefsStore::GetInt(Thornquill::Game::kFirstGoalDoneKey), 1);
  w.rt.Scenes().Load("game");
  w.rt.StepFrames(3);
  // The goal is still built in the next game, but the stored flag must leave it inactive.
  ASSERT_NE(w.Find("GameCanvas/Hud/FirstGoal"), nullptr);
  EXPECT_FALSE(w.Find("GameCanvas/Hud/FirstGoal")->ActiveInHierarchy()) << "not in the next game";
}
