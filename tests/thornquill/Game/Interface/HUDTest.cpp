// The head-up display: bars and their low-value pulse, the death report, the counters, the
// mission countdown, the combo counter and the health bars over bots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/render/Components.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "tests/thornquill/Menu/Upgrades/EconomyWorld.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Interface/GUIComboCounter.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Interface/HealthBar.h"

using economy_test::EconomyWorld;
using Thornquill::Game::GameLink;
using Thornquill::Game::GameState;
using Thornquill::Game::GUIComboCounter;
using Thornquill::Game::HealthBar;
using Thornquill::Game::HUDController;
using Thornquill::Game::IMissionLink;

namespace {

// A gameplay scene with the player (without its stat calculator: the tests set the stats)
// and a HUD wired to it.
struct HudScene : EconomyWorld {
  HUDController* hud = nullptr;
  engine::ui::RectNode* hpGroup = nullptr;
  engine::ui::RectNode* energyGroup = nullptr;
  engine::ui::RectNode* xpFill = nullptr;
  engine::ui::Image* healthImage = nullptr;
  engine::ui::Image* energyImage = nullptr;
  engine::ui::Text* timer = nullptr;
  engine::ui::Text* coins = nullptr;
  engine::ui::Text* food = nullptr;
  int deaths = 0, wins = 0;
  // The frame in which the Win event came, to be compared with the frame in which the timer reads
  // zero.
  std::uint64_t winFrame = 0;
  engine::EventToken deadToken, winToken;
  bool missionRunning = true;
  // The least a mission link can be: it reads the scene's flag through a pointer, so changing
  // missionRunning changes the answer at once, and finishing does nothing.
  struct Missions : IMissionLink {
    const bool* running;
    explicit Missions(const bool* r) : running(r) {}
    bool HasCurrentMission() const override { return *running; }
    void FinishMission() override {}
  } missions{&missionRunning};

  explicit HudScene(float health = 50.f, float maxHealth = 100.f) {
    // The calculator is switched off before the stats are written, so that it cannot replace the
    // values the test asks for.
    calc->SetEnabled(false);
    // The fields are written directly instead of through the setters: the HUD does not exist yet
    // and has to pick these values up in its first frame.
    stats->maxHealth = maxHealth;
    stats->health = health;
    hub->links.missions = GameLink<IMissionLink>::To(missions);
    deadToken = hub->Dead.Subscribe([this] { ++deaths; });
    winToken = hub->Win.Subscribe([this] {
      ++wins;
      winFrame = engine::Time::FrameCount();
    });
    engine::Runtime::DeferScope scope(rt);
    auto& o = rt.CreateObject("HUD");
    hud = &o.AddComponent<HUDController>();
    // Adds the RectNode before the caller adds an Image or a Text, and returns the object so that
    // both can be reached from it.
    auto rect = [&](const char* name) -> engine::SceneObject& {
      auto& c = o.CreateChild(name);
      c.AddComponent<engine::ui::RectNode>();
      return c;
    };
    auto& hp = rect("hp");
    hpGroup = hp.FindComponent<engine::ui::RectNode>();
    healthImage = &hp.AddComponent<engine::ui::Image>();
    auto& en = rect("energy");
    energyGroup = en.FindComponent<engine::ui::RectNode>();
    energyImage = &en.AddComponent<engine::ui::Image>();
    xpFill = rect("xp").FindComponent<engine::ui::RectNode>();
    timer = &rect("timer").AddComponent<engine::ui::Text>();
    coins = &rect("coins").AddComponent<engine::ui::Text>();
    food = &rect("food").AddComponent<engine::ui::Text>();
    hud->hpObject = hpGroup;
    hud->energyObject = energyGroup;
    hud->xpBottomImageRect = xpFill;
    hud->healthImage = healthImage;
    hud->energyImage = energyImage;
    hud->levelTimerText = timer;
    hud->coinsText = coins;
    hud->foodText = food;
    hud->player = stats;
    hub->hud = hud;
  }

