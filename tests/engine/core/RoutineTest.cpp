/*
 * Checks coroutines started on a component: when they resume, how nested ones run and what ends
 * them. Each test builds its own Runtime, starts routines on a component and then moves time on by
 * stepping frames. StartRoutine runs the body at once up to its first wait, so some results are
 * there before the first frame. The free coroutines write through references, so their targets
 * must live as long as the routine can still resume.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RoutineScheduler.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using engine::Routine;
using engine::Runtime;

namespace {

class Host : public engine::SceneComponent {};

struct Steps {
  std::vector<std::string> seen;
};

Routine Waits(Steps& s, Routine (*inner)(Steps&)) {
  s.seen.push_back("start");
  co_await inner(s);
  s.seen.push_back("end");
}

Routine InnerFrames(Steps& s) {
  co_await engine::NextFrame();
  s.seen.push_back("inner1");
  co_await engine::NextFrame();
  s.seen.push_back("inner2");
}

Routine MarkAfter(float seconds, bool real, bool& flag) {
  if (real)
    co_await engine::WaitRealSeconds(seconds);
  else
    co_await engine::WaitSeconds(seconds);
  flag = true;
}

TEST(Routines, RunAtOnceUntilTheFirstWaitAndNestInOrder) {
  Runtime rt;
  auto& h = rt.CreateObject("h").AddComponent<Host>();
  Steps s;
  auto id = h.StartRoutine(Waits(s, InnerFrames));
  EXPECT_EQ(s.seen, (std::vector<std::string>{"start"}));
  EXPECT_TRUE(h.IsRoutineRunning(id));
  rt.StepFrames(1);
  EXPECT_EQ(s.seen.back(), "inner1");
  rt.StepFrames(1);
  // "inner2" and "end" arrive in the same frame: when the inner routine finishes, the outer one
  // goes on without waiting another frame.
  EXPECT_EQ(s.seen, (std::vector<std::string>{"start", "inner1", "inner2", "end"}));
  EXPECT_FALSE(h.IsRoutineRunning(id));
}

TEST(Routines, GameTimeWaitsStopWhilePausedRealTimeWaitsGoOn) {
  Runtime rt;
  auto& h = rt.CreateObject("h").AddComponent<Host>();
  bool game = false, real = false;
  h.StartRoutine(MarkAfter(0.5f, false, game));
  h.StartRoutine(MarkAfter(0.5f, true, real));
  engine::Time::SetTimeScale(0.f);
  rt.StepFrames(60);  // one real second
  EXPECT_FALSE(game);
  EXPECT_TRUE(real);
  engine::Time::SetTimeScale(1.f);
  // 29 frames of 1/60 s give 0.483 s. Two more give 0.517 s, which passes 0.5 without resting on
  // how 30/60 is rounded.
  rt.StepFrames(29);
  EXPECT_FALSE(game) << "0.483 s of game time is not 0.5";
  rt.StepFrames(2);
  EXPECT_TRUE(game);
}

TEST(Routines, WaitSecondsResumesOnTheFrameItsTimeIsReached) {
  Runtime rt;
  rt.SetFixedFrameTime(0.1f);
  auto& h = rt.CreateObject("h").AddComponent<Host>();
  bool done = false;
  h.StartRoutine(MarkAfter(0.3f, false, done));
  // Two frames reach 0.2 s, the third reaches 0.3 s and resumes the routine in that same frame.
  rt.StepFrames(2);
  EXPECT_FALSE(done);
  rt.StepFrames(1);
  EXPECT_TRUE(done);
  // Zero seconds still waits for the next frame.
  bool zero = false;
  h.StartRoutine(MarkAfter(0.f, false, zero));
  EXPECT_FALSE(zero);
  rt.StepFrames(1);
  EXPECT_TRUE(zero);
}

Routine CountPhysics(int& steps) {
  for (;;) {
    co_await engine::NextPhysicsStep();
    ++steps;
  }
}

Routine UntilFlag(const bool& flag, int& resumedAtFrame) {
  // The condition reads the flag through a reference, so a change made by the test between frames
  // is seen.
  co_await engine::WaitUntil([&] { return flag; });
  resumedAtFrame = static_cast<int>(engine::Time::FrameCount());
}

TEST(Routines, PhysicsStepAndConditionWaits) {
  Runtime rt;
  rt.SetFixedFrameTime(0.05f);  // 2.5 physics steps a frame on average
  auto& h = rt.CreateObject("h").AddComponent<Host>();
  int steps = 0;
  h.StartRoutine(CountPhysics(steps));
  // Single frames hold two or three steps of 0.02 s, so the count is compared after a whole number
  // of steps: 0.2 / 0.02 = 10.
  rt.StepFrames(4);  // 0.2 s = 10 steps
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(rt.PhysicsStepCount(), 10u);

  bool flag = false;
  int at = -1;
  h.StartRoutine(UntilFlag(flag, at));
  rt.StepFrames(3);
  EXPECT_EQ(at, -1);
  flag = true;
  rt.StepFrames(1);
  // FrameCount still names the frame just stepped, so equality means the routine resumed in the
  // first frame after the flag was set.
  EXPECT_EQ(at, static_cast<int>(engine::Time::FrameCount()));
}

Routine Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await engine::NextFrame();
  }
}

TEST(Routines, DisablingDestroyingOrStoppingEndsThem) {
  Runtime rt;
  auto& h = rt.CreateObject("h").AddComponent<Host>();
  int a = 0, b = 0;
  auto ida = h.StartRoutine(Forever(a));
  h.StartRoutine(Forever(b));
  rt.StepFrames(2);
  // One tick at the start plus one for each of the two frames.
  EXPECT_EQ(a, 3);
  h.StopRoutine(ida);
  rt.StepFrames(1);
  EXPECT_EQ(a, 3);
  // The other routine is untouched by the stop: one tick at the start and three frames make 4.
  EXPECT_EQ(b, 4);
  h.SetEnabled(false);
  rt.StepFrames(2);
  EXPECT_EQ(b, 4);
  h.SetEnabled(true);
  rt.StepFrames(2);
  EXPECT_EQ(b, 4) << "a re-enabled component does not resume stopped routines";

  // Refused while disabled.
  h.SetEnabled(false);
  int c = 0;
  // The returned id converts to false on refusal. The counter staying 0 also shows that calling
  // the coroutine function does not run its body; StartRoutine does.
  EXPECT_FALSE(h.StartRoutine(Forever(c)));
  EXPECT_EQ(c, 0);
  h.SetEnabled(true);

  h.StartRoutine(Forever(c));
  // Destruction is completed in the next frame, not here, so the routine still gets one more tick.
  engine::Destroy(h.Owner());
  rt.StepFrames(3);
  EXPECT_EQ(c, 2) << "ran once at start and once in the frame of its destruction";
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

// Disables its own component from inside its routine. The coroutine cannot be torn down while it
// is executing, so the stop takes effect when it reaches its next wait.
class StopsItself : public engine::SceneComponent {
 public:
  int after = 0;
  Routine Run() {
    co_await engine::NextFrame();
    SetEnabled(false);  // stops this very routine, which is on the stack
    ++after;            // still runs up to the next wait
    co_await engine::NextFrame();
    ++after;
  }
};

TEST(Routines, ARoutineThatDisablesItsComponentStopsAtItsNextWait) {
  Runtime rt;
  auto& s = rt.CreateObject("s").AddComponent<StopsItself>();
  s.StartRoutine(s.Run());
  rt.StepFrames(3);
  // The first increment comes after SetEnabled and still runs; the second lies behind a wait that
  // is never resumed.
  EXPECT_EQ(s.after, 1);
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

}  // namespace
