// The cost of the frame loop per component: each component has a per-frame call and one
// routine that resumes every frame, the common shape of game behaviours.
#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"

namespace {

class Ticker : public engine::SceneComponent {
 public:
  int frames = 0;
  int resumes = 0;
  engine::Routine Loop() {
    for (;;) {
      co_await engine::NextFrame();
      ++resumes;
    }
  }

 protected:
  void OnFirstFrame() override { StartRoutine(Loop()); }
  void OnFrame() override { ++frames; }
};

void BM_FrameLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Runtime rt;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < n; ++i) tickers.push_back(&rt.CreateObject("t").AddComponent<Ticker>());
  rt.StepFrames(2);
  for (auto _ : state) rt.Frame(1.f / 60.f);
  long resumes = 0;
  for (auto* t : tickers) resumes += t->resumes;
  state.counters["ns_per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["resumes"] = static_cast<double>(resumes);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
