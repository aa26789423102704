/*
 * Plays the win, game over and pause screens on a hub scene and checks what their buttons and
 * events do to the time scale, the money, the ads and the scene loading. The fixtures extend
 * HubScene, wire the components by hand and step frames, which pass in real time, so a screen that
 * stops the game clock still animates and counts down. The time scale links the parts: a screen
 * sets it to 0, the ad countdown must give back what it found, and the resume buttons set it to 1.
 */
#include <gtest/gtest.h>

#include "HubFixture.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Interface/PauseState.h"

using namespace Thornquill::Game;
using flow_test::HubScene;

namespace {

engine::ui::Button& MakeButton(engine::SceneObject& parent, const char* name) {
  auto& o = parent.CreateChild(name);
  o.AddComponent<engine::ui::RectNode>();
  return o.AddComponent<engine::ui::Button>();
}

TEST(GameStateFinish, RewardGrowsFivePercentOfTheBasePerEconomyLevelRoundedDown) {
  struct Case {
    int reward, level, paid;
  };
  // Fractions are cut, not rounded: 30 at level 1 is 31.5 and pays 31, 19 is 19.95 and still pays
  // 19.
  for (Case c :
       {Case{100, 3, 115}, Case{100, 1, 105}, Case{30, 1, 31}, Case{30, 0, 30}, Case{19, 1, 19}, Case{0, 5, 0}})
    EXPECT_EQ(GameStateFinish::RewardWithEconomy(c.reward, c.level), c.paid) << c.reward << " at " << c.level;
}

// The HubScene constructor has run before this one, so the assets, the hub and the ad network can
// be used here.
struct WinScene : HubScene {
  GameStateFinish* finish = nullptr;
  GameTimeController* clock = nullptr;
  engine::SceneObject* winMenu = nullptr;
  engine::ui::Text* money = nullptr;
  engine::ui::Text* xp = nullptr;
  engine::ui::Button* resume = nullptr;
  Thornquill::Ad::RewardVideoButton* doubleReward = nullptr;
  engine::ui::Image* stars[3] = {};
  Thornquill::Data::Levels::Level mission;

  WinScene() {
    Thornquill::Data::UpgradeData::UpgradeInfo economy;
    economy.name = "economyUpgrName";
    // Three levels of 5 percent turn the mission's 100 into 115, paid on top of the 1000 set
    // below.
    economy.currentUpgradeLevel = 3;
    assets->upgradeData.elements.push_back(economy);
    assets->moneyData.money = 1000;
    mission.reward = 100;
    mission.xpReward = 40;

    auto& screenObj = rt.CreateObject("WinScreen");
    clock = &screenObj.AddComponent<GameTimeController>();
    winMenu = &screenObj.CreateChild("winMenu");
    money = &winMenu->CreateChild("money").AddComponent<engine::ui::Text>();
    xp = &winMenu->CreateChild("xp").AddComponent<engine::ui::Text>();
    resume = &MakeButton(*winMenu, "resume");
    auto& dbl = MakeButton(*winMenu, "double");
    // Sits on the button's own object, so hiding its owner after the video takes the button away
    // as well.
    doubleReward = &dbl.Owner().AddComponent<Thornquill::Ad::RewardVideoButton>();
    for (int i = 0; i < 3; ++i) {
      auto& s = winMenu->CreateChild("star");
      s.AddComponent<engine::ui::RectNode>();
      stars[i] = &s.AddComponent<engine::ui::Image>();
      stars[i]->SetColor({1.f, 0.84f, 0.2f, 1.f});  // gold, as the game's win screen has them
    }
    finish = &screenObj.AddComponent<GameStateFinish>();
    finish->winMenu = winMenu;
    finish->time = clock;
    finish->moneyText = money;
    finish->xpText = xp;
    finish->resumeButton = resume;
    finish->doubleRewardButton = doubleReward;
    finish->resumeButtonRectTr = resume->Rect();
    finish->star1 = stars[0];
    finish->star2 = stars[1];
    finish->star3 = stars[2];
    winMenu->SetActive(false);
    rt.StepFrames(2);  // first frames; the scene-start interstitial is not loaded
  }
};

TEST(GameStateFinish, AWinPausesPaysSavesAndOffersTheDoubleRewardOnlyWithAVideo) {
  WinScene s;
  s.finish->Win({}, s.mission);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_TRUE(s.winMenu->ActiveSelf());
  EXPECT_EQ(s.assets->moneyData.money, 1115);
  EXPECT_EQ(s.money->GetText(), "115");
  EXPECT_EQ(s.xp->GetText(), "40");
  auto* player = s.hub->PlayerSkills();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->CurrentXp(), 40);
  EXPECT_TRUE(std::filesystem::exists(Thornquill::Data::SaveData::FilePath())) << "saved at once";
  ASSERT_TRUE(s.doubleReward->Owner().ActiveSelf());
  EXPECT_FALSE(s.doubleReward->button->Interactable()) << "no video loaded";
  EXPECT_FALSE(s.doubleReward->button->Click());
  EXPECT_EQ(s.assets->moneyData.money, 1115);

