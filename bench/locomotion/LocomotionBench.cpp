// Cost of the animal locomotion controller per physics step: the player's animal alone (with
// the same body without a controller as the baseline), and a crowd of 100 AI-steered animals.
// Each iteration is one frame of 0.02 s, which is one physics step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using namespace engine;

void World(Runtime& rt) {
  auto& g = rt.CreateObject("ground");
  g.Node().SetPosition({0, -0.5f, 0});
  g.AddComponent<BoxCollider>().SetSize({400, 1, 400});
  // Kerbs and a pond to cross now and then.
  for (int i = 0; i < 8; ++i) {
    auto& k = rt.CreateObject("kerb");
    k.Node().SetPosition({-60.f + 15.f * static_cast<float>(i), 0.075f, 10});
    k.AddComponent<BoxCollider>().SetSize({6, 0.15f, 6});
  }
  auto& pond = rt.CreateObject("pond");
  pond.Node().SetPosition({0, -0.5f, -30});
  pond.AddComponent<WaterVolume>().SetSize({30, 3, 20});
}

SceneObject& Animal(Runtime& rt, const glm::vec3& feet, bool controller) {
  auto& a = rt.CreateObject("animal");
  a.Node().SetPosition(feet);
  auto& body = a.AddComponent<RigidBody>();
  body.SetMass(20.f);
  auto& cap = a.AddComponent<CapsuleCollider>();
  cap.SetRadius(0.3f);
  cap.SetHeight(1.f);
  cap.SetCenter({0, 0.5f, 0});
  if (controller) {
    a.AddComponent<AnimalInput>();
    a.AddComponent<AnimalLocomotion>();
    auto& bite = a.CreateChild("bite");
    bite.Node().SetLocalPosition({0, 0.5f, 0.6f});
    bite.AddComponent<SphereCollider>().SetRadius(0.25f);
    bite.FindComponent<SphereCollider>()->SetTrigger(true);
    bite.AddComponent<AttackVolume>();
  } else {
    body.SetConstraints(BodyConstraints::FreezeRotation);
  }
  return a;
}

// The player's animal: running with turns, a jump every 2 s, a bite every 3 s.
void DrivePlayer(AnimalInput& in, std::uint64_t step) {
  const std::uint64_t t = step % 300;
  in.vertical = t < 250 ? 1.f : 0.f;
  in.horizontal = (t / 50) % 2 ? 0.3f : -0.3f;
  in.jump = step % 100 == 10;
  in.attack = step % 150 == 60;
  in.shift = t > 150 && t < 200;
}

void BM_PlayerAnimalStep(benchmark::State& state) {
  const bool controller = state.range(0) != 0;
  Runtime rt;
  World(rt);
  auto& a = Animal(rt, {0, 0, 0}, controller);
  AnimalInput* in = a.FindComponent<AnimalInput>();
  auto* body = a.FindComponent<RigidBody>();
  rt.Frame(0.02f);
  std::uint64_t step = 0;
  const std::uint64_t steps0 = rt.PhysicsStepCount();
  for (auto _ : state) {
    if (in)
      DrivePlayer(*in, step);
    else
      body->SetVelocity({4.f, body->Velocity().y, 0.f});  // the bare body, pushed along
    rt.Frame(0.02f);
    ++step;
  }
  state.counters["steps_per_iter"] =
      static_cast<double>(rt.PhysicsStepCount() - steps0) / static_cast<double>(std::max<std::uint64_t>(step, 1));
  state.SetLabel(controller ? "body + controller" : "body alone (baseline)");
}
BENCHMARK(BM_PlayerAnimalStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_HundredAnimalsStep(benchmark::State& state) {
  constexpr int kAnimals = 100;
  Runtime rt;
  World(rt);
  std::vector<AnimalAIControl*> ais;
  for (int i = 0; i < kAnimals; ++i) {
    const float x = -45.f + 10.f * static_cast<float>(i % 10);
    const float z = -45.f + 10.f * static_cast<float>(i / 10);
    auto& a = Animal(rt, {x, 0, z}, true);
    auto& ai = a.AddComponent<AnimalAIControl>();
    ai.SetTargetPoint({-x, 0, -z});
    ais.push_back(&ai);
  }
  rt.Frame(0.02f);
  std::uint64_t step = 0;
  for (auto _ : state) {
    // Every 5 s each animal gets a new place to go.
    if (step % 250 == 0)
      for (std::size_t i = 0; i < ais.size(); ++i) {
        auto p = ais[i]->TargetPosition().value_or(glm::vec3(0.f));
        ais[i]->SetTargetPoint({-p.z, 0, p.x});
      }
    rt.Frame(0.02f);
    ++step;
  }
  state.counters["animals"] = kAnimals;
  state.counters["time_per_animal"] = benchmark::Counter(
      static_cast<double>(kAnimals), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredAnimalsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
