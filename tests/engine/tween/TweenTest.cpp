/*
 * Steps a Runtime by hand, one frame being 1/60 s, and checks what tweens have written, which
 * callbacks have run and how many tweens are still active. The fixture tests make tweens through
 * the shared Tweens instance, advance whole frames and then compare, so the expected numbers
 * follow from frame counts: 15 frames are 0.25 s. They also share the global time scale, which
 * some of them set to zero to separate game time from real time. The last tests check the easing
 * functions without a Runtime, and a handle that outlives its Runtime.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"

using engine::Ease;
using engine::LoopKind;
using engine::Runtime;
using engine::Time;
using engine::Tweens;

namespace {

// Something coloured, as UI texts and images are.
struct Swatch : engine::SceneComponent {
  glm::vec4 color{1.f, 1.f, 1.f, 1.f};
  glm::vec4 Color() const { return color; }
  void SetColor(const glm::vec4& c) { color = c; }
};

// A UI rectangle keeps its own scale.
struct Rect : engine::SceneComponent {
  glm::vec3 scale{1.f};
  const glm::vec3& LocalScale() const { return scale; }
  void SetLocalScale(const glm::vec3& s) { scale = s; }
};

// Members are built in declaration order, so the Runtime exists before Tweens::Get() is called;
// keep rt above tw.
struct TweenFixture : ::testing::Test {
  Runtime rt;
  Tweens& tw = Tweens::Get();
  // The time scale is static, not part of the Runtime, and several tests leave it at zero. Without
  // this reset the next test's game-time tweens would stand still.
  void TearDown() override { Time::SetTimeScale(1.f); }
};

// Both tweens reach 0.25 after 15 frames. The 30 paused frames add 0.5 s to the real-time one
// only, giving 0.75; the last 15 bring it to 1 and the game-time one to 0.5.
TEST_F(TweenFixture, GameTimeTweensStopAtTimeScaleZeroAndRealTimeOnesGoOn) {
  float game = -1.f, real = -1.f;
  tw.Value(0.f, 1.f, 1.f, [&](float v) { game = v; }).SetEase(Ease::Linear);
  tw.Value(0.f, 1.f, 1.f, [&](float v) { real = v; }).SetEase(Ease::Linear).SetRealTime();
  rt.StepFrames(15);
  EXPECT_NEAR(game, 0.25f, 1e-4f);
  EXPECT_NEAR(real, 0.25f, 1e-4f);
  Time::SetTimeScale(0.f);
  rt.StepFrames(30);
  EXPECT_NEAR(game, 0.25f, 1e-4f) << "paused";
  EXPECT_NEAR(real, 0.75f, 1e-4f);
  Time::SetTimeScale(1.f);
  rt.StepFrames(15);
  EXPECT_FLOAT_EQ(real, 1.f);
  EXPECT_NEAR(game, 0.5f, 1e-4f);
}

// After 59 frames, 59/60 s has passed and the tween is still active; the 60th frame ends it. The
// 30 further frames show that the callback isn't repeated.
TEST_F(TweenFixture, CompletesOnTheFrameItsDurationEndsAndCallsBackOnce) {
  int done = 0;
  float v = 0.f;
  auto h = tw.Value(2.f, 4.f, 1.f, [&](float x) { v = x; }).OnComplete([&] { ++done; });
  rt.StepFrames(59);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(h.IsActive());
  rt.StepFrames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(v, 4.f) << "ends exactly on its target";
  EXPECT_FALSE(h.IsActive());
  rt.StepFrames(30);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tw.ActiveCount(), 0);
}

// OnFrame makes the tween while the frame is running, and that frame must not advance it. Counting
// starts with the next one, so 15 frames later 0.25 s of the 0.5 s has passed and the value is
// 0.5.
TEST_F(TweenFixture, ATweenMadeDuringAFrameStartsOnTheNext) {
  struct Starter : engine::SceneComponent {
    float value = 0.f;
    bool made = false;
    void OnFrame() override {
      if (made) return;
      made = true;
      Tweens::Get().Value(0.f, 1.f, 0.5f, [this](float v) { value = v; }).SetEase(Ease::Linear);
    }
  };
  auto& s = rt.CreateObject("s").AddComponent<Starter>();
  rt.StepFrames(1);
  EXPECT_EQ(s.value, 0.f);
  rt.StepFrames(15);
  EXPECT_NEAR(s.value, 0.5f, 1e-4f);
}

// A loop is 30 frames and each sample comes after 15, so the eight samples cover the four loops. A
// sample on a loop's boundary shows the end of the loop just finished, such as 1 at 0.5 s.
TEST_F(TweenFixture, YoyoPlaysEverySecondLoopBackwards) {
  std::vector<float> seen;
  int done = 0;
  tw.Value(0.f, 1.f, 0.5f, [&](float v) { seen.push_back(v); })
      .SetEase(Ease::Linear)
      .SetLoops(4, LoopKind::Yoyo)
      .OnComplete([&] { ++done; });
  // Sampled every 0.25 s: up, down, up, down.
  const float expected[] = {0.5f, 1.f, 0.5f, 0.f, 0.5f, 1.f, 0.5f, 0.f};
  for (float e : expected) {
    rt.StepFrames(15);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), e, 1e-3f);
  }
  EXPECT_EQ(done, 1);
  rt.StepFrames(30);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(seen.back(), 0.f, 1e-6f) << "an even number of yoyo loops ends where it began";
}

TEST_F(TweenFixture, RestartLoopsBeginEachLoopFromTheStartValue) {
  auto& node = rt.CreateObject("bar").Node();
  int done = 0;
  tw.Scale(node, 1.12f, 1.f).SetEase(Ease::OutElastic).SetLoops(3, LoopKind::Restart).SetRealTime().OnComplete([&] {
    ++done;
    // The last loop ends at 1.12, so it is this callback that makes the exact comparison with 1
    // below hold.
    node.SetLocalScale(glm::vec3(1.f));
  });
  Time::SetTimeScale(0.f);  // the pulse plays while the game is paused
  rt.StepFrames(59);
  EXPECT_GT(node.LocalScale().x, 1.05f);
  // Frame 61 is one frame into the second loop, where the scale is still close to its start. The
  // 119 frames after it make 180, the full 3 s.
  rt.StepFrames(2);
  EXPECT_LT(node.LocalScale().x, 1.05f) << "second loop starts again from 1";
  rt.StepFrames(119);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(node.LocalScale(), glm::vec3(1.f));
}

TEST_F(TweenFixture, DelayWaitsAndTheStartValueIsTakenWhenItEnds) {
  float v = 10.f;
  tw.Float([&] { return v; }, [&](float x) { v = x; }, 20.f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
  rt.StepFrames(15);
  EXPECT_EQ(v, 10.f);
  v = 0.f;  // changed during the delay: the tween starts from here
  // Frame 45 is 0.75 s: the delay ended at 0.5 s and half of the tween has run, so 0 to 20 gives
  // 10. Had the start value been taken at creation, it would be 15 here.
  rt.StepFrames(30);
  EXPECT_NEAR(v, 10.f, 1e-3f);
  rt.StepFrames(15);
  EXPECT_EQ(v, 20.f);
}

TEST_F(TweenFixture, FromSetsTheStartAtOnceEvenDuringTheDelay) {
  auto& node = rt.CreateObject("button").Node();
  tw.Scale(node, 1.f, 1.f).From(0.f).SetDelay(0.5f).SetRealTime();
  rt.StepFrames(1);
  EXPECT_EQ(node.LocalScale(), glm::vec3(0.f));
  // Delay and tween take 90 frames together; with the first step above, 91 have run.
  rt.StepFrames(90);
  EXPECT_EQ(node.LocalScale(), glm::vec3(1.f));
}

// Halfway through, y and red are changed from outside. Both changes must survive to the end, so a
// tween may not write back a whole vector remembered from its start.
TEST_F(TweenFixture, AxisAndAlphaTweensLeaveTheOtherChannelsAlone) {
  auto& obj = rt.CreateObject("hp");
  obj.Node().SetLocalScale({1.f, 2.f, 3.f});
  tw.ScaleAxis(obj.Node(), 0, 5.f, 0.5f);
  auto& sw = obj.AddComponent<Swatch>();
  sw.color = {0.2f, 0.4f, 0.6f, 1.f};
  tw.AlphaOf(sw, 0.f, 0.5f);
  rt.StepFrames(15);
  obj.Node().SetLocalScale({obj.Node().LocalScale().x, 7.f, 3.f});  // someone else moves y meanwhile
  sw.color.r = 0.9f;
  rt.StepFrames(15);
  EXPECT_EQ(obj.Node().LocalScale(), glm::vec3(5.f, 7.f, 3.f));
  EXPECT_EQ(sw.color, glm::vec4(0.9f, 0.4f, 0.6f, 0.f));
}

TEST_F(TweenFixture, ScaleOfWorksOnAnythingWithALocalScaleAndDiesWithIt) {
  auto& obj = rt.CreateObject("menu");
  auto& rect = obj.AddComponent<Rect>();
  rect.scale = glm::vec3(0.f);
  tw.ScaleOf(rect, glm::vec3(1.f), 0.5f).SetRealTime();
  rt.StepFrames(30);
  EXPECT_EQ(rect.scale, glm::vec3(1.f));
  tw.ScaleOf(rect, glm::vec3(2.f), 0.5f);
  rt.StepFrames(5);
  // rect dangles from here on, so only the active count is checked afterwards.
  engine::DestroyImmediate(rect);
  rt.StepFrames(40);  // must not touch the destroyed rectangle
  EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenFixture, ColourChainsBackOnCompletion) {
  auto& sw = rt.CreateObject("coins").AddComponent<Swatch>();
  const glm::vec4 before = sw.color;
  const glm::vec4 green{0.f, 1.f, 0.f, 1.f};
  bool back = false;
  tw.ColorOf(sw, green, 0.3f).SetRealTime().OnComplete([&] {
    Tweens::Get().ColorOf(sw, before, 0.3f).SetRealTime().OnComplete([&] { back = true; });
  });
  rt.StepFrames(18);
  EXPECT_EQ(sw.color, green);
  // Each colour change lasts 18 frames. The second is made inside the first one's callback and
  // starts a frame later, hence 19 frames here.
  rt.StepFrames(19);
  EXPECT_TRUE(back);
  EXPECT_EQ(sw.color, before);
}

TEST_F(TweenFixture, TweensDieQuietlyWithTheirTarget) {
  auto& a = rt.CreateObject("popup");
  auto& sw = a.AddComponent<Swatch>();
  int done = 0;
  tw.Scale(a.Node(), 2.f, 1.f).OnComplete([&] { ++done; });
  tw.ColorOf(sw, glm::vec4(0.f), 1.f).OnComplete([&] { ++done; });
  float v = 0.f;
  // A plain Value tween has no target object of its own; LinkTo ties its life to one.
  auto linked = tw.Value(0.f, 1.f, 1.f, [&](float x) { v = x; }).LinkTo(a);
  rt.StepFrames(10);
  EXPECT_EQ(tw.ActiveCount(), 3);
  engine::Destroy(a);
  rt.StepFrames(70);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(linked.IsActive());
  EXPECT_LT(v, 0.5f);
  EXPECT_EQ(tw.ActiveCount(), 0);
}

// Kill() leaves the value where it was and skips OnComplete. Kill(true) writes the end value and
// runs OnComplete at once, before another frame is stepped.
TEST_F(TweenFixture, KillStopsAndKillWithCompleteJumpsToTheEnd) {
  float a = 0.f, b = 0.f;
  int doneA = 0, doneB = 0;
  auto ha = tw.Value(0.f, 1.f, 1.f, [&](float v) { a = v; }).OnComplete([&] { ++doneA; });
  auto hb = tw.Value(0.f, 1.f, 1.f, [&](float v) { b = v; }).OnComplete([&] { ++doneB; });
  rt.StepFrames(10);
  ha.Kill();
  hb.Kill(true);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(doneB, 1);
  const float frozen = a;
  rt.StepFrames(70);
  EXPECT_EQ(a, frozen);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
  // A handle whose tween is gone does nothing.
  ha.SetDelay(1.f).Kill(true);
  EXPECT_EQ(doneA, 0);

  auto& obj = rt.CreateObject("o");
  tw.Scale(obj.Node(), 3.f, 1.f);
  tw.MoveLocal(obj.Node(), {1, 2, 3}, 1.f);
  // Passing the object also reaches the tweens made on its node, and both jump to their ends.
  tw.KillTweensOf(obj, true);
  EXPECT_EQ(obj.Node().LocalScale(), glm::vec3(3.f));
  EXPECT_EQ(obj.Node().LocalPosition(), glm::vec3(1, 2, 3));
}

// One pass: a runs from 0 to 0.5 s, the interval lasts until 0.75 s, then "mark" is logged and b
// runs until 1.25 s. c is joined to b's start, and its own 0.25 s delay puts it at 1.0 to 1.25 s.
// Member callbacks run again in the second pass, the sequence's own only after both.
TEST_F(TweenFixture, SequencePlaysInOrderWithIntervalsCallbacksAndJoins) {
  std::vector<std::string> log;
  float a = 0.f, b = 0.f, c = 0.f;
  auto seq = tw.NewSequence();
  seq.Append(tw.Value(0.f, 1.f, 0.5f, [&](float v) { a = v; }).OnComplete([&] { log.push_back("a"); }))
      .AppendInterval(0.25f)
      .AppendCallback([&] { log.push_back("mark"); })
      .Append(tw.Value(0.f, 1.f, 0.5f, [&](float v) { b = v; }).SetEase(Ease::Linear))
      .Join(tw.Value(0.f, 1.f, 0.25f, [&](float v) { c = v; }).SetDelay(0.25f).SetEase(Ease::Linear));
  seq.SetLoops(2).OnComplete([&] { log.push_back("end"); });
  EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
  EXPECT_EQ(tw.ActiveCount(), 1) << "members belong to the sequence";

  rt.StepFrames(30);  // 0.5 s
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(b, 0.f);
  rt.StepFrames(15);  // 0.75 s
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mark"}));
  rt.StepFrames(15);  // 1.0 s: b half way, c waits for its delay
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_NEAR(c, 0.f, 1e-5f);
  rt.StepFrames(14);  // 1.233 s: near the end of the first pass
  EXPECT_NEAR(b, 14.5f / 15.f, 0.01f);
  EXPECT_NEAR(c, 14.f / 15.f, 0.01f);
  rt.StepFrames(16);  // 1.5 s: the second pass replays from the start
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mark"}));
  EXPECT_EQ(b, 0.f);
  EXPECT_EQ(c, 0.f);
  EXPECT_GT(a, 0.f);
  EXPECT_LT(a, 1.f);
  rt.StepFrames(15);  // 1.75 s
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mark", "a"}));
  // This makes 149 frames, one short of the 2.5 s that two passes take, so "end" must not be
  // logged yet.
  rt.StepFrames(44);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mark", "a", "mark"}));
  rt.StepFrames(2);  // 2.5 s and a little
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mark", "a", "mark", "end"}));
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(c, 1.f);
  EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenFixture, RealTimePulseSequencePlaysWhileThePauseLasts) {
  // Up to 1.3 and back to 1, 0.8 s each, the pair six times; then settle to 1 over 1 s.
  auto& mark = rt.CreateObject("mark").Node();
  bool settled = false;
  auto seq = tw.NewSequence();
  seq.Append(tw.Scale(mark, 1.3f, 0.8f).SetEase(Ease::InOutExpo))
      .Append(tw.Scale(mark, 1.f, 0.8f).SetEase(Ease::InOutExpo));
  // Real time is set on the sequence alone, yet its members play at time scale zero. The settling
  // tween is made outside the sequence and needs its own SetRealTime.
  seq.SetLoops(6).SetRealTime().OnComplete(
      [&] { Tweens::Get().Scale(mark, 1.f, 1.f).SetRealTime().OnComplete([&] { settled = true; }); });
  Time::SetTimeScale(0.f);
  float peak = 0.f;
  int peaks = 0;
  bool rising = true;
  float last = 1.f;
  // One pair takes 1.6 s, which is 96 frames; two spare frames follow the six pairs.
  for (int f = 0; f < 6 * 96 + 2; ++f) {
    rt.StepFrames(1);
    const float x = mark.LocalScale().x;
    peak = std::max(peak, x);
    // A peak is counted where the scale turns from rising to falling. The 1e-4 margin keeps the
    // flat stretches of the curve from counting as turns.
    if (rising && x < last - 1e-4f) {
      ++peaks;
      rising = false;
    } else if (!rising && x > last + 1e-4f) {
      rising = true;
    }
    last = x;
  }
  EXPECT_NEAR(peak, 1.3f, 1e-3f);
  EXPECT_EQ(peaks, 6);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_NEAR(mark.LocalScale().x, 1.f, 1e-5f);
  rt.StepFrames(61);
  EXPECT_TRUE(settled);
}

// The sum is 0.8 + 3 × (0.2 + 0.8) = 3.8 s.
TEST_F(TweenFixture, CountdownChainOfScaleTweensTakesItsAuthoredTime) {
  // "3" grows over 0.8 s; "2", "1" and the start word each after a 0.2 s pause: 3.8 s.
  auto& text = rt.CreateObject("countdown").Node();
  std::vector<std::string> shown;
  std::function<void(int)> step = [&](int i) {
    static const char* words[] = {"3", "2", "1", "Go!"};
    if (i == 4) {
      shown.push_back("hide");
      return;
    }
    shown.push_back(words[i]);
    // Set before the tween is made, so the new word stays at zero size during its delay and grows
    // from there.
    text.SetLocalScale(glm::vec3(0.f));
    // i is captured by value because the parameter is gone when the callback runs. step is
    // captured by reference and has to live until the chain ends.
    Tweens::Get().Scale(text, 1.f, 0.8f).SetDelay(i == 0 ? 0.f : 0.2f).OnComplete([&, i] { step(i + 1); });
  };
  step(0);
  const bool finished = rt.StepUntil([&] { return shown.size() == 5; }, 400);
  ASSERT_TRUE(finished);
  // Each hand-over costs at most one frame.
  EXPECT_NEAR(Time::GameTime(), 3.8f, 4.f / 60.f);
}

// The short tween ends after 0.1 s, about six frames. Its callback then kills one running tween
// and adds a hundred while the update is still in progress; after seven frames exactly those
// hundred are active.
TEST_F(TweenFixture, CallbacksMayKillAndMakeTweensDuringTheUpdate) {
  std::vector<engine::TweenHandle> made;
  float victim = 0.f;
  auto v = tw.Value(0.f, 1.f, 1.f, [&](float x) { victim = x; });
  tw.Value(0.f, 1.f, 0.1f, [](float) {}).OnComplete([&] {
    v.Kill();
    for (int i = 0; i < 100; ++i) made.push_back(Tweens::Get().Value(0.f, 1.f, 0.1f, [](float) {}));
  });
  rt.StepFrames(7);
  EXPECT_FALSE(v.IsActive());
  EXPECT_EQ(tw.ActiveCount(), 100);
  rt.StepFrames(10);
  EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Relies on the Ease values being consecutive with InOutBounce last; a curve added after it
  // would not be tested.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto e = static_cast<Ease>(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(engine::Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(engine::Evaluate(e, 1.f), 1.f);
    EXPECT_EQ(engine::Evaluate(e, -0.5f), 0.f);
    EXPECT_EQ(engine::Evaluate(e, 1.5f), 1.f);
    for (float t = 0.05f; t < 1.f; t += 0.05f) EXPECT_TRUE(std::isfinite(engine::Evaluate(e, t)));
  }
}

TEST(Ease, ShapesOfTheCurvesTheGameUses) {
  EXPECT_FLOAT_EQ(engine::Evaluate(Ease::Linear, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(engine::Evaluate(Ease::InOutExpo, 0.5f), 0.5f);
  EXPECT_LT(engine::Evaluate(Ease::InOutExpo, 0.1f), 0.01f);
  EXPECT_GT(engine::Evaluate(Ease::InOutExpo, 0.9f), 0.99f);
  // Out-back overshoots by about 10 % before settling.
  float peak = 0.f;
  for (float t = 0.f; t <= 1.f; t += 0.01f) peak = std::max(peak, engine::Evaluate(Ease::OutBack, t));
  EXPECT_NEAR(peak, 1.1f, 0.01f);
  // Elastic-out rings around 1: above it soon after the start, then settling.
  EXPECT_GT(engine::Evaluate(Ease::OutElastic, 0.1f), 1.f);
  EXPECT_NEAR(engine::Evaluate(Ease::OutElastic, 0.9f), 1.f, 0.01f);
  Ease parsed = Ease::Linear;
  EXPECT_TRUE(engine::ParseEase("InOutExpo", parsed));
  EXPECT_EQ(parsed, Ease::InOutExpo);
  EXPECT_FALSE(engine::ParseEase("Wobbly", parsed));
}

// The Runtime ends with the inner block while its tween is still running. The handle must then
// report inactive, and Kill or a setter on it must do nothing.
TEST(TweenHandle, OutlivingItsRuntimeIsHarmless) {
  engine::TweenHandle h;
  {
    Runtime rt;
    h = Tweens::Get().Value(0.f, 1.f, 1.f, [](float) {});
    EXPECT_TRUE(h.IsActive());
  }
  EXPECT_FALSE(h.IsActive());
  h.Kill(true);
  h.SetLoops(3);
}

}  // namespace