  // Goes through SetHealth, so the HUD is told of the change: 0.03 of 100 sets a health of 3.
  void SetHealthFraction(float f) { stats->SetHealth(f * stats->MaxHealth()); }
  float HpScale() const { return hpGroup->Node().LocalScale().x; }
  // Whether the bar group (the health bar unless told) swells at some point within the next
  // `seconds`.
  bool PulsesWithin(float seconds, engine::ui::RectNode* group = nullptr) {
    if (!group) group = hpGroup;
    // Counts in frames at 60 per second, so 0.5 s means 30 frames.
    const int frames = static_cast<int>(seconds * 60.f);
    for (int i = 0; i < frames; ++i) {
      rt.StepFrames(1);
      const float scale = group->Node().LocalScale().x;
      // The margin of 0.001 ignores rounding. Smaller than full size counts too, because an
      // elastic swell can swing to either side. The method returns in the first such frame, so
      // after a hit less than the full time has gone by, while a miss uses all of it.
      if (scale > 1.001f || scale < 0.999f) return true;
    }
    return false;
  }
};

TEST(HudHealthTest, FallFromFiveToThreePercentPulsesOnceThenRestsFiveSeconds) {
  HudScene s(5.f, 100.f);
  s.rt.StepFrames(1);  // first frame: the bar shows 5 %, no pulse (nothing fell)
  EXPECT_FLOAT_EQ(s.healthImage->FillAmount(), 0.05f);
  EXPECT_FALSE(s.PulsesWithin(0.5f));

  // From 5 down to 3 percent is a fall at a low value, which is what starts a pulse. The bar is
  // redrawn within the call, before any frame.
  s.SetHealthFraction(0.03f);
  EXPECT_FLOAT_EQ(s.healthImage->FillAmount(), 0.03f);
  ASSERT_TRUE(s.PulsesWithin(0.5f));
  // While this is set, no new pulse may begin. It lasts longer than the pulse itself: three
  // seconds of swelling, five of rest counted from the start.
  EXPECT_TRUE(s.hud->healthBlock);
  // Both axes swell together; after three one-second swells the group is back at full size.
  EXPECT_FLOAT_EQ(s.hpGroup->Node().LocalScale().x, s.hpGroup->Node().LocalScale().y);
  s.rt.StepFrames(3 * 60);
  EXPECT_FLOAT_EQ(s.HpScale(), 1.f);
  EXPECT_FLOAT_EQ(s.hpGroup->Node().LocalScale().y, 1.f);

  // 3.5 s after the pulse began: a further fall does not pulse.
  s.SetHealthFraction(0.02f);
  EXPECT_FALSE(s.PulsesWithin(1.f));
  // Past 5 s of real time the block is gone, but a rise never pulses…
  s.rt.StepFrames(60);
  EXPECT_FALSE(s.hud->healthBlock);
  // From 2 up to 4 percent: the value is still low and the block is gone, so the direction alone
  // keeps the bar at rest.
  s.SetHealthFraction(0.04f);
  EXPECT_FALSE(s.PulsesWithin(0.5f));
  // …while the next fall does.
  s.SetHealthFraction(0.01f);
  EXPECT_TRUE(s.PulsesWithin(0.5f));
}

TEST(HudHealthTest, PulseBlockRunsInRealTimeWhilePaused) {
  HudScene s(5.f, 100.f);
  s.rt.StepFrames(1);
  // With the time scale at 0 game time stands still, while the frames below still advance real
  // time. Both the pulse and its block must follow the latter.
  engine::Time::SetTimeScale(0.f);
  s.SetHealthFraction(0.03f);
  EXPECT_TRUE(s.PulsesWithin(0.5f));  // the pulse plays while paused
  // 300 frames are five seconds of real time. A block counted in game time would still be set
  // here.
  s.rt.StepFrames(5 * 60);
  EXPECT_FALSE(s.hud->healthBlock);
  s.SetHealthFraction(0.02f);
  EXPECT_TRUE(s.PulsesWithin(0.5f));
}

TEST(HudHealthTest, EnergyPulsesLikeHealthButNeverReportsDeath) {
  HudScene s;
  // A maximum of 20 makes one point of energy exactly 0.05 of the bar.
  s.stats->maxEnergy = 20.f;
  s.rt.StepFrames(1);
  s.stats->SetEnergy(1.f);  // from the 0 the bar started at: a rise
  EXPECT_FLOAT_EQ(s.energyImage->FillAmount(), 0.05f);
  EXPECT_FALSE(s.PulsesWithin(0.5f, s.energyGroup)) << "a rise never pulses";
  s.stats->SetEnergy(0.f);
  EXPECT_FLOAT_EQ(s.energyImage->FillAmount(), 0.f);
  // The energy bar itself swells, on both axes, and only it.
  ASSERT_TRUE(s.PulsesWithin(0.5f, s.energyGroup));
  EXPECT_FLOAT_EQ(s.energyGroup->Node().LocalScale().x, s.energyGroup->Node().LocalScale().y);
  // Each bar has its own pulse: the health bar must not swell along with the energy bar.
  EXPECT_FLOAT_EQ(s.HpScale(), 1.f);
  // Three elastic swells of a second each, growing past full size, then back to it.
  float largest = 1.f;
  for (int i = 0; i < 3 * 60; ++i) {
    s.rt.StepFrames(1);
    largest = std::max(largest, s.energyGroup->Node().LocalScale().x);
  }
  // Asks for a clear overshoot, so that an animation which merely shrinks and returns to full size
  // would not pass.
  EXPECT_GT(largest, 1.05f);
  EXPECT_FLOAT_EQ(s.energyGroup->Node().LocalScale().x, 1.f);
  EXPECT_FLOAT_EQ(s.energyGroup->Node().LocalScale().y, 1.f);
  // Energy has reached zero by now, and that alone must not count as a faint.
  EXPECT_EQ(s.deaths, 0);
}

TEST(HudHealthTest, AFaintIsReportedOnceAndTheHudOnlyDrawsIt) {
  HudScene s(10.f, 100.f);
  s.rt.StepFrames(1);
  EXPECT_EQ(s.deaths, 0);
  s.stats->GetHit(nullptr, 10.f);
  // The event is raised inside GetHit; no frame runs between the hit and this check.
  EXPECT_EQ(s.deaths, 1);
  EXPECT_FLOAT_EQ(s.healthImage->FillAmount(), 0.f);
  s.stats->GetHit(nullptr, 5.f);  // hit again while at zero: the bar redraws, no second faint
  EXPECT_EQ(s.deaths, 1);
  s.stats->GetHit(nullptr, -30.f);  // eating back to life
  EXPECT_EQ(s.deaths, 1);
  // Health goes below zero instead of stopping there: 10 - 10 = 0, then 0 - 5 = -5, then -5 + 30 =
  // 25, which is 0.25 of 100. The bar shows empty for the negative value, but the healing has to
  // make up for it.
  EXPECT_FLOAT_EQ(s.healthImage->FillAmount(), 0.25f);
  EXPECT_TRUE(std::filesystem::exists(s.SaveFile()));  // a faint saves the game
}

TEST(HudHealthTest, FirstFrameAtZeroHealthShowsAnEmptyBarAndOneFaint) {
  HudScene s(0.f, 100.f);
  // Three frames instead of one, so that a report repeated in every frame would be counted.
  s.rt.StepFrames(3);
  EXPECT_EQ(s.deaths, 1);
  EXPECT_FLOAT_EQ(s.healthImage->FillAmount(), 0.f);
}

TEST(HudCountersTest, GoldAndFoodShowTheWalletAndFlashGreen) {
  HudScene s;
  // Written directly into the fields before the first frame, so the HUD has to read the wallet
  // when it starts and cannot rely on an event.
  s.assets->moneyData.money = 12;
  s.assets->moneyData.food = 3;
  s.rt.StepFrames(1);
  EXPECT_EQ(s.coins->GetText(), "12");
  EXPECT_EQ(s.food->GetText(), "3");
  // The first showing of the amounts flashes too. 40 frames are about 0.67 s, enough for it to end
  // before the next flash is measured.
  s.rt.StepFrames(40);
  EXPECT_EQ(s.coins->Color(), glm::vec4(1.f));  // the first flash is over

  s.assets->moneyData.SetMoney(250);
  EXPECT_EQ(s.coins->GetText(), "250");
  s.Run(0.3f);
  // At 0.3 s the flash is at its strongest: red has gone down to about 0 while green stays at 1.
  // By 0.7 s the text is white again.
  EXPECT_NEAR(s.coins->Color().r, 0.f, 0.05f);
  EXPECT_NEAR(s.coins->Color().g, 1.f, 1e-4f);
  s.Run(0.4f);
  EXPECT_EQ(s.coins->Color(), glm::vec4(1.f));

  s.assets->moneyData.SetFood(4);
  EXPECT_EQ(s.food->GetText(), "4");
}

TEST(HudCountersTest, ExperienceBarNeverDrawsWiderThanFullOrBelowEmpty) {
  HudScene s;
  s.rt.StepFrames(1);
  auto& record = s.Record();
  // A gain of several levels' worth goes up one level and keeps the rest, more than the
  // next level asks for.
  record.AddXp(10 * record.NeedXpForLevelUp());
  ASSERT_GT(record.CurrentXp(), record.NeedXpForLevelUp());
  // What is left after the level up is more than the next level needs, so the plain ratio would be
  // above 1. The bar's right anchor has to stop at 1.
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().x, 1.f);
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().y, 1.f);
  // A damaged save with negative experience shows an empty bar.
  record.currentXp = -40;
  // -40 + 1 gives -39, a negative ratio that must be drawn as 0. Adding a point is what makes the
  // bar redraw.
  record.AddXp(1);
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().x, 0.f);
  // Exactly one short of the requirement stays just below full.
  record.currentXp = 0;
  record.AddXp(record.NeedXpForLevelUp() - 1);
  EXPECT_LT(s.xpFill->AnchorMax().x, 1.f);
  EXPECT_GT(s.xpFill->AnchorMax().x, 0.9f);
}

