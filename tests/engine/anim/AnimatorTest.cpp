/*
 * Drives the animation state machine through a real Runtime and checks when it changes state. Most
 * tests set parameters, step whole frames of 1/60 s and then read the state, since triggers and
 * conditions are evaluated while frames run and not when they are set. A shared small machine
 * supplies idle, movement, jump, attack and death. Further tests cover building definitions in
 * code or from JSON, with the error text for bad ones, and the weights of blend shapes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/anim/AnimatorHandle.h"
#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"

using engine::AnimatorDefinition;
using engine::AnimatorHandle;
using engine::AnimatorUpdateMode;
using engine::AnimCondition;
using engine::Runtime;

namespace {

// A small animal machine: idle, moving, a jump that plays once and returns to idle, an
// attack chosen by a variant number, and death from anywhere.
std::shared_ptr<const AnimatorDefinition> AnimalMachine() {
  // Parameters and states are only collected here; Compile at the end checks that the transitions
  // refer to them correctly. Idle is added first and no default is named, and the tests rely on
  // the machine starting there.
  AnimatorDefinition d("test-animal");
  d.Float("Speed").Bool("Running").Bool("Death").Int("Rnd").Trigger("Jump").Trigger("Attack");
  d.State("Idle", 1.f)
      .State("Move", 1.f)
      .State("Jump", 0.5f, false)
      .State("Attack", 0.6f, false)
      .State("Death", 1.f, false);
  // kAnyState lets the transition start from whichever state is current, so death and jump need no
  // edge from each state.
  d.Transition(AnimatorDefinition::kAnyState, "Death", {AnimCondition::If("Death")});
  d.Transition(AnimatorDefinition::kAnyState, "Jump", {AnimCondition::If("Jump")});
  // No conditions and an exit time of 1: the state is left when its clip has played once. A
  // transition needs at least one of the two, or Compile refuses it.
  d.Transition("Jump", "Idle", {}, 1.f);
  // Both conditions must hold together. The -1 means no exit time, so the move can start in the
  // middle of the idle clip, and 0.2 is the blend in seconds.
  d.Transition("Idle", "Move", {AnimCondition::If("Running"), AnimCondition::Greater("Speed", 0.1f)}, -1.f, 0.2f);
  d.Transition("Move", "Idle", {AnimCondition::IfNot("Running")});
  d.Transition("Idle", "Attack", {AnimCondition::If("Attack"), AnimCondition::Equal("Rnd", 1)});
  d.Transition("Attack", "Idle", {}, 1.f);
  return AnimatorDefinition::Compile(std::move(d));
}

// The runtime owns the object and its component, so anim is a plain pointer that is valid as long
// as rt lives.
struct AnimatorFixture : ::testing::Test {
  Runtime rt;
  AnimatorHandle* anim = nullptr;
  int jumpEntries = 0;
  void SetUp() override {
    anim = &rt.CreateObject("fox").AddComponent<AnimatorHandle>(AnimalMachine());
    // Adds 1 for an entry into Jump and 0 for other states, so a replayed jump shows up as a count
    // above 1.
    anim->StateEntered.Subscribe([this](const std::string& s) { jumpEntries += s == "Jump"; });
  }
};

TEST_F(AnimatorFixture, TriggerFiresOneTransitionAndTheJumpStateIsLeftAtItsEnd) {
  const int jump = AnimatorHandle::Id("Jump");
  ASSERT_TRUE(anim->IsInState("Idle"));
  anim->FireTrigger(jump);
  // Firing only marks the trigger. The transition happens in the next frame, which also clears the
  // mark.
  EXPECT_TRUE(anim->IsTriggerSet(jump));
  rt.StepFrames(1);
  EXPECT_TRUE(anim->IsInState(jump));
  EXPECT_FALSE(anim->IsTriggerSet(jump)) << "the transition consumes the trigger";

  // The jump clip is 0.5 s long and leaves at its end: 30 frames of 1/60 s.
  rt.StepFrames(28);
  // 28 frames are 0.467 s, short of the 0.5 s clip; the next two bring it to the end.
  EXPECT_TRUE(anim->IsInState("Jump"));
  rt.StepFrames(2);
  EXPECT_TRUE(anim->IsInState("Idle"));
  // Two more seconds in Idle: a trigger that was not used up would start a second jump here and
  // raise jumpEntries.
  rt.StepFrames(120);
  EXPECT_TRUE(anim->IsInState("Idle"));
  EXPECT_EQ(jumpEntries, 1);
}

TEST_F(AnimatorFixture, TriggerWaitsUntilAllConditionsOfATransitionHold) {
  anim->SetInt("Rnd", 0);
  anim->FireTrigger("Attack");
  rt.StepFrames(10);
  EXPECT_TRUE(anim->IsInState("Idle"));
  // The transition needs Rnd == 1 as well, and a trigger is used up only by a transition that is
  // taken. It therefore waits through ten frames and fires once Rnd fits.
  EXPECT_TRUE(anim->IsTriggerSet("Attack"));
  anim->SetInt("Rnd", 1);
  rt.StepFrames(1);
  EXPECT_TRUE(anim->IsInState("Attack"));
  EXPECT_FALSE(anim->IsTriggerSet("Attack"));
  // 40 frames are 0.667 s, longer than the 0.6 s attack.
  rt.StepFrames(40);
  EXPECT_TRUE(anim->IsInState("Idle")) << "attack returns to idle and is not replayed";
}

TEST_F(AnimatorFixture, BoolsAndFloatsDriveTransitionsAndBlends) {
  anim->SetBool("Running", true);
  rt.StepFrames(3);
  EXPECT_TRUE(anim->IsInState("Idle")) << "Speed 0 does not meet Speed > 0.1";
  anim->SetFloat("Speed", 1.f);
  rt.StepFrames(1);
  EXPECT_TRUE(anim->IsInState("Move"));
  EXPECT_EQ(anim->PreviousStateName(), "Idle");
  // The state changes at once while the picture is still blending: the weight is below 1 and the
  // previous state keeps its name until the blend ends.
  EXPECT_LT(anim->BlendWeight(), 1.f);
  // 13 frames are 0.217 s.
  rt.StepFrames(13);  // past the 0.2 s blend
  EXPECT_FLOAT_EQ(anim->BlendWeight(), 1.f);
  EXPECT_EQ(anim->PreviousStateName(), "");
  anim->SetBool("Running", false);
  rt.StepFrames(1);
  EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimatorFixture, AnyStateTransitionDoesNotReenterItsOwnTarget) {
  int deaths = 0;
  anim->StateEntered.Subscribe([&](const std::string& s) { deaths += s == "Death"; });
  anim->SetBool("Death", true);
  // 100 frames are 1.67 s with Death still true. Unlike a trigger, a bool is not used up, so the
  // any-state transition keeps its condition while the machine is already in its target.
  rt.StepFrames(100);
  EXPECT_TRUE(anim->IsInState("Death"));
  EXPECT_EQ(deaths, 1);
  // The state does not loop and was not entered again, so its time runs on past 1 and does not
  // start over.
  EXPECT_GT(anim->NormalizedTime(), 1.f);
}

// One row of the table: a clock, a time scale and whether a fired jump should start under them.
struct ModeCase {
  const char* name;
  AnimatorUpdateMode mode;
  float timeScale;
  bool jumps;
};

TEST_F(AnimatorFixture, UpdateModesFollowTheirClock) {
  const ModeCase cases[] = {
      {"normal, paused", AnimatorUpdateMode::Normal, 0.f, false},
      {"normal, running", AnimatorUpdateMode::Normal, 1.f, true},
      {"unscaled, paused", AnimatorUpdateMode::UnscaledTime, 0.f, true},
      {"physics step, paused", AnimatorUpdateMode::PhysicsStep, 0.f, false},
      {"physics step, running", AnimatorUpdateMode::PhysicsStep, 1.f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one machine. Three frames are only 0.05 s, so without the reset the jump of
    // the unscaled case would still be playing when the paused physics case expects none.
    anim->Reset();
    anim->SetUpdateMode(c.mode);
    engine::Time::SetTimeScale(c.timeScale);
    anim->FireTrigger("Jump");
    rt.StepFrames(3);
    EXPECT_EQ(anim->IsInState("Jump"), c.jumps);
    EXPECT_EQ(anim->IsTriggerSet("Jump"), !c.jumps) << "a paused machine keeps its trigger";
  }
  // The time scale is static and not part of the fixture, so it is put back to normal at the end.
  engine::Time::SetTimeScale(1.f);
}

TEST_F(AnimatorFixture, PhysicsStepModeAdvancesByFixedSteps) {
  anim->SetUpdateMode(AnimatorUpdateMode::PhysicsStep);
  // Counts from here, so steps taken before the test do not enter the sum.
  const auto steps = rt.PhysicsStepCount();
  rt.StepFrames(60);
  const float expected = static_cast<float>(rt.PhysicsStepCount() - steps) * engine::Time::FixedDeltaTime();
  // The state's time must match the steps really taken. The next check is looser because one
  // second of frames may leave a remainder that does not yet fill a step.
  EXPECT_NEAR(anim->StateTime(), expected, 1e-4f);
  EXPECT_NEAR(anim->StateTime(), 1.f, 0.021f);
}

TEST_F(AnimatorFixture, SpeedScalesTheClock) {
  anim->SetSpeed(2.f);
  anim->FireTrigger("Jump");
  rt.StepFrames(1);
  ASSERT_TRUE(anim->IsInState("Jump"));
  // 15 frames are 0.25 s, which at speed 2 is the whole 0.5 s of the jump.
  rt.StepFrames(15);  // 0.25 s at double speed
  EXPECT_TRUE(anim->IsInState("Idle"));
  anim->SetSpeed(0.f);
  anim->FireTrigger("Jump");
  rt.StepFrames(10);
  EXPECT_TRUE(anim->IsInState("Idle")) << "a stopped machine takes no transition";
  // A negative speed is raised to 0, so a machine cannot be run backwards.
  anim->SetSpeed(-3.f);
  EXPECT_EQ(anim->Speed(), 0.f);
}

// Writes to a missing or wrongly typed parameter leave the machine as it was, and the log must not
// fill up when game code repeats the call.
TEST_F(AnimatorFixture, BadParameterCallsAreIgnoredAndWarnedOnce) {
  engine::LogCapture log;
  for (int i = 0; i < 5; ++i) anim->SetFloat("Dead", 1.f);  // hashed by the game, never defined
  EXPECT_EQ(log.Count("no parameter"), 1);
  anim->SetFloat("Running", 3.f);  // a bool, not a float
  EXPECT_EQ(log.Count("is a bool, not a float"), 1);
  // The refused float must not have been turned into true.
  EXPECT_FALSE(anim->GetBool("Running"));
  anim->SetInt("Rnd", 3);
  EXPECT_EQ(anim->GetInt(AnimatorHandle::Id("Rnd")), 3);
  EXPECT_TRUE(anim->HasParameter(AnimatorHandle::Id("Speed")));
  EXPECT_FALSE(anim->HasParameter(AnimatorHandle::Id("Dead")));
}

// A component added without a definition accepts the same calls, reports an empty state name and
// refuses Play.
TEST(Animator, WithoutDefinitionEveryCallIsHarmless) {
  Runtime rt;
  auto& a = rt.CreateObject("empty").AddComponent<AnimatorHandle>();
  a.FireTrigger("Jump");
  a.SetFloat("Speed", 1.f);
  rt.StepFrames(2);
  EXPECT_FALSE(a.IsInState("Idle"));
  EXPECT_EQ(a.CurrentStateName(), "");
  EXPECT_FALSE(a.Play("Idle"));
}

TEST(Animator, PlayEntersAStateDirectly) {
  Runtime rt;
  auto& a = rt.CreateObject("a").AddComponent<AnimatorHandle>(AnimalMachine());
  // Play changes the state within the call, without conditions and without a frame being stepped,
  // so the state's time is still 0.
  EXPECT_TRUE(a.Play("Attack"));
  EXPECT_TRUE(a.IsInState("Attack"));
  EXPECT_EQ(a.StateTime(), 0.f);
  // Starts capturing after the successful call, so the message can only come from the unknown
  // state.
  engine::LogCapture log;
  EXPECT_FALSE(a.Play("Fly"));
  EXPECT_TRUE(log.Contains("no state"));
  EXPECT_TRUE(a.IsInState("Attack"));
}

// Compile reports a bad machine by throwing, so a mistake shows up when the machine is built and
// not during play.
TEST(AnimatorDefinition, InvalidDefinitionsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(AnimatorDefinition&)> build;
    const char* message;
  };
  // Each case applies its mistake to an empty definition. The message is matched in part, which
  // leaves the rest of the wording free to change.
  const Case cases[] = {
      {"no states", [](AnimatorDefinition&) {}, "no states"},
      {"unknown target",
       [](AnimatorDefinition& d) { d.State("A").Trigger("t").Transition("A", "B", {AnimCondition::If("t")}); },
       "unknown target state"},
      {"unknown parameter",
       [](AnimatorDefinition& d) { d.State("A").State("B").Transition("A", "B", {AnimCondition::If("x")}); },
       "unknown parameter \"x\""},
      {"always firing", [](AnimatorDefinition& d) { d.State("A").State("B").Transition("A", "B", {}); },
       "neither a condition nor an exit time"},
      {"wrong kind",
       [](AnimatorDefinition& d) { d.State("A").State("B").Float("f").Transition("A", "B", {AnimCondition::If("f")}); },
       "does not fit a float parameter"},
      {"equal on a float",
       [](AnimatorDefinition& d) {
         // Equal is accepted for the int Rnd in the machine above; a float parameter refuses it.
         d.State("A").State("B").Float("f").Transition("A", "B", {AnimCondition::Equal("f", 1)});
       },
       "does not fit a float parameter"},
      {"duplicate state", [](AnimatorDefinition& d) { d.State("A").State("A"); }, "defined twice"},
      {"duplicate parameter", [](AnimatorDefinition& d) { d.State("A").Bool("b").Float("b"); }, "defined twice"},
      {"zero length", [](AnimatorDefinition& d) { d.State("A", 0.f); }, "must be above 0"},
      {"unknown default", [](AnimatorDefinition& d) { d.State("A").DefaultState("Z"); }, "default state \"Z\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatorDefinition d("bad");
    c.build(d);
    try {
      AnimatorDefinition::Compile(std::move(d));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimatorDefinition, LoadsFromAFileAndNamesTheFileInErrors) {
  testing_support::TempDir dir;
  const auto good = dir / "animal.json";
  testing_support::WriteText(good, R"({
    "name": "animal",
    "parameters": [ {"name": "Jump", "kind": "trigger"}, {"name": "Rnd", "kind": "int", "default": 2} ],
    "states": [ {"name": "Idle"}, {"name": "Jump", "length": 0.5, "loop": false} ],
    "default": "Idle",
    "transitions": [
      {"from": "*", "to": "Jump", "conditions": [ {"param": "Jump", "op": "true"} ]},
      {"from": "Jump", "to": "Idle", "exitTime": 1.0} ] })");
  // In the file "*" stands for any state and the op "true" for a condition that the trigger is
  // set, so this is the jump of AnimalMachine in JSON form.
  auto def = AnimatorDefinition::LoadFile(good.string());
  Runtime rt;
  auto& a = rt.CreateObject("a").AddComponent<AnimatorHandle>(def);
  // No frame has run yet: the default is in place as soon as the component exists.
  EXPECT_EQ(a.GetInt("Rnd"), 2);
  a.FireTrigger("Jump");
  rt.StepFrames(1);
  EXPECT_TRUE(a.IsInState("Jump"));

  const auto bad = dir / "bad.json";
  testing_support::WriteText(bad, R"({"states": [{"name": "Idle"}], "parameters": [{"name": "x", "kind": "angle"}]})");
  try {
    AnimatorDefinition::LoadFile(bad.string());
    ADD_FAILURE() << "accepted";
  } catch (const engine::AnimatorFileError& e) {
    // File and field can be read on their own, so a caller need not take the message apart.
    EXPECT_EQ(e.File(), bad.string());
    EXPECT_EQ(e.Field(), "parameters[0].kind");
    EXPECT_EQ(std::string(e.what()),
              bad.string() + ": parameters[0].kind: kind \"angle\" is not one of float, int, bool, trigger");
  }
  // A machine that does not compile names the field of its first problem, on one line.
  testing_support::WriteText(bad, R"({"states": [{"name": "Idle"}, {"name": "Run", "length": -1}],
    "transitions": [{"from": "Idle", "to": "Fly", "exitTime": 1}]})");
  // This file has two faults, the length of -1 and the unknown target Fly. The error names the
  // first and only counts the other.
  try {
    AnimatorDefinition::LoadFile(bad.string());
    ADD_FAILURE() << "accepted";
  } catch (const engine::AnimatorFileError& e) {
    EXPECT_EQ(e.Field(), "states[1].length");
    EXPECT_EQ(std::string(e.what()),
              bad.string() + ": states[1].length: state \"Run\" has length -1 (must be above 0) (and 1 more problem)");
  }
  const auto broken = dir / "broken.json";
  testing_support::WriteText(broken, "{ \"states\": [ ");
  // Cut-off JSON and a missing file raise the same type as a bad field, so one handler covers all
  // three.
  EXPECT_THROW(AnimatorDefinition::LoadFile(broken.string()), engine::AnimatorFileError);
  EXPECT_THROW(AnimatorDefinition::LoadFile((dir / "missing.json").string()), engine::AnimatorFileError);
}

TEST(BlendShapes, WeightsByIndexWithRangeChecks) {
  Runtime rt;
  auto& mesh = rt.CreateObject("body").AddComponent<engine::BlendShapeWeights>();
  // With 23 shapes the valid indices are 0 to 22, which is why 22 is set below and 23 is refused.
  ASSERT_EQ(mesh.Count(), 23);
  const auto v0 = mesh.Version();
  EXPECT_TRUE(mesh.SetWeight(9, 55.f));
  EXPECT_TRUE(mesh.SetWeight(22, 100.f));
  EXPECT_EQ(mesh.Weight(9), 55.f);
  EXPECT_EQ(mesh.Weight(22), 100.f);
  // A changed version tells a reader that weights were written, without comparing them all.
  EXPECT_NE(mesh.Version(), v0);

  engine::LogCapture log;
  const auto v1 = mesh.Version();
  EXPECT_FALSE(mesh.SetWeight(23, 1.f));
  // The same bad index again: it is refused like the first time, but the warning is logged once.
  EXPECT_FALSE(mesh.SetWeight(23, 1.f));
  EXPECT_FALSE(mesh.SetWeight(-1, 1.f));
  EXPECT_FALSE(mesh.SetWeight(3, std::nanf("")));
  EXPECT_EQ(log.Count("no blend shape 23"), 1);
  // None of the four refused calls may raise the version, or readers would take them for a change.
  EXPECT_EQ(mesh.Version(), v1);
  EXPECT_EQ(mesh.Weight(23), 0.f);
  // The NaN was not stored, so shape 3 keeps its starting weight of 0.
  EXPECT_EQ(mesh.Weight(3), 0.f);
}

}  // namespace
