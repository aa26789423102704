/*
 * Steps a Runtime frame by frame to check the countdown shown before an ad and the controller that
 * passes ad requests to the offline network. The countdown tests build their screen with a small
 * helper, then compare its texts, window, time scale and callback counts at chosen frames. Time
 * scale and the development flag are global, so the tests depend on their being put back.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/AdController.h"
#include "thornquill/Ad/OfflineAdNetwork.h"

using namespace Thornquill::Ad;

namespace {

struct BreakScreen {
  engine::Runtime& rt;
  AdBreakScreen* screen = nullptr;
  engine::SceneObject* window = nullptr;
  engine::ui::Text* countdown = nullptr;
  engine::ui::Text* warning = nullptr;

  explicit BreakScreen(engine::Runtime& r) : rt(r) {
    auto& obj = rt.CreateObject("AdBreak");
    window = &obj.CreateChild("window");
    countdown = &window->CreateChild("countdown").AddComponent<engine::ui::Text>();
    warning = &window->CreateChild("warning").AddComponent<engine::ui::Text>();
    // The fields are wired before any frame is stepped; the first frame already hides the window
    // and fills in the warning.
    screen = &obj.AddComponent<AdBreakScreen>();
    screen->window = window;
    screen->countdownText = countdown;
    screen->showAdWarningText = warning;
  }
};

// Assumes 60 frames a second: 0.9 s is 54 frames and 2.7 s is 162.
int FramesFor(float seconds) { return static_cast<int>(seconds * 60.f + 0.5f); }

TEST(AdBreakScreen, CountsDownInRealTimeThenRestoresTheSpeedItFoundAndShowsTheAd) {
  // The second speed catches a screen that simply sets 1 at the end.
  for (float speedBefore : {1.f, 0.5f}) {
    SCOPED_TRACE(speedBefore);
    testing_support::TempDir dir;
    testing_support::WriteText(dir / "en.json",
                               R"({"language": "en", "font": "Mono", "texts": {"showAdWarningText": "Ad soon"}})");
    engine::Runtime rt;
    rt.AddService<engine::Localization>(dir.Path());
    BreakScreen b(rt);
    rt.StepFrames(1);
    EXPECT_FALSE(b.window->ActiveSelf()) << "hidden from the first frame";
    EXPECT_EQ(b.warning->GetText(), "Ad soon");
    EXPECT_EQ(b.countdown->GetFont().name, "Mono");
    engine::Time::SetTimeScale(speedBefore);

    int shown = 0;
    b.screen->Show([&] { ++shown; });
    EXPECT_TRUE(b.window->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    EXPECT_EQ(b.countdown->GetText(), "...");
    // Each dot lasts 54 frames. The checks fall at frame 52 (three dots), 55 (two), 109 (one) and
    // 163, just past the end at 162.
    rt.StepFrames(FramesFor(0.9f) - 2);
    EXPECT_EQ(b.countdown->GetText(), "...");
    rt.StepFrames(3);
    EXPECT_EQ(b.countdown->GetText(), "..");
    rt.StepFrames(FramesFor(0.9f));
    EXPECT_EQ(b.countdown->GetText(), ".");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the game stays stopped during the count";
    rt.StepFrames(FramesFor(0.9f));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(b.window->ActiveSelf());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), speedBefore);
  }
}

TEST(AdBreakScreen, ASecondRequestDuringTheCountDoesNotLeaveTheGameStopped) {
  engine::Runtime rt;
  BreakScreen b(rt);
  rt.StepFrames(1);
  int first = 0, second = 0;
  b.screen->Show([&] { ++first; });
  rt.StepFrames(30);
  // The time scale is already 0 here, so a screen that took it again as the speed to restore would
  // leave the game stopped.
  b.screen->Show([&] { ++second; });  // e.g. a quest proposal during the scene-start ad
  EXPECT_EQ(b.countdown->GetText(), "...");
  // The second request starts the count afresh, so a full 162 frames are needed, plus two to
  // spare. The first callback is dropped, not run late.
  rt.StepFrames(FramesFor(2.7f) + 2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST(AdController, UsesTheOfflineNetworkThatNeverHasAnAdButPaysInADevelopmentBuild) {
  engine::Runtime rt;
  auto& ctrl = rt.CreateObject("Ads").AddComponent<AdController>();
  EXPECT_FALSE(AdController::InterstitialLoaded()) << "no network before the first frame";
  rt.StepFrames(1);
  ASSERT_TRUE(ctrl.ad);
  auto* offline = OfflineAdNetwork::Instance();
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->initCount, 1);
  EXPECT_FALSE(AdController::InterstitialLoaded());
  EXPECT_FALSE(AdController::IncentivizedLoaded());

  int paid = 0;
  auto token = ctrl.ad->AddUserWatchedRewardedVideo([&] { ++paid; });
  engine::Application::SetDevelopmentBuild(false);
  ctrl.ShowIncentivized();
  EXPECT_EQ(paid, 0);
  engine::Application::SetDevelopmentBuild(true);
  // Pays although no rewarded ad is loaded, and within the call itself: no frame is stepped before
  // the check.
  ctrl.ShowIncentivized();
  EXPECT_EQ(paid, 1);
  ctrl.ad->RemoveUserWatchedRewardedVideo(token);
  // Still a development build, so only the removed handler keeps the count at 1.
  ctrl.ShowIncentivized();
  EXPECT_EQ(paid, 1);
  engine::Application::SetDevelopmentBuild(false);

  ctrl.ShowInterstitial();
  // The request reaches the network even though no interstitial is loaded.
  EXPECT_EQ(offline->interstitialRequests, 1);

  // A second controller in a later scene is a duplicate and goes away.
  auto& dup = rt.CreateObject("Ads2");
  // The duplicate must neither replace Instance() nor initialise the network again, hence the
  // unchanged initCount.
  dup.AddComponent<AdController>();
  rt.StepFrames(1);
  EXPECT_EQ(AdController::Instance(), &ctrl);
  EXPECT_EQ(offline->initCount, 1);
}

}  // namespace