TEST(HudCountersTest, ExperienceBarFollowsTheRecord) {
  HudScene s;
  s.rt.StepFrames(1);
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().x, 0.f);
  auto& record = s.Record();
  record.AddXp(record.NeedXpForLevelUp() / 4);
  // The expected value comes from the record, so the whole-number division by 4 above does not
  // matter: whatever was really added is what the bar must show.
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().x, static_cast<float>(record.CurrentXp()) / record.NeedXpForLevelUp());
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().y, 1.f);
  // A disabled HUD stops listening.
  s.hud->SetEnabled(false);
  const float shown = s.xpFill->AnchorMax().x;
  record.AddXp(1);
  s.assets->moneyData.SetMoney(99);
  EXPECT_FLOAT_EQ(s.xpFill->AnchorMax().x, shown);
  // The same switch silences the money event, not just the experience one.
  EXPECT_NE(s.coins->GetText(), "99");
}

TEST(HudLevelTest, ASecondLevelUpShowsTheBannerForTheFullTimeAgainAndDisablingHidesIt) {
  HudScene s;
  auto& o = s.rt.CreateObject("Level");
  o.AddComponent<engine::ui::RectNode>();
  auto& badge = o.AddComponent<engine::ui::Text>();
  auto& bannerObj = s.rt.CreateObject("Banner");
  bannerObj.AddComponent<engine::ui::RectNode>();
  auto& banner = bannerObj.AddComponent<engine::ui::Text>();
  // HudScene does not wire the badge or the banner, so it happens here, before the first frame in
  // which the HUD starts.
  s.hud->levelText = &badge;
  s.hud->levelUpBanner = &banner;
  s.rt.StepFrames(1);
  auto& record = s.Record();
  EXPECT_EQ(badge.GetText(), std::to_string(record.Level()));
  EXPECT_FALSE(bannerObj.ActiveSelf());

  // Adds exactly what is left to the next level, so each call goes up by one level and nothing
  // carries over.
  auto levelUp = [&] { record.AddXp(record.NeedXpForLevelUp() - record.CurrentXp()); };
  const int start = record.Level();
  levelUp();
  EXPECT_EQ(badge.GetText(), std::to_string(start + 1));
  EXPECT_TRUE(bannerObj.ActiveSelf());
  EXPECT_EQ(banner.GetText(), "Level up!");
  s.Run(HUDController::kLevelUpBannerSeconds - 1.f);
  levelUp();
  EXPECT_EQ(badge.GetText(), std::to_string(start + 2));
  // Half a second past the end of the first banner's time, but 1.5 s into the second's. A time
  // that was not started anew would have hidden the banner by now.
  s.Run(1.5f);
  EXPECT_TRUE(bannerObj.ActiveSelf()) << "the second level up starts the time again";
  // Together with the 1.5 s this is half a second more than the full time since the second level
  // up.
  s.Run(HUDController::kLevelUpBannerSeconds - 1.f);
  EXPECT_FALSE(bannerObj.ActiveSelf());

  levelUp();
  ASSERT_TRUE(bannerObj.ActiveSelf());
  s.hud->SetEnabled(false);
  EXPECT_FALSE(bannerObj.ActiveSelf());
  levelUp();
  EXPECT_FALSE(bannerObj.ActiveSelf()) << "a disabled HUD stops listening";
  // The record has gone up four times by now, but the badge stays at the third because the last
  // one came after the HUD was disabled.
  EXPECT_EQ(badge.GetText(), std::to_string(start + 3));
}

