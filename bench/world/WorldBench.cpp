// The world scene's costs: building the town (meshes, colliders, merged scenery and the
// navigation surface), and one frame of the game scene — on the null renderer (our own CPU
// time) and at 1280 × 720 through OpenGL on this machine's software rasterizer.
#include <benchmark/benchmark.h>

#include "engine/core/Application.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Renderer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

// Each iteration builds the town in a fresh runtime (its teardown is included: it is a
// small part of the whole).
void BM_WorldBuild(benchmark::State& state) {
  const auto layout = Thornquill::Game::WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  Thornquill::Game::WorldBuildStats stats;
  for (auto _ : state) {
    engine::Runtime rt;
    rt.Service<engine::render::Renderer>();
    {
      engine::Runtime::DeferScope scope(rt);
      Thornquill::Game::BuildWorld(*rt.Scenes().Active(), layout, &stats);
    }
    benchmark::DoNotOptimize(stats.batches);
  }
  state.counters["colliders"] = static_cast<double>(stats.colliders);
  state.counters["batches"] = stats.batches;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
}
BENCHMARK(BM_WorldBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void GameFrame(benchmark::State& state, bool gl) {
  // A data folder of its own, so a benchmark never touches a player's save.
  engine::Application::SetDataFolder(std::filesystem::temp_directory_path() / "thornquill-bench");
  engine::PrefsStore::Reload();
  engine::Runtime rt;
  std::unique_ptr<engine::GameWindow> window;
  if (gl) {
    engine::GameWindowOptions o;
    o.offscreen = true;
    std::string why;
    window = engine::GameWindow::Open(rt, o, &why);
    if (!window) {
      state.SkipWithError(("no OpenGL context: " + why).c_str());
      return;
    }
  } else {
    rt.Service<engine::render::Renderer>();
  }
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(30);
  for (auto _ : state) rt.Frame(1.f / 60.f);
  const auto& s = engine::render::Renderer::Of(rt).Stats();
  state.counters["draws"] = s.drawCalls;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  state.counters["render_cpu_ms"] = s.cpuRenderMs;
}
void BM_GameFrameNull(benchmark::State& state) { GameFrame(state, false); }
void BM_GameFrameGL(benchmark::State& state) { GameFrame(state, true); }
BENCHMARK(BM_GameFrameNull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
