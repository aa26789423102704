// 10 000 tweens running at once: how long one frame of the tween service takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"

namespace {

// Both ns_per_tween figures divide by this count, so each benchmark that reports one must keep
// exactly this many tweens running.
constexpr int kTweens = 10000;

// Scale pulses on scene nodes (popups, icons, bars): yoyo forever, elastic.
void BM_NodeScaleTweens(benchmark::State& state) {
  engine::Runtime rt;
  auto& tw = engine::Tweens::Get();
  for (int i = 0; i < kTweens; ++i) {
    auto& o = rt.CreateObject("icon");
    // The durations run from 0.8 s to about 1.8 s (i = 9999 gives 1.7999), so the pulses drift
    // apart instead of all turning round in the same frame.
    tw.Scale(o.Node(), 1.3f, 0.8f + 0.0001f * static_cast<float>(i))
        .SetEase(engine::Ease::OutElastic)
        .SetLoops(-1, engine::LoopKind::Yoyo);
  }
  // Two untimed frames keep the tweens' first updates out of the measured loop.
  rt.StepFrames(2);
  for (auto _ : state) rt.Frame(1.f / 60.f);
  state.counters["tweens"] = static_cast<double>(tw.ActiveCount());
  // The flags multiply the count by the iterations, divide by the elapsed time and invert the
  // result, which leaves seconds per tween: a frame of 1 ms over 10 000 tweens gives 1e-7 s, shown
  // as 100n.
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NodeScaleTweens)->Unit(benchmark::kMicrosecond);

// Colour fades and value tweens through getter/setter functions (UI texts and images).
void BM_ColorTweens(benchmark::State& state) {
  engine::Runtime rt;
  auto& tw = engine::Tweens::Get();
  // Sized once and not resized afterwards, because each tween's getter and setter hold a pointer
  // to an element.
  std::vector<glm::vec4> colours(kTweens, glm::vec4(1.f));
  for (int i = 0; i < kTweens; ++i) {
    glm::vec4* c = &colours[static_cast<std::size_t>(i)];
    // SetRealTime gets true for even i and false for odd i, so each frame drives half of the
    // tweens in either mode.
    tw.Color([c] { return *c; }, [c](const glm::vec4& v) { *c = v; }, glm::vec4(0, 1, 0, 0.5f), 0.3f)
        .SetEase(engine::Ease::InOutExpo)
        .SetLoops(-1, engine::LoopKind::Yoyo)
        .SetRealTime(i % 2 == 0);
  }
  rt.StepFrames(2);
  for (auto _ : state) rt.Frame(1.f / 60.f);
  benchmark::DoNotOptimize(colours.data());
  state.counters["tweens"] = static_cast<double>(tw.ActiveCount());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ColorTweens)->Unit(benchmark::kMicrosecond);

// Short tweens that finish and are replaced from their completion callbacks (churn).
void BM_ShortTweenChurn(benchmark::State& state) {
  engine::Runtime rt;
  auto& tw = engine::Tweens::Get();
  std::vector<float> values(kTweens, 0.f);
  // A named std::function lets the completion callback start its own successor. The callbacks
  // capture it by reference, so it has to stay in scope while frames are run.
  std::function<void(int)> start = [&](int i) {
    tw.Value(0.f, 1.f, 0.1f, [&values, i](float v) {
        values[static_cast<std::size_t>(i)] = v;
      }).OnComplete([&start, i] { start(i); });
  };
  // All start together with the same 0.1 s, so at 60 frames a second they also finish together,
  // about every sixth frame: the replacements come in bursts, not evenly.
  for (int i = 0; i < kTweens; ++i) start(i);
  rt.StepFrames(2);
  for (auto _ : state) rt.Frame(1.f / 60.f);
  benchmark::DoNotOptimize(values.data());
  state.counters["tweens"] = static_cast<double>(tw.ActiveCount());
}
BENCHMARK(BM_ShortTweenChurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