// --- the countdown ------------------------------------------------------------------------

struct Shown {
  std::string text;
  bool visible;
};

TEST(HudCountdownTest, ThreeSecondsShowOneUpdatePerSecondAndEndInTheZeroFrame) {
  HudScene s;
  s.rt.StepFrames(1);
  EXPECT_FALSE(s.timer->Owner().ActiveSelf());
  s.hub->StartTimer(3.f, true);
  s.rt.StepFrames(1);
  EXPECT_TRUE(s.timer->Owner().ActiveSelf());
  EXPECT_EQ(s.timer->GetText(), "0:03");
  std::vector<std::pair<std::string, std::uint64_t>> changes;
  std::uint64_t zeroFrame = 0;
  // Ends as soon as the timer is hidden. The limit of four seconds keeps the test from running on
  // if that never happens.
  for (int i = 0; i < 4 * 60 && s.timer->Owner().ActiveSelf(); ++i) {
    const std::string before = s.timer->GetText();
    s.rt.StepFrames(1);
    // Notes a frame only when the text differs from the one before, so the list shows both the
    // order of the texts and the time between them.
    if (s.timer->GetText() != before) changes.emplace_back(s.timer->GetText(), engine::Time::FrameCount());
    if (s.timer->GetText() == "0:00" && !zeroFrame) zeroFrame = engine::Time::FrameCount();
  }
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].first, "0:02");
  EXPECT_EQ(changes[1].first, "0:01");
  EXPECT_EQ(changes[2].first, "0:00");
  // One second is 60 frames; the margin of one frame allows for rounding at the step.
  EXPECT_NEAR(static_cast<double>(changes[1].second - changes[0].second), 60.0, 1.0);
  EXPECT_NEAR(static_cast<double>(changes[2].second - changes[1].second), 60.0, 1.0);
  EXPECT_EQ(s.wins, 1);
  // The event must come in the very frame that shows 0:00, neither before the player can see it
  // nor after the timer is gone.
  EXPECT_EQ(s.winFrame, zeroFrame);
  EXPECT_FALSE(s.timer->Owner().ActiveSelf());
  EXPECT_EQ(engine::Time::FrameCount(), zeroFrame + 1);  // hidden one frame later
}

