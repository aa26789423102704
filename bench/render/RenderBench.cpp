// CPU time of a rendered frame of a town: ~3000 static objects and 50 moving animals.
//
//   Null/...  the renderer's whole frame without a GPU (culling, sorting, batching, counting)
//   GL/...    the same through OpenGL on SDL's offscreen driver (Mesa's software rasterizer);
//             the main thread's CPU time includes the driver's work on that thread
//   .../Batched    static scenery merged with CombineStatic (what the game does)
//   .../Unbatched  one draw per object, for comparison
// Counters: draws and triangles per frame; renderer_ms = the renderer's CPU time per frame on
// its thread (culling, sorting, submitting; not the swap); renderer_wall_ms = the same span on
// the wall clock (with the waits for the rasterizer's threads); engine_ms = the CPU time outside
// the backend (the backend being the GL driver and, here, the software rasterizer's work on the
// main thread).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/Window.h"

using namespace engine;
using namespace engine::render;

namespace {

constexpr int kStatic = 3000;
constexpr int kAnimals = 50;

struct Town {
  std::vector<SceneObject*> animals;
  int staticCount = 0;
  Camera* camera = nullptr;
};

Town BuildTown(Runtime& rt, bool merge) {
  Town t;
  SceneObject& sun = rt.CreateObject("Sun");
  sun.Node().LookAt(glm::normalize(glm::vec3(0.4f, -0.8f, 0.3f)));
  sun.AddComponent<DirectionalLight>();
  SceneObject& world = rt.CreateObject("World");
  const auto add = [&](const MeshPtr& mesh, const MaterialPtr& mat, const glm::vec3& at, float yaw) {
    SceneObject& o = world.CreateChild("Prop");
    o.Node().SetPosition(at);
    o.Node().SetEulerAngles({0, yaw, 0});
    o.AddComponent<MeshRenderer>(mesh, mat).isStatic = true;
    ++t.staticCount;
  };
  SceneObject& ground = world.CreateChild("Ground");
  ground
      .AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(320, 320)),
                                  Material::Make({0.35f, 0.6f, 0.3f, 1}))
      .isStatic = true;
  const std::vector<glm::vec2> outline = {{-4, -3}, {4, -3}, {4, 1}, {0, 1}, {0, 3}, {-4, 3}};
  const MeshPtr meshes[] = {
      std::make_shared<Mesh>(shapes::Extrusion(outline, 4.f)), std::make_shared<Mesh>(shapes::Box({1.f, 1.f, 1.f})),
      std::make_shared<Mesh>(shapes::Cylinder(0.2f, 2.f, 6)), std::make_shared<Mesh>(shapes::Sphere(1.3f, 7, 5)),
      std::make_shared<Mesh>(shapes::Box({2.f, 0.8f, 0.1f}))};
  std::vector<MaterialPtr> mats;
  for (int i = 0; i < 8; ++i)
    mats.push_back(Material::Make({0.3f + 0.08f * static_cast<float>(i), 0.5f, 0.6f - 0.05f * static_cast<float>(i), 1},
                                  i % 2 ? Shading::Toon : Shading::Lambert));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kStatic))));
  const float spacing = 300.f / static_cast<float>(side);
  for (int i = 0; t.staticCount < kStatic; ++i) {
    const float x = -150.f + spacing * (static_cast<float>(i % side) + 0.5f);
    const float z = -150.f + spacing * (static_cast<float>(i / side) + 0.5f);
    const int kind = i % 5;
    add(meshes[kind], mats[static_cast<std::size_t>(i % 8)], {x, kind == 3 ? 2.5f : 0.f, z},
        static_cast<float>(i % 4) * 90.f);
  }
  if (merge) CombineStatic(world);
  for (int a = 0; a < kAnimals; ++a) {
    SceneObject& o = rt.CreateObject("Animal");
    AnimalSkin skin;
    skin.pattern = static_cast<SkinPattern>(a % 6);
    AnimalModel::AddTo(o, {}, skin).motion.speed = 1.f + static_cast<float>(a % 4);
    o.Node().SetPosition({-20.f + static_cast<float>(a % 10) * 4.f, 0.f, 10.f + static_cast<float>(a / 10) * 4.f});
    t.animals.push_back(&o);
  }
  SceneObject& cam = rt.CreateObject("Camera");
  cam.Node().SetPosition({0, 6, -30});
  cam.Node().LookAt({0, 0, 20});
  Camera& c = cam.AddComponent<Camera>();
  c.farClip = 250.f;
  t.camera = &c;
  return t;
}

