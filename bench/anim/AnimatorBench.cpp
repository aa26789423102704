// 1 000 animals' state machines updated each frame, with the game writing their parameters.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace {

constexpr int kAnimators = 1000;

// Builds the one definition that the whole crowd shares. The frame loop below writes only Speed,
// Running, Attack and Jump, so of the four any-state transitions only the one to Jump ever has its
// trigger fired.
std::shared_ptr<const engine::AnimatorDefinition> AnimalMachine() {
  using engine::AnimCondition;
  engine::AnimatorDefinition d("bench-animal");
  d.Float("Speed").Float("Turn").Int("Rnd").Bool("Running").Bool("Jumping").Bool("Attacking").Bool("Swim");
  d.Bool("Death").Trigger("Attack").Trigger("GetHit").Trigger("Run").Trigger("Jump").Trigger("SwimStart");
  d.State("Idle", 1.f).State("Walk", 1.f).State("Run", 0.6f).State("Jump", 0.5f, false);
  d.State("Attack", 0.6f, false).State("Hit", 0.4f, false).State("Swim", 1.2f).State("Death", 1.f, false);
  const auto any = engine::AnimatorDefinition::kAnyState;
  d.Transition(any, "Death", {AnimCondition::If("Death")});
  d.Transition(any, "Hit", {AnimCondition::If("GetHit")});
  d.Transition(any, "Jump", {AnimCondition::If("Jump")});
  d.Transition(any, "Swim", {AnimCondition::If("SwimStart")});
  d.Transition("Jump", "Idle", {}, 1.f, 0.1f);
  d.Transition("Hit", "Idle", {}, 1.f, 0.1f);
  d.Transition("Attack", "Idle", {}, 1.f, 0.1f);
  d.Transition("Idle", "Attack", {AnimCondition::If("Attack")});
  d.Transition("Walk", "Attack", {AnimCondition::If("Attack")});
  d.Transition("Idle", "Walk", {AnimCondition::If("Running"), AnimCondition::Greater("Speed", 0.1f)}, -1.f, 0.2f);
  // Run is entered above 1.5 and left below 1.4. The gap keeps a speed that hovers near one
  // threshold, say 1.45, from flipping the state back and forth.
  d.Transition("Walk", "Run", {AnimCondition::Greater("Speed", 1.5f)}, -1.f, 0.2f);
  d.Transition("Run", "Walk", {AnimCondition::Less("Speed", 1.4f)}, -1.f, 0.2f);
  d.Transition("Walk", "Idle", {AnimCondition::IfNot("Running")}, -1.f, 0.2f);
  d.Transition("Run", "Idle", {AnimCondition::IfNot("Running")}, -1.f, 0.2f);
  d.Transition("Swim", "Idle", {AnimCondition::IfNot("Swim")}, -1.f, 0.3f);
  return engine::AnimatorDefinition::Compile(std::move(d));
}

void BM_AnimatorsPerFrame(benchmark::State& state) {
  engine::Runtime rt;
  auto def = AnimalMachine();
  std::vector<engine::AnimatorHandle*> anims;
  for (int i = 0; i < kAnimators; ++i) {
    auto& a = rt.CreateObject("bot").AddComponent<engine::AnimatorHandle>(def);
    // Indices 1, 4, 7 and so on, 333 of the 1000, use the physics-step mode, so the timing covers
    // a mix of both update modes.
    if (i % 3 == 1) a.SetUpdateMode(engine::AnimatorUpdateMode::PhysicsStep);
    anims.push_back(&a);
  }
  // Parameter names are turned into ids once here, which keeps name lookups out of the timed loop.
  const int speed = engine::AnimatorHandle::Id("Speed");
  const int running = engine::AnimatorHandle::Id("Running");
  const int attack = engine::AnimatorHandle::Id("Attack");
  const int jump = engine::AnimatorHandle::Id("Jump");
  rt.StepFrames(2);
  std::uint64_t frame = 0;
  for (auto _ : state) {
    // What the bots do each frame: refresh "Speed", now and then start or stop, bite, jump.
    for (int i = 0; i < kAnimators; ++i) {
      auto* a = anims[static_cast<std::size_t>(i)];
      // Each animator runs a 240-frame cycle, 7 frames ahead of its neighbour: at frame 0,
      // animator 40 is at 280 % 240 = 40. As 7 and 240 share no factor, every phase is held by 4
      // or 5 animators, so each frame carries a similar load.
      const std::uint64_t phase = (frame + static_cast<std::uint64_t>(i) * 7) % 240;
      // Speed climbs from 0 towards 2 over the first half of the cycle (phase 60 gives 1.0), then
      // drops to 0 together with Running.
      a->SetFloat(speed, phase < 120 ? 2.f * static_cast<float>(phase) / 120.f : 0.f);
      a->SetBool(running, phase < 120);
      if (phase == 130) a->FireTrigger(attack);
      if (phase == 200) a->FireTrigger(jump);
    }
    rt.Frame(1.f / 60.f);
    ++frame;
  }
  state.counters["animators"] = kAnimators;
  // Inverting the rate gives seconds per animator and frame: a 500 microsecond frame yields 5e-7,
  // printed as 500ns.
  state.counters["ns_per_animator"] = benchmark::Counter(
      static_cast<double>(kAnimators), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