TEST(HudCountdownTest, ZeroSecondsEndOneFrameAfterTheStart) {
  HudScene s;
  s.rt.StepFrames(1);
  s.hub->StartTimer(0.f, true);
  const std::uint64_t start = engine::Time::FrameCount();
  s.rt.StepFrames(1);
  EXPECT_EQ(s.timer->GetText(), "0:00");
  EXPECT_EQ(s.wins, 1);
  // The start itself raises nothing. The next frame shows 0:00 and reports the win, and the one
  // after it hides the timer.
  EXPECT_EQ(s.winFrame, start + 1);
  s.rt.StepFrames(1);
  EXPECT_FALSE(s.timer->Owner().ActiveSelf());
}

TEST(HudCountdownTest, StopAndDisableEndItWithoutTimeIsUpAndPauseHoldsIt) {
  HudScene s;
  s.rt.StepFrames(1);
  s.hub->StartTimer(2.f, true);
  s.Run(1.1f);
  // 0.9 s are left and the timer reads 0:01, so the display rounds up; 0:00 appears when the time
  // has really run out.
  EXPECT_EQ(s.timer->GetText(), "0:01");
  engine::Time::SetTimeScale(0.f);
  s.Run(3.f);
  // The countdown runs on game time, unlike the pulse of the bars, so three seconds of pause take
  // nothing from it.
  EXPECT_EQ(s.timer->GetText(), "0:01");
  engine::Time::SetTimeScale(1.f);
  s.hub->StopTimer();
  // Stopping hides the timer in the call itself. The three seconds that follow show that no win
  // arrives late.
  EXPECT_FALSE(s.timer->Owner().ActiveSelf());
  s.Run(3.f);
  EXPECT_EQ(s.wins, 0);

  s.hub->StartTimer(1.f, true);
  s.Run(0.5f);
  // Halfway through a one-second countdown. Two more seconds would have brought the win if the
  // countdown had survived the HUD being disabled.
  s.hud->SetEnabled(false);
  s.Run(2.f);
  EXPECT_EQ(s.wins, 0);
}