  // A video comes in: the button becomes pressable, the watched video pays a second time.
  s.network->incentivizedLoaded = true;
  // The reward button notices the loaded video in this frame although the time scale is 0.
  s.rt.StepFrames(1);
  ASSERT_TRUE(s.doubleReward->button->Interactable());
  EXPECT_TRUE(s.doubleReward->button->Click());
  // The same 115 is paid again, 1115 + 115 = 1230, and the labels show the doubled sums instead of
  // the second share alone.
  EXPECT_EQ(s.assets->moneyData.money, 1230);
  EXPECT_EQ(s.money->GetText(), "230");
  EXPECT_EQ(s.xp->GetText(), "80");
  EXPECT_EQ(player->CurrentXp(), 80);
  EXPECT_FALSE(s.doubleReward->Owner().ActiveSelf());
}

TEST(GameStateFinish, StarsAppearInRealTimeAndTheInterstitialComesAfterTwoPointSixSecondsWhilePaused) {
  WinScene s;
  s.network->interstitialLoaded = true;
  s.finish->Win({}, s.mission);
  // Each star starts unseen at three times its size and shrinks to 1 as it fades in; the resume
  // button grows from 0.
  for (auto* st : s.stars) {
    EXPECT_EQ(st->Color().a, 0.f);
    EXPECT_EQ(st->Node().LocalScale().x, 3.f);
  }
  EXPECT_EQ(s.resume->Node().LocalScale().x, 0.f);
  s.rt.StepFrames(122);  // 2.03 s of real time, game clock stopped
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  // At 2.03 s the first star is done, the second has barely begun and the third has not started,
  // so they follow one another.
  EXPECT_FLOAT_EQ(s.stars[0]->Color().a, 1.f);
  // Blue tells the two colours apart: 0.2 in the gold, 1 in white.
  EXPECT_FLOAT_EQ(s.stars[0]->Color().b, 0.2f) << "the star faded in white instead of its gold";
  EXPECT_FLOAT_EQ(s.stars[0]->Node().LocalScale().x, 1.f);
  EXPECT_LT(s.stars[1]->Color().a, 0.1f);
  EXPECT_EQ(s.stars[2]->Color().a, 0.f);
  EXPECT_FALSE(s.adBreak->IsCounting());
  s.rt.StepFrames(36);  // 2.63 s
  EXPECT_TRUE(s.adBreak->IsCounting()) << "the interstitial countdown started at 2.6 s";
  // Three more seconds outlast the countdown, the third star and the growing of the resume button.
  s.rt.StepFrames(60 * 3);
  EXPECT_EQ(s.network->interstitialsShown, 1);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the win screen keeps the game paused";
  EXPECT_FLOAT_EQ(s.stars[2]->Color().a, 1.f);
  EXPECT_FLOAT_EQ(s.resume->Node().LocalScale().x, 1.f);
}

