/*
 * Pins down when components get their callbacks and when objects really go away. A table of cases
 * drives a fresh Runtime each time, while Recorder components write "name.event" entries into a
 * Journal whose exact sequence is then compared. The single tests after the table cover immediate
 * and deferred destruction, destruction from inside a callback, component lookup through the tree,
 * and services that join while a frame is running.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Runtime.h"
#include "tests/engine/core/Recorder.h"

using engine::Runtime;
using engine::SceneObject;
using testing_support::Journal;
using testing_support::Recorder;
using V = std::vector<std::string>;

namespace {

struct LifeCase {
  // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
  // no spaces. The readable sentence goes in name.
  const char* id;
  const char* name;
  std::function<void(Runtime&, Journal&)> act;
  V expected;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

// Each case builds something, steps, and compares the journal with what must happen.
const LifeCase kCases[] = {
    {"ActiveObject",
     "active object: create and enable at once, first frame before the first frame call",
     [](Runtime& rt, Journal& j) {
       rt.CreateObject("a").AddComponent<Recorder>(j, "a");
       // Entries under "-" mark the test's own steps, so the expected list shows which callbacks
       // ran before that point and which after.
       j.Add("-", "added");
       rt.StepFrames(2);
     },
     {"a.create", "a.enabled", "-.added", "a.first", "a.frame", "a.after", "a.frame", "a.after"}},
    {"InactiveObject",
     "inactive object: nothing runs until it is activated",
     [](Runtime& rt, Journal& j) {
       auto& o = rt.CreateObject("a");
       // Deactivating before the component is added matters: on an active object create and
       // enabled would run inside AddComponent.
       o.SetActive(false);
       o.AddComponent<Recorder>(j, "a");
       rt.StepFrames(1);
       j.Add("-", "activate");
       o.SetActive(true);
       rt.StepFrames(1);
     },
     {"-.activate", "a.create", "a.enabled", "a.first", "a.frame", "a.after"}},
    {"DisabledComponent",
     "disabled component: created, but neither enabled nor started until enabled",
     [](Runtime& rt, Journal& j) {
       auto& r = rt.CreateObject("a").AddComponent<Recorder>(j, "a");
       // The object is active, so the component was created and enabled when it was added. That is
       // why an enabled and disabled pair comes before "-.enable", while the first frame waits
       // until after it.
       r.SetEnabled(false);
       rt.StepFrames(1);
       j.Add("-", "enable");
       r.SetEnabled(true);
       rt.StepFrames(1);
     },
     {"a.create", "a.enabled", "a.disabled", "-.enable", "a.enabled", "a.first", "a.frame", "a.after"}},
    {"ParentDeactivated",
     "deactivating a parent disables the components of its children",
     [](Runtime& rt, Journal& j) {
       auto& p = rt.CreateObject("p");
       p.AddComponent<Recorder>(j, "p", false);
       p.CreateChild("c").AddComponent<Recorder>(j, "c", false);
       rt.StepFrames(1);
       // Take empties the journal, so the start-up entries do not have to be listed in the
       // expectation.
       j.Take();
       p.SetActive(false);
       j.Add("-", "reactivate");
       // No "first" entries follow, since both components had their first frame in the step above.
       p.SetActive(true);
       rt.StepFrames(1);
     },
     {"p.disabled", "c.disabled", "-.reactivate", "p.enabled", "c.enabled"}},
    {"FirstFrameOnce",
     "the first frame runs once, even across disable and enable",
     [](Runtime& rt, Journal& j) {
       auto& r = rt.CreateObject("a").AddComponent<Recorder>(j, "a", false);
       rt.StepFrames(1);
       // Both switches happen between two frames and are still reported one by one, not cancelled
       // out against each other.
       r.SetEnabled(false);
       r.SetEnabled(true);
       rt.StepFrames(1);
     },
     {"a.create", "a.enabled", "a.first", "a.disabled", "a.enabled"}},
    {"DeferredDestroy",
     "deferred destruction: disabled and destroyed at the end of the frame",
     [](Runtime& rt, Journal& j) {
       auto& o = rt.CreateObject("a");
       o.AddComponent<Recorder>(j, "a", false);
       o.CreateChild("c").AddComponent<Recorder>(j, "c", false);
       rt.StepFrames(1);
       j.Take();
       // Destroy only schedules the work here, so the next entry comes first. At the end of the
       // frame the whole tree is disabled before any part is destroyed: a and c disabled, then a
       // and c destroyed.
       engine::Destroy(o);
       j.Add("-", "destroy called");
       rt.StepFrames(1);
     },
     {"-.destroy called", "a.disabled", "c.disabled", "a.destroyed", "c.destroyed"}},
    {"NeverActivated",
     "an object never activated is destroyed without creation or destruction calls",
     [](Runtime& rt, Journal& j) {
       auto& o = rt.CreateObject("a");
       o.SetActive(false);
       o.AddComponent<Recorder>(j, "a", false);
       // Creation never ran for this component, so there is nothing to undo and the journal stays
       // empty.
       engine::DestroyImmediate(o);
       rt.StepFrames(1);
     },
     {}},
    {"DeferScope",
     "a defer scope holds creation until the whole tree is built",
     [](Runtime& rt, Journal& j) {
       {
         // Closing the inner block ends the scope and releases the held calls. Each component is
         // created and enabled in turn, and both first frames follow in the next step.
         Runtime::DeferScope scope(rt);
         auto& o = rt.CreateObject("a");
         o.AddComponent<Recorder>(j, "a", false);
         o.AddComponent<Recorder>(j, "b", false);
         j.Add("-", "built");
       }
       rt.StepFrames(1);
     },
     {"-.built", "a.create", "a.enabled", "b.create", "b.enabled", "a.first", "b.first"}},
    {"Quit",
     "quitting tells every created component",
     [](Runtime& rt, Journal& j) {
       rt.CreateObject("a").AddComponent<Recorder>(j, "a", false);
       rt.StepFrames(1);
       j.Take();
       rt.Quit();
     },
     {"a.quit"}},
};

class LifePoints : public ::testing::TestWithParam<LifeCase> {};

TEST_P(LifePoints, HappenInOrder) {
  Journal j;
  {
    // The inner block destroys the runtime while the journal is still alive. The comparison sits
    // inside it, so calls made during shutdown are not part of any expected list.
    Runtime rt;
    GetParam().act(rt, j);
    EXPECT_EQ(j.Take(), GetParam().expected) << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LifePoints, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LifeCase>& info) { return std::string(info.param.id); });

TEST(Lifecycle, ImmediateDestructionEmptiesReferencesAtOnce) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  auto& o = rt.CreateObject("a");
  auto& r = o.AddComponent<Recorder>(j, "a", false);
  auto& child = o.CreateChild("child");
  // The plain references dangle once the object is destroyed. From then on only these Refs may be
  // asked, as they turn empty by themselves.
  engine::Ref<SceneObject> ro(&o), rc(&child);
  engine::Ref<Recorder> rr(&r);
  engine::DestroyImmediate(o);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rr);
  EXPECT_EQ(rt.Scenes().Active()->ObjectCount(), 0u);
}

TEST(Lifecycle, DeferredDestructionKeepsTheObjectUntilTheEndOfTheFrame) {
  Runtime rt;
  auto& o = rt.CreateObject("a");
  engine::Ref<SceneObject> ref(&o);
  engine::Destroy(o);
  engine::Destroy(o);  // twice is harmless
  EXPECT_TRUE(ref);
  rt.StepFrames(1);
  EXPECT_FALSE(ref);
}

TEST(Lifecycle, ComponentDestroyedAloneLeavesItsObject) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  auto& o = rt.CreateObject("a");
  auto& r = o.AddComponent<Recorder>(j, "a");
  rt.StepFrames(1);
  engine::Ref<Recorder> rr(&r);
  engine::Destroy(r);
  rt.StepFrames(1);
  EXPECT_FALSE(rr);
  EXPECT_EQ(o.FindComponent<Recorder>(), nullptr);
  EXPECT_TRUE(o.IsAlive());
}

// A component that destroys things from inside its own callbacks.
class SelfDestroyer : public engine::SceneComponent {
 public:
  std::function<void(SelfDestroyer&)> onFrame;
  int frames = 0;

 protected:
  void OnFrame() override {
    ++frames;
    // The hook is assigned after the component exists and may stay empty, as it does for b below.
    // Calling an empty std::function would throw.
    if (onFrame) onFrame(*this);
  }
};

TEST(Lifecycle, DestroyingOthersDuringTheFramePassIsSafe) {
  Runtime rt;
  auto& a = rt.CreateObject("a").AddComponent<SelfDestroyer>();
  auto& b = rt.CreateObject("b").AddComponent<SelfDestroyer>();
  engine::Ref<SelfDestroyer> rb(&b);
  a.onFrame = [&](SelfDestroyer&) {
    // The check is needed from the second frame on, when b is gone and rb is empty. The first call
    // removes b while the frame pass is still running.
    if (rb) engine::DestroyImmediate(rb->Owner());
  };
  rt.StepFrames(3);
  EXPECT_EQ(a.frames, 3);
  EXPECT_FALSE(rb);
}

TEST(Lifecycle, FindsComponentsOnTheObjectChildrenParentsAndAcrossScenes) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  auto& root = rt.CreateObject("root");
  auto& mid = root.CreateChild("mid");
  auto& leaf = mid.CreateChild("leaf");
  auto& r = leaf.AddComponent<Recorder>(j, "leaf", false);
  EXPECT_EQ(root.FindComponentInChildren<Recorder>(), &r);
  // The search upwards starts at the object itself, so leaf finds its own component.
  EXPECT_EQ(leaf.FindComponentInParents<Recorder>(), &r);
  EXPECT_EQ(root.FindComponent<Recorder>(), nullptr);
  EXPECT_EQ(rt.FindFirst<Recorder>(), &r);
  // leaf stays active itself but is now inactive through mid, so searches skip it unless they are
  // passed true.
  mid.SetActive(false);
  EXPECT_EQ(root.FindComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(root.FindComponentInChildren<Recorder>(true), &r);
  EXPECT_EQ(rt.FindFirst<Recorder>(), nullptr);
  EXPECT_EQ(rt.FindAll<Recorder>(true).size(), 1u);
}

}  // namespace

namespace {

struct Late : engine::RuntimeService {
  int frames = 0;
  void OnFrame() override { ++frames; }
};
// Each number makes a separate type, and therefore a separate service.
template <int N>
struct Filler : engine::RuntimeService {};

// A service that brings in others from inside its own frame hook (the first sound or
// tween of the game does exactly that).
struct Spawning : engine::RuntimeService {
  void OnFrameStart() override {
    auto& rt = engine::Runtime::Current();
    // The runtime is going through its services at this moment, so five additions can make its
    // storage grow under that walk. In the second frame the same calls find the services already
    // there.
    rt.Service<Filler<1>>();
    rt.Service<Filler<2>>();
    rt.Service<Filler<3>>();
    rt.Service<Filler<4>>();
    rt.Service<Late>();
  }
};

TEST(Lifecycle, ServicesAddedDuringAFrameHookJoinSafely) {
  Runtime rt;
  rt.Service<Spawning>();
  rt.StepFrames(2);
  ASSERT_NE(rt.FindService<Late>(), nullptr);
  // 2 means Late did not miss the frame that added it: it joined in the start hook of the first
  // step and got that step's OnFrame as well.
  EXPECT_EQ(rt.FindService<Late>()->frames, 2);
}

}  // namespace