Window* SharedWindow(int w, int h) {
  static std::unique_ptr<Window> window;
  static bool tried = false;
  if (!tried) {
    tried = true;
    WindowOptions o;
    o.offscreen = true;
    o.width = w;
    o.height = h;
    o.vsync = false;
    window = Window::Create(o);
  }
  if (window) window->SetSize(w, h);
  return window.get();
}

void RunTown(benchmark::State& state, bool gl, bool merge, int width, int height, int quality = -1,
             float walkSpeed = 0.f) {
  Log::SetConsoleLevel(LogLevel::Warning);
  std::unique_ptr<RenderBackend> backend;
  if (gl) {
    Window* w = SharedWindow(width, height);
    if (!w) {
      state.SkipWithError("no offscreen OpenGL context");
      return;
    }
    backend = MakeGLBackend(*w);
  } else {
    backend = std::make_unique<NullBackend>(glm::ivec2(width, height));
  }
  Runtime rt;
  Renderer& r = rt.AddService<Renderer>(std::move(backend));
  if (quality >= 0) {
    // 4 and 5: High split into its parts (no shadow map; a quarter of the shadow texels).
    std::vector<QualityLevel> levels;
    for (int i = 0; i < r.Quality().LevelCount(); ++i) levels.push_back(r.Quality().Level(i));
    QualityLevel high = r.Quality().Level(2);
    high.name = "High, no shadows";
    high.shadows = false;
    levels.push_back(high);
    high.name = "High, 1024 shadows";
    high.shadows = true;
    high.shadowResolution = 1024;
    levels.push_back(high);
    r.Quality().SetLevels(levels);
    r.Quality().SetLevel(quality);
    state.SetLabel(r.Quality().Current().name);
  }
  Town town = BuildTown(rt, merge);
  rt.StepFrames(3);  // uploads happen in the first frames
  double rendererMs = 0, rendererWallMs = 0, engineMs = 0;
  float time = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    time += 1.f / 60.f;
    for (std::size_t i = 0; i < town.animals.size(); ++i) {
      const float a = time + static_cast<float>(i);
      town.animals[i]->Node().SetPosition({-20.f + static_cast<float>(i % 10) * 4.f + std::cos(a), 0.f,
                                           10.f + static_cast<float>(i / 10) * 4.f + std::sin(a)});
    }
    if (walkSpeed > 0.f) {  // walking down the street and back, 60 frames a second
      const float z = -30.f + std::fmod(time * walkSpeed, 120.f);
      town.camera->Node().SetPosition({0, 6, z});
      town.camera->Node().LookAt({0, 0, z + 50.f});
    }
    rt.Frame(1.f / 60.f);
    rendererMs += r.Stats().cpuRenderMs;
    rendererWallMs += r.Stats().wallRenderMs;
    engineMs += r.Stats().cpuRenderMs - r.Stats().backendMs - r.Stats().overlayMs;
  }
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["draws"] = r.Stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(r.Stats().triangles);
  state.counters["static_objects"] = town.staticCount;
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["fps"] = wallMs > 0 ? 1000.0 * n / wallMs : 0.0;
  state.counters["renderer_ms"] = rendererMs / n;
  state.counters["renderer_wall_ms"] = rendererWallMs / n;
  state.counters["engine_ms"] = engineMs / n;
  state.counters["static_shadow_redraws"] = static_cast<double>(r.StaticShadowRedraws());
}

void BM_Null_Batched(benchmark::State& s) { RunTown(s, false, true, 1280, 720); }
void BM_Null_Unbatched(benchmark::State& s) { RunTown(s, false, false, 1280, 720); }
void BM_GL_Batched_1280x720(benchmark::State& s) { RunTown(s, true, true, 1280, 720); }
void BM_GL_Unbatched_1280x720(benchmark::State& s) { RunTown(s, true, false, 1280, 720); }
void BM_GL_Batched_160x90(benchmark::State& s) { RunTown(s, true, true, 160, 90); }

// The same town at each quality level (0 Low … 3 Ultra; 4, 5 parts of High), including the swap:
// compare fps within one run.
void BM_GL_Quality_1280x720(benchmark::State& s) { RunTown(s, true, true, 1280, 720, static_cast<int>(s.range(0))); }

// High with the camera moving at 10 m/s (the static casters' shadow map is drawn anew every
// step of its grid, 8.6 m).
void BM_GL_Walking_High_1280x720(benchmark::State& s) { RunTown(s, true, true, 1280, 720, 2, 10.f); }

void BM_BuildTown(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Warning);
  for (auto _ : state) {
    Runtime rt;
    BuildTown(rt, true);
  }
}

}  // namespace

BENCHMARK(BM_Null_Batched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Null_Unbatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GL_Batched_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GL_Unbatched_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GL_Batched_160x90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GL_Quality_1280x720)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GL_Walking_High_1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BuildTown)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