TEST(GameStateFinish, ResumeRunsTheClockHidesTheScreenAndOnlyThenFinishesTheWonMission) {
  WinScene s;
  s.finish->Win(*s.quests, s.mission);
  s.rt.StepFrames(60 * 5);
  EXPECT_EQ(s.quests->finished, 0) << "the won mission waits for the player to resume";
  ASSERT_TRUE(s.resume->Click());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(s.winMenu->ActiveSelf());
  EXPECT_EQ(s.quests->finished, 1);

  // A practice win has no mission runner: resuming finishes nothing.
  s.finish->Win({}, s.mission);
  // Pressed without a frame since Win, so the button works even before it has grown. A runner kept
  // from the first win would raise the count to 2.
  ASSERT_TRUE(s.resume->Click());
  EXPECT_FALSE(s.winMenu->ActiveSelf());
  EXPECT_EQ(s.quests->finished, 1);
}

struct OverScene : HubScene {
  GameOverState* over = nullptr;
  GameTimeController* clock = nullptr;
  engine::SceneObject* screen = nullptr;
  engine::ui::Button* menu = nullptr;
  engine::ui::Button* restart = nullptr;
  std::vector<std::pair<std::string, float>> built;  // scene and the time scale when it was built

  OverScene() {
    for (const char* name : {"menu", "game"})
      rt.Scenes().Register(name, [this, name](engine::Scene&) { built.emplace_back(name, engine::Time::TimeScale()); });
    auto& o = rt.CreateObject("GameOver");
    // No line here hides the screen, yet the first test finds it hidden before any frame: the
    // component has done that by the time the constructor returns.
    engine::Runtime::DeferScope scope(rt);
    clock = &o.AddComponent<GameTimeController>();
    screen = &o.CreateChild("screen");
    menu = &MakeButton(*screen, "menu");
    restart = &MakeButton(*screen, "restart");
    over = &o.AddComponent<GameOverState>();
    over->game = hub;
    over->gameOverScreen = screen;
    over->menuButton = menu;
    over->restartButton = restart;
    over->gameTime = clock;
  }
};

TEST(GameOverState, DeathPausesShowsTheScreenOnceAndTriesAnInterstitialEachTime) {
  OverScene s;
  EXPECT_FALSE(s.screen->ActiveSelf());
  s.rt.StepFrames(2);
  s.network->interstitialLoaded = true;
  s.hub->CharDied();
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_TRUE(s.screen->ActiveSelf());
  EXPECT_TRUE(s.over->active);
  EXPECT_TRUE(s.adBreak->IsCounting());
  // 170 frames are 2.83 s, enough for the countdown to end and the interstitial to be shown.
  s.rt.StepFrames(170);
  EXPECT_EQ(s.network->interstitialsShown, 1);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the countdown gives back the paused speed it found";

  s.screen->SetActive(false);  // a second death while shown does not show it again
  // The screen was hidden by hand so that a repeated showing would be noticed; the ad is tried
  // again all the same.
  s.hub->CharDied();
  EXPECT_FALSE(s.screen->ActiveSelf());
  s.rt.StepFrames(170);
  EXPECT_EQ(s.network->interstitialsShown, 2);
}

TEST(GameOverState, RestartResumesTheClockBeforeLoadingTheGameAndMenuLoadsTheMenu) {
  OverScene s;
  s.rt.StepFrames(2);
  s.hub->CharDied();
  ASSERT_EQ(engine::Time::TimeScale(), 0.f);
  // The clock has to run before the load, or the new game scene would be built at time scale 0;
  // the builder records 1.
  EXPECT_TRUE(s.restart->Click());
  s.rt.StepFrames(3);
  ASSERT_EQ(s.built.size(), 1u);
  EXPECT_EQ(s.built[0].first, "game");
  EXPECT_EQ(s.built[0].second, 1.f);
}