// --- the combo counter --------------------------------------------------------------------

struct ComboScene : EconomyWorld {
  GUIComboCounter* combo = nullptr;
  engine::ui::Text* total = nullptr;
  engine::ui::Text* number = nullptr;
  engine::SceneObject* display = nullptr;
  std::vector<int> levelScores;
  ComboScene() : EconomyWorld(false) {
    hub->LevelScoresChanged.Subscribe([this](int v) { levelScores.push_back(v); });
    engine::Runtime::DeferScope scope(rt);
    auto& o = rt.CreateObject("Combo");
    combo = &o.AddComponent<GUIComboCounter>();
    // The gaps in the tests are chosen around these 2 s: 0.5 s keeps a combo going, 2.5 and 3 s
    // end it.
    combo->comboCooldown = 2.f;
    total = &o.CreateChild("total").AddComponent<engine::ui::Text>();
    // Holds the image, the number and the label, so hiding this one object hides the whole combo
    // display. The total is its sibling and stays visible.
    display = &o.CreateChild("hit");
    number = &display->CreateChild("number").AddComponent<engine::ui::Text>();
    combo->totalScores = total;
    combo->comboText = number;
    combo->comboHitObject = display;
    combo->comboHitImage = &display->AddComponent<engine::ui::Image>();
    combo->comboTextStatic = &display->CreateChild("label").AddComponent<engine::ui::Text>();
  }
};

TEST(ComboCounterTest, QuickEventsMultiplyAndALongGapStartsOver) {
  ComboScene s;
  s.rt.StepFrames(1);
  EXPECT_FALSE(s.display->ActiveSelf());
  EXPECT_EQ(s.total->GetText(), "0");
  // Drops whatever was announced while the scene started, so the comparison at the end sees just
  // the three scores of this test.
  s.levelScores.clear();

  s.Run(2.5f);  // longer than the cooldown since the counter started
  s.hub->AddScores(10);
  EXPECT_EQ(s.hub->Scores(), 10);
  EXPECT_EQ(s.number->GetText(), "1");
  EXPECT_TRUE(s.display->ActiveSelf());
  s.Run(0.5f);
  s.hub->AddScores(10);
  // The second event within the cooldown counts double: 10 x 1 + 10 x 2 = 30.
  EXPECT_EQ(s.hub->Scores(), 30);
  EXPECT_EQ(s.number->GetText(), "2");
  EXPECT_EQ(s.total->GetText(), "30");
  s.Run(3.f);
  EXPECT_FALSE(s.display->ActiveSelf());  // hidden once the cooldown ran out
  s.hub->AddScores(10);
  // After the gap the factor is back at 1, so the total grows by 10. The points already earned are
  // kept.
  EXPECT_EQ(s.hub->Scores(), 40);
  EXPECT_EQ(s.number->GetText(), "1");
  EXPECT_EQ(s.combo->ComboCount(), 1);
  EXPECT_EQ(s.levelScores, (std::vector<int>{10, 30, 40}));
}

