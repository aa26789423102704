// The whole town's CPU cost per frame with a crowd around the player: game logic, physics
// and navigation of 60 animals, 40 people and 20 cars (and 2× and 4× those, in the same
// ring or spread wider), on the null renderer, and the empty town (no crowd) as the base
// the crowd's cost is read against. Animals stand on the surface in the ring, people and
// cars on path nodes in the same ring, at least a few metres apart (nearest nodes outside
// the ring only when it holds no more). The spawners are stopped so the crowd stays the
// size asked for; the player's animal cannot faint, so the animals keep fighting it.
// The frame's time is reported whole and split into the simulation (everything up to the
// render hooks) and the null renderer's own work. After the timed frames, 5 s more count the
// walkers standing inside one another (the crowd's avoidance at work).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/World/PopulationCatalog.h"

namespace {

using namespace Thornquill::Game;

// `count` path points of a network, at least `spacing` apart: drawn at random among those
// within `radius` of `at`, then the nearest ones outside it when the ring holds too few.
std::vector<Point*> NodesIn(engine::SceneObject& network, const glm::vec3& at, float radius, std::size_t count,
                            float spacing, engine::Rng& rng) {
  std::vector<Point*> all;
  for (int i = 0; i < network.Node().ChildCount(); ++i)
    if (auto* p = network.Node().Child(i)->Owner().FindComponent<Point>()) all.push_back(p);
  auto dist = [&](Point* p) {
    const glm::vec3 d = p->Node().Position() - at;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  std::sort(all.begin(), all.end(), [&](Point* a, Point* b) { return dist(a) < dist(b); });
  const auto inside = static_cast<std::size_t>(
      std::find_if(all.begin(), all.end(), [&](Point* p) { return dist(p) > radius; }) - all.begin());
  for (std::size_t i = inside; i > 1; --i)
    std::swap(all[i - 1], all[static_cast<std::size_t>(rng.Range(0, static_cast<int>(i)))]);
  std::vector<Point*> out;
  for (Point* p : all) {
    if (out.size() == count) break;
    bool clear = true;
    for (Point* q : out) clear = clear && glm::distance(p->Node().Position(), q->Node().Position()) >= spacing;
    if (clear) out.push_back(p);
  }
  // A small network: walkers share nodes rather than go missing.
  for (std::size_t i = 0; out.size() < count && !all.empty(); ++i) out.push_back(all[i % all.size()]);
  return out;
}

// Time stamps on both sides of the renderer's render hook (services run their hooks in the
// order they were added: start, renderer, end).
using Clock = std::chrono::steady_clock;
struct RenderStart : engine::RuntimeService {
  Clock::time_point at;
  void OnRender() override { at = Clock::now(); }
};
struct RenderEnd : engine::RuntimeService {
  RenderStart* start = nullptr;
  double seconds = 0.0;
  void OnRender() override { seconds += std::chrono::duration<double>(Clock::now() - start->at).count(); }
};

// range(0): the crowd's multiple (0: the empty town); range(1): 0 keeps it in the same ring
// around the player (denser as it grows), 1 widens the ring with it (the same density over
// more of the town) for all three kinds.
void BM_TownFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const float spread = state.range(1) ? std::sqrt(static_cast<float>(scale)) : 1.f;
  const std::size_t animals = 60 * scale, people = 40 * scale, cars = 20 * scale;
  engine::Application::SetDataFolder(std::filesystem::temp_directory_path() / "thornquill-bench");
  engine::PrefsStore::Reload();
  engine::Runtime rt;
  auto& renderStart = rt.Service<RenderStart>();
  rt.Service<engine::render::Renderer>();
  auto& renderEnd = rt.Service<RenderEnd>();
  renderEnd.start = &renderStart;
  RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  engine::Scene& scene = *rt.Scenes().Active();
  for (const char* group : {"Population/Spawners", "Population/Walkers"})
    if (auto* g = scene.Find(group))
      for (int i = 0; i < g->Node().ChildCount(); ++i) g->Node().Child(i)->Owner().SetActive(false);
  CharacterStats& stats = *GameState::instance->player;
  stats.SetMaxHealth(1e9f);
  stats.SetHealth(1e9f);
  const glm::vec3 centre = scene.Find("Player/Models")->Node().Child(0)->Position();

  const auto catalog = PopulationCatalog::Load(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "population.json");
  auto& pool = engine::Pool::Get();
  auto& nav = engine::NavMesh::Get();
  engine::Rng rng(7);
  std::size_t placedAnimals = 0;
  for (std::size_t i = 0, tries = 0; placedAnimals < animals && tries < animals * 20; ++tries) {
    const float a = rng.Range(0.f, 6.2831853f), r = rng.Range(6.f, 55.f) * spread;
    const auto at = nav.SamplePosition(centre + glm::vec3(std::cos(a) * r, 0.f, std::sin(a) * r), 3.f);
    if (!at) continue;
    const std::string& name = catalog.animals[i++ % catalog.animals.size()].name;
    if (engine::SceneObject* o = pool.Acquire(name, *at)) {
      if (auto* agent = o->FindComponent<engine::NavAgent>()) agent->Warp(*at);
      ++placedAnimals;
    }
  }
  const float ring = 55.f * spread;
  auto placeWalkers = [&](const char* network, const std::vector<std::string>& names, std::size_t count,
                          float spacing) {
    std::size_t placed = 0;
    engine::SceneObject* net = scene.Find(network);
    if (!net || count == 0) return placed;
    std::size_t k = 0;
    for (Point* p : NodesIn(*net, centre, ring, count, spacing, rng)) {
      Point* next = p->nextPoint.Get() ? p->nextPoint.Get() : p;
      engine::SceneObject* o = pool.Acquire(names[k++ % names.size()], p->Node().Position(), p->Node().Rotation());
      if (!o) continue;
      if (auto* w = o->FindComponent<MovingObject>()) w->target = next;
      if (auto* agent = o->FindComponent<engine::NavAgent>()) agent->Warp(p->Node().Position());
      ++placed;
    }
    return placed;
  };
  std::vector<std::string> personNames, carNames;
  for (const auto& p : catalog.people) personNames.push_back(p.name);
  for (const auto& c : catalog.cars) carNames.push_back(c.name);
  const std::size_t placedPeople = placeWalkers("Population/Footpaths", personNames, people, 3.f);
  const std::size_t placedCars = placeWalkers("Population/Roads", carNames, cars, 12.f);
  rt.StepFrames(60);  // everyone has had its first frame and found its way

  renderEnd.seconds = 0.0;
  const auto t0 = Clock::now();
  for (auto _ : state) rt.Frame(1.f / 60.f);
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  const auto perFrameUs = benchmark::Counter::kAvgIterations;
  state.counters["render_us"] = benchmark::Counter(renderEnd.seconds * 1e6, perFrameUs);
  state.counters["sim_us"] = benchmark::Counter((total - renderEnd.seconds) * 1e6, perFrameUs);

  // What the null renderer had to look at in the last timed frame.
  {
    const auto& renderer = rt.Service<engine::render::Renderer>();
    const engine::render::FrameStats& rs = renderer.Stats();
    state.counters["renderers"] = static_cast<double>(renderer.RendererCount());
    state.counters["visible"] = rs.visibleRenderers;
    state.counters["draws"] = rs.drawCalls;
    state.counters["overlay_us"] = rs.overlayMs * 1e3;
  }
  // The avoidance's quality, after the timed frames: walkers (on the surface) standing closer
  // than 90 % of their two radii, horizontally, on average per frame over 5 s.
  double overlaps = 0.0;
  constexpr int kQualityFrames = 300;
  for (int f = 0; f < kQualityFrames; ++f) {
    rt.Frame(1.f / 60.f);
    std::vector<engine::NavAgent*> agents;
    for (engine::NavAgent* a : rt.FindAll<engine::NavAgent>())
      if (a->IsOnNavMesh()) agents.push_back(a);
    for (std::size_t i = 0; i < agents.size(); ++i)
      for (std::size_t j = i + 1; j < agents.size(); ++j) {
        const glm::vec3 d = agents[i]->NextPosition() - agents[j]->NextPosition();
        const float r = 0.9f * (agents[i]->Radius() + agents[j]->Radius());
        if (d.x * d.x + d.z * d.z < r * r && std::fabs(d.y) < 2.f) overlaps += 1.0;
      }
  }
  state.counters["overlaps"] = overlaps / kQualityFrames;

  state.counters["animals"] = static_cast<double>(placedAnimals);
  state.counters["people"] = static_cast<double>(placedPeople);
  state.counters["cars"] = static_cast<double>(placedCars);
  state.counters["bots_alive"] = static_cast<double>(rt.FindAll<AnimalBotBase>().size());
  state.counters["agents_on_mesh"] = nav.AgentsOnMesh();
  const auto physics = engine::PhysicsWorld::Get().GetStats();
  state.counters["bodies"] = physics.bodies;
  state.counters["colliders"] = physics.colliders;
  state.counters["manifolds"] = physics.manifolds;
}
BENCHMARK(BM_TownFrame)
    ->ArgNames({"x", "spread"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
