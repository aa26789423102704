// What the characters cost per physics step: the player's animal exactly as the game builds
// it, and a crowd of 100 simple character controllers, all walking forward on flat ground.
// Each timed runtime frame holds exactly one physics step, so the time per iteration is the
// time per step (everything the frame does for these characters included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Character/Character.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Character/Mark.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"

namespace {

constexpr float kStep = engine::Time::kFixedDeltaTime;  // 0.02 s: one physics step per frame
// Enough steps for a stable figure while the walkers stay on the slab (40 s of walking).
constexpr int kTimedSteps = 2000;
constexpr int kControllers = 100;

// The benchmark's own data folder, so no player's save or settings are read or written.
void UseScratchDataFolder() {
  static const bool done = [] {
    const auto folder = std::filesystem::temp_directory_path() / "thornquill-bench-character";
    std::filesystem::create_directories(folder);
    engine::Application::SetDataFolder(folder);
    engine::PrefsStore::Reload();
    return true;
  }();
  (void)done;
}

// A runtime with its physics world, the data hub, the game state hub and a flat slab of
// ground (2 km across: the walkers never reach its edge).
struct World {
  engine::Runtime rt;
  engine::PhysicsWorld& physics = rt.Service<engine::PhysicsWorld>();
  engine::input::Input& input = rt.Service<engine::input::Input>();
  Thornquill::Game::GameState* hub = nullptr;

  World() {
    UseScratchDataFolder();
    engine::Time::SetTimeScale(1.f);
    rt.SetFixedFrameTime(kStep);
    Thornquill::Game::CreateHub(rt, {THORNQUILL_CONTENT_DIR, 1});
    hub = &rt.CreateObject("GameState").AddComponent<Thornquill::Game::GameState>();
    auto& ground = rt.CreateObject("Ground");
    ground.Node().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({2000.f, 1.f, 2000.f});
  }
  ~World() { engine::input::Input::Get().SetVirtualAxis("Vertical", 0.f); }

  // Times `kTimedSteps` frames of one physics step each; fails the run if a frame held a
  // different number of steps.
  void TimeSteps(benchmark::State& state, double controllers) {
    const std::uint64_t before = rt.PhysicsStepCount();
    std::int64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
      rt.Frame(kStep);
      ++frames;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    const auto steps = static_cast<std::int64_t>(rt.PhysicsStepCount() - before);
    if (steps != frames) {
      state.SkipWithError(
          ("frames held " + std::to_string(steps) + " physics steps for " + std::to_string(frames) + " frames")
              .c_str());
      return;
    }
    // Wall-clock microseconds, plain numbers (the frame loop above is all that was timed).
    state.counters["us_per_step"] = us / static_cast<double>(steps);
    if (controllers > 1.0) state.counters["us_per_controller"] = us / (static_cast<double>(steps) * controllers);
  }
};

// The player's animal as the game spawns it, pushed forward by the stick.
void BM_PlayerAnimalStep(benchmark::State& state) {
  World w;
  const auto spawned =
      Thornquill::Game::SpawnPlayerAnimal(*w.rt.Scenes().Active(), THORNQUILL_CONTENT_DIR, {0.f, 0.f, 0.f}, 0.f);
  w.hub->player = spawned.stats;
  w.hub->playerInfo = spawned.info;
  w.rt.StepFrames(25);  // settle on the ground
  engine::input::Input::Get().SetVirtualAxis("Vertical", 1.f);
  w.rt.StepFrames(50);  // up to walking speed

  engine::SceneNode* model = spawned.info->ModelTransform();
  if (model == nullptr) {
    state.SkipWithError("the player's animal has no model");
    return;
  }
  const glm::vec3 start = model->Position();
  w.TimeSteps(state, 1.0);
  const glm::vec3 end = model->Position();
  state.counters["metres_walked"] = end.z - start.z;
  state.counters["height_m"] = end.y;
}
BENCHMARK(BM_PlayerAnimalStep)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

// 100 simple character controllers in a 10 x 10 grid, 3 m apart, all walking forward.
void BM_CharacterControllersStep(benchmark::State& state) {
  World w;
  engine::Layers::Define("Player");
  std::vector<Thornquill::Game::Character*> walkers;
  std::vector<engine::SceneObject*> dogs;
  {
    engine::Runtime::DeferScope scope(w.rt);
    for (int i = 0; i < kControllers; ++i) {
      auto& dog = w.rt.CreateObject("Dog" + std::to_string(i));
      dog.SetLayer("Player");
      dog.Node().SetPosition(
          {3.f * static_cast<float>(i % 10) - 13.5f, 0.01f, 3.f * static_cast<float>(i / 10) - 13.5f});
      auto& body = dog.AddComponent<engine::RigidBody>();
      body.SetConstraints(engine::BodyConstraints::FreezeRotation);
      body.SetCanSleep(false);
      auto& capsule = dog.AddComponent<engine::CapsuleCollider>();
      capsule.SetRadius(0.3f);
      capsule.SetHeight(1.2f);
      capsule.SetCenter({0.f, 0.6f, 0.f});
      dog.AddComponent<Thornquill::Game::CharacterStats>();
      auto& info = dog.AddComponent<Thornquill::Game::CharacterComponentInfo>();
      auto& paw = dog.CreateChild("paw");
      paw.Node().SetLocalPosition({0.f, 0.05f, 0.f});
      info.groundMarks = std::vector<engine::Ref<Thornquill::Game::Mark>>{&paw.AddComponent<Thornquill::Game::Mark>()};
      auto& character = dog.AddComponent<Thornquill::Game::Character>();
      character.charInfo = &info;
      character.groundMask = engine::Layers::Bit(0);  // the ground is on the default layer
      walkers.push_back(&character);
      dogs.push_back(&dog);
    }
  }
  w.rt.StepFrames(25);  // settle on the ground
  int grounded = 0;
  for (auto* c : walkers) {
    grounded += c->IsGrounded() ? 1 : 0;
    c->SetVertical(1.f);
  }
  w.rt.StepFrames(50);  // up to walking speed

  std::vector<float> startZ;
  for (auto* d : dogs) startZ.push_back(d->Node().Position().z);
  w.TimeSteps(state, kControllers);
  double walked = 0.0;
  for (std::size_t i = 0; i < dogs.size(); ++i) walked += dogs[i]->Node().Position().z - startZ[i];
  state.counters["grounded_at_start"] = grounded;
  state.counters["mean_metres_walked"] = walked / static_cast<double>(dogs.size());
}
BENCHMARK(BM_CharacterControllersStep)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