TEST(GameOverState, TheMenuButtonLoadsTheMenu) {
  OverScene s;
  s.rt.StepFrames(2);
  s.hub->CharDied();
  EXPECT_TRUE(s.menu->Click());
  s.rt.StepFrames(3);
  ASSERT_EQ(s.built.size(), 1u);
  EXPECT_EQ(s.built[0].first, "menu");
}

TEST(PauseState, TheButtonsPauseAndResume) {
  HubScene s;
  s.rt.Scenes().Register("menu", [](engine::Scene&) {});
  auto& o = s.rt.CreateObject("Pause");
  engine::ui::Button *open, *cont, *cont2;
  engine::SceneObject* screen;
  {
    // The block ends this scope before the first check, which expects the screen to be hidden
    // already.
    engine::Runtime::DeferScope scope(s.rt);
    auto& clock = o.AddComponent<GameTimeController>();
    open = &MakeButton(o, "open");
    screen = &o.CreateChild("screen");
    cont = &MakeButton(*screen, "continue");
    cont2 = &MakeButton(*screen, "continue2");
    auto& p = o.AddComponent<PauseState>();
    p.openPauseMenuButton = open;
    p.continueButton = cont;
    p.continueButton2 = cont2;
    p.gamePauseScreen = screen;
    p.timeController = &clock;
  }
  EXPECT_FALSE(screen->ActiveSelf());
  s.rt.StepFrames(1);
  // Both continue buttons go through a full round, and the second round also shows that the menu
  // can be opened again.
  for (auto* c : {cont, cont2}) {
    EXPECT_TRUE(open->Click());
    EXPECT_TRUE(screen->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    const float t = engine::Time::GameTime();
    s.rt.StepFrames(30);
    EXPECT_EQ(engine::Time::GameTime(), t) << "the game stands still";
    EXPECT_TRUE(c->Click());
    EXPECT_FALSE(screen->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  }
}

TEST(GameTimeController, StartsUnpausedAndTellsTheSceneTime) {
  engine::Runtime rt;
  // Stopped beforehand, so the 1 read below can only come from the controller starting.
  engine::Time::SetTimeScale(0.f);
  auto& clock = rt.CreateObject("clock").AddComponent<GameTimeController>();
  rt.StepFrames(1);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  // 4500 frames are 75 s, told as 1 minute and 15 seconds.
  rt.StepFrames(60 * 75);
  GameTime t = clock.GetLevelTime();
  EXPECT_EQ(t.Minutes(), 1);
  EXPECT_EQ(t.Seconds(), 15);
}

}  // namespace

#include "engine/input/Input.h"
#include "thornquill/Game/Flow/GameFlowDebugKeys.h"

namespace {

TEST(GameFlowDebugKeys, InADevelopmentBuildF9KillsThePlayerAndF10WinsAPracticeMission) {
  WinScene s;
  s.rt.CreateObject("debug").AddComponent<GameFlowDebugKeys>();
  int dead = 0;
  s.hub->Dead.Subscribe([&] { ++dead; });
  auto press = [&](engine::input::Key k) {
    // One frame with the key down and one after its release, so each press starts from a key that
    // is up.
    engine::input::Input::Get().KeyDown(k);
    s.rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(k);
    s.rt.StepFrames(1);
  };
  press(engine::input::Key::F9);
  EXPECT_EQ(dead, 0) << "not in a release build";
  // The build flag is static, so it is set back at the end; otherwise later tests would run as a
  // development build.
  engine::Application::SetDevelopmentBuild(true);
  press(engine::input::Key::F9);
  EXPECT_EQ(dead, 1);
  press(engine::input::Key::F10);
  EXPECT_TRUE(s.winMenu->ActiveSelf());
  // The practice mission pays like one with a base reward of 100: 115 at economy level 3.
  EXPECT_EQ(s.money->GetText(), "115");
  engine::Application::SetDevelopmentBuild(false);
}

}  // namespace