TEST(ComboCounterTest, DisplayFadesOverOneSecondAndStaysUpForTheCooldown) {
  ComboScene s;
  s.rt.StepFrames(1);
  s.hub->AddScores(5);
  EXPECT_FLOAT_EQ(s.number->Color().a, 1.f);
  s.Run(0.5f);
  // Halfway through the one-second fade. The margin of 0.06 allows for about three frames of
  // difference.
  EXPECT_NEAR(s.number->Color().a, 0.5f, 0.06f);
  s.Run(0.6f);
  EXPECT_FLOAT_EQ(s.number->Color().a, 0.f);
  // At 1.1 s the number is fully transparent, yet the object is still active: fading and hiding
  // have separate times. At 2.1 s the cooldown is over and the object goes.
  EXPECT_TRUE(s.display->ActiveSelf());
  s.Run(1.f);
  EXPECT_FALSE(s.display->ActiveSelf());
}

TEST(ComboCounterTest, WithoutACounterNoLevelScoreAccrues) {
  EconomyWorld s(false);
  s.rt.StepFrames(1);
  s.hub->AddScores(15);
  // The hub passes the points on without adding them up itself; the level score grows through the
  // combo counter, so a scene without one stays at 0.
  EXPECT_EQ(s.hub->Scores(), 0);
}

// --- bars over bots -----------------------------------------------------------------------

// The smallest bot the bar can float over.
class DummyBot : public engine::SceneComponent, public HealthBar::Source {
 public:
  float health = 10.f, maxHealth = 10.f;
  engine::EventList<> changed;
  float CurrHealth() const override { return health; }
  float MaxHealth() const override { return maxHealth; }
  engine::EventList<>& HealthChangedEvent() override { return changed; }
  void Set(float h) {
    health = h;
    // Raised after the new value is stored, because listeners read the health back through
    // CurrHealth.
    changed.Invoke();
  }
};

TEST(BotHealthBarTest, FillFollowsTheBotAndFacesTheCameraOnlyOnScreen) {
  engine::Runtime rt;
  auto& camObj = rt.CreateObject("Camera");
  camObj.Node().SetPosition({0.f, 2.f, -10.f});
  camObj.Node().LookAt({0.f, 2.f, 0.f});
  camObj.AddComponent<engine::render::Camera>();
  auto& botObj = rt.CreateObject("Bot");
  auto& bot = botObj.AddComponent<DummyBot>();
  auto& barObj = botObj.CreateChild("bar");
  barObj.Node().SetLocalPosition({0.f, 2.f, 0.f});
  auto& bar = barObj.AddComponent<HealthBar>();
  auto& pivot = barObj.CreateChild("pivot");
  bar.pivotTransform = &pivot;
  rt.StepFrames(1);
  // Nothing here assigns the bar's animal: it has found the bot on the object above it by the end
  // of the first frame.
  ASSERT_EQ(bar.animal.Get(), &bot);

  bot.Set(4.f);
  // 4 of 10 gives a width of 0.4. Only x is scaled, so the bar gets shorter and not thinner.
  EXPECT_FLOAT_EQ(pivot.Node().LocalScale().x, 0.4f);
  EXPECT_FLOAT_EQ(pivot.Node().LocalScale().y, 1.f);
  bot.Set(-3.f);
  // Health below zero must stop at an empty bar; a scale of -0.3 would draw it turned over to the
  // other side.
  EXPECT_FLOAT_EQ(pivot.Node().LocalScale().x, 0.f);

  rt.StepFrames(1);
  EXPECT_TRUE(bar.lookOnCamera);
  const glm::vec3 toCamera = glm::normalize(camObj.Node().Position() - barObj.Node().Position());
  // A dot product above 0.999 means the two directions lie within about 2.6 degrees of each other.
  EXPECT_GT(glm::dot(barObj.Node().Forward(), toCamera), 0.999f);

  // The camera turns away: the bar is off screen and keeps its heading.
  camObj.Node().LookAt({0.f, 2.f, -20.f});
  // The camera is also moved sideways so that a bar still following it would be noticed: the new
  // direction has a dot product of about 0.96 with the old one, below the limit checked next.
  camObj.Node().SetPosition({3.f, 2.f, -10.f});
  rt.StepFrames(1);
  EXPECT_FALSE(bar.lookOnCamera);
  EXPECT_GT(glm::dot(barObj.Node().Forward(), toCamera), 0.999f);

  engine::Destroy(barObj);
  // The bot lives on after its bar, so a subscription left behind would call into a destroyed
  // component at the next change of health.
  rt.StepFrames(1);
  EXPECT_TRUE(bot.changed.Empty());  // unsubscribed on destruction
}

}  // namespace
