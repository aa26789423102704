/*
 * Checks loading, unloading and replacing scenes, and creating objects from templates. RegisterTwo
 * supplies a one-object "menu" and a "game" built in three stages; their recorders write into a
 * shared Journal, from which tests read the order of events. Direct loads act within the call,
 * while background loads and unloads move on only as frames are stepped. A test that cares about
 * one phase calls Take first, to drop the lines of the phase before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "tests/engine/core/Recorder.h"

using engine::LoadMode;
using engine::Runtime;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

// The builders run later, at load time, so they capture the journal by reference, which must
// outlive them, but the loop index by value: a reference to it would dangle once the loop has
// ended.
void RegisterTwo(Runtime& rt, Journal& j) {
  rt.Scenes().Register("menu",
                       [&j](engine::Scene& s) { s.CreateObject("title").AddComponent<Recorder>(j, "title", false); });
  engine::SceneDefinition game{"game", {}};
  for (int i = 0; i < 3; ++i)
    game.stages.push_back(
        {"stage", [&j, i](engine::Scene& s) {
           s.CreateObject("part" + std::to_string(i)).AddComponent<Recorder>(j, "part" + std::to_string(i), false);
         }});
  rt.Scenes().Register(std::move(game));
}

TEST(Scenes, ReplaceDestroysTheOldSceneButNotWhatIsKept) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  RegisterTwo(rt, j);
  rt.Scenes().Load("menu");
  auto& hub = rt.CreateObject("hub");
  hub.AddComponent<Recorder>(j, "hub", false);
  hub.KeepAcrossLoads();
  // A Ref turns false when its object is destroyed, so it can be tested after the load, where a
  // plain pointer would dangle.
  engine::Ref<engine::SceneObject> title(rt.Scenes().Active()->Find("title"));
  ASSERT_TRUE(title);
  rt.Scenes().Load("game");
  EXPECT_FALSE(title);
  EXPECT_TRUE(hub.IsAlive());
  EXPECT_EQ(rt.Scenes().Active()->Name(), "game");
  EXPECT_NE(rt.FindFirst<Recorder>(), nullptr);
  // A count of five would mean the recorder of the old menu was still there.
  EXPECT_EQ(rt.FindAll<Recorder>().size(), 4u);  // hub + three parts
}

TEST(Scenes, AsyncLoadReportsProgressAndSwapsWhenComplete) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  RegisterTwo(rt, j);
  rt.Scenes().Load("menu");
  // Drops the lines of the menu's own start, so the searches below see just what the background
  // load caused.
  j.Take();
  auto op = rt.Scenes().LoadAsync("game");
  std::vector<float> progress;
  int completed = 0;
  op->Completed.Subscribe([&] { ++completed; });
  // The limit of 20 keeps a load that never completes from hanging the test; the assertion after
  // the loop then fails.
  while (!op->IsDone() && progress.size() < 20) {
    rt.StepFrames(1);
    progress.push_back(op->Progress());
  }
  ASSERT_TRUE(op->IsDone());
  EXPECT_EQ(completed, 1);
  // Strictly greater, so a frame in which the load made no progress would fail too.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
  EXPECT_EQ(progress.back(), 1.f);
  EXPECT_GE(progress.size(), 4u) << "three stages, then the swap";
  // Nothing of the new scene ran before the swap; the old one was destroyed then.
  const auto lines = j.Take();
  // Gives the index of the first matching line, or lines.size() when there is none.
  const auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  // A missing line would give the size as its index, so its presence is checked before the order
  // is.
  ASSERT_LT(at("title.disabled"), static_cast<long>(lines.size()));
  EXPECT_LT(at("title.disabled"), at("part0.create"));
  // All three parts are created and enabled before the first of them sees its first frame.
  EXPECT_LT(at("part2.enabled"), at("part0.first"));
  EXPECT_EQ(rt.Scenes().Get("menu"), nullptr);
  EXPECT_NE(rt.Scenes().Get("game"), nullptr);
}

// A stage that throws (a damaged content file) leaves no half-built scene: neither a load
// nor a background load activates it later, and nothing of it ever runs.
TEST(Scenes, AStageThatFailsLeavesNoHalfBuiltScene) {
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "background load" : "load");
    Journal j;
    Runtime rt;
    RegisterTwo(rt, j);
    // The first stage makes an object, the second throws and the third must never run, so both the
    // leftovers and the stages still to come are covered.
    engine::SceneDefinition broken{"broken", {}};
    broken.stages.push_back(
        {"first", [&j](engine::Scene& s) { s.CreateObject("made").AddComponent<Recorder>(j, "made", false); }});
    broken.stages.push_back(
        {"second", [](engine::Scene&) { throw std::runtime_error("town.json: size: must be a number"); }});
    broken.stages.push_back(
        {"third", [&j](engine::Scene& s) { s.CreateObject("late").AddComponent<Recorder>(j, "late", false); }});
    rt.Scenes().Register(std::move(broken));
    rt.Scenes().Load("menu");
    j.Take();
    if (async) {
      rt.Scenes().LoadAsync("broken");
      // A background load builds its stages inside frames, so the exception comes out of
      // StepFrames and not out of LoadAsync.
      EXPECT_THROW(rt.StepFrames(5), std::runtime_error);
    } else {
      EXPECT_THROW(rt.Scenes().Load("broken"), std::runtime_error);
    }
    EXPECT_EQ(rt.Scenes().Get("broken"), nullptr);
    rt.Scenes().Load("menu");  // where the game goes back to
    // Gives a failed load that was still queued the frames it would need to activate.
    rt.StepFrames(5);
    EXPECT_EQ(rt.Scenes().Active()->Name(), "menu") << "the failed load does not take over later";
    EXPECT_EQ(rt.Scenes().Get("broken"), nullptr);
    for (const auto& line : j.Take()) {
      // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
      // Other lines of "made", such as its creation or destruction, are allowed.
      EXPECT_EQ(line.rfind("made.first", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("late.", 0), std::string::npos) << line;
    }
  }
}

TEST(Scenes, AdditiveLoadAndUnload) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  RegisterTwo(rt, j);
  rt.Scenes().Load("game");
  auto op = rt.Scenes().LoadAsync("menu", LoadMode::Additive);
  rt.StepUntil([&] { return op->IsDone(); }, 10);
  EXPECT_NE(rt.Scenes().Get("menu"), nullptr);
  // An additive load adds its scene without making it the active one.
  EXPECT_EQ(rt.Scenes().Active()->Name(), "game");
  auto un = rt.Scenes().UnloadAsync("menu");
  // The unload is only requested here; the scene can still be found until the next frame has run.
  EXPECT_NE(rt.Scenes().Get("menu"), nullptr);
  rt.StepFrames(1);
  EXPECT_TRUE(un->IsDone());
  EXPECT_EQ(rt.Scenes().Get("menu"), nullptr);
  EXPECT_NE(rt.Scenes().Get("game"), nullptr);
}

TEST(Scenes, AMissingSceneIsReportedAndNeverCompletes) {
  Runtime rt;
  engine::LogCapture log;
  EXPECT_EQ(rt.Scenes().Load("nowhere"), nullptr);
  // Unlike Load, this returns an operation even for an unknown name, so code that waits on IsDone
  // alone would wait forever.
  auto op = rt.Scenes().LoadAsync("nowhere");
  rt.StepFrames(5);
  EXPECT_FALSE(op->IsDone());
  // One report from each of the two calls.
  EXPECT_EQ(log.Count("'nowhere'"), 2);
}

TEST(Scenes, TimeSinceSceneLoadRestartsWithEachLoad) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  RegisterTwo(rt, j);
  rt.Scenes().Load("menu");
  rt.SetFixedFrameTime(0.1f);
  rt.StepFrames(10);
  EXPECT_NEAR(engine::Time::TimeSinceSceneLoad(), 1.f, 1e-4);
  rt.Scenes().Load("game");
  EXPECT_NEAR(engine::Time::TimeSinceSceneLoad(), 0.f, 1e-6);
  rt.StepFrames(2);
  EXPECT_NEAR(engine::Time::TimeSinceSceneLoad(), 0.2f, 1e-4);
  // Game time runs on across the load: 10 + 2 frames of 0.1 s make 1.2 s, while the time since the
  // load counts just the last two.
  EXPECT_NEAR(engine::Time::GameTime(), 1.2f, 1e-4);
}

TEST(Scenes, TemplatesAreInstantiatedWholeBeforeTheyRun) {
  Journal j;  // outlives the runtime, whose shutdown still writes to it
  Runtime rt;
  rt.RegisterPrefab("Coin", [&j](engine::SceneObject& o) {
    o.AddComponent<Recorder>(j, "coin", false);
    j.Add("-", "filled");
  });
  auto* coin = rt.Instantiate("Coin", {1, 2, 3});
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->Name(), "Coin");
  EXPECT_EQ(coin->Node().Position(), glm::vec3(1, 2, 3));
  // The fill function has finished before "create" is called, so a component can rely on the whole
  // template being there. No "first" line appears, since no frame has run.
  EXPECT_EQ(j.Take(), (std::vector<std::string>{"-.filled", "coin.create", "coin.enabled"}));
  engine::LogCapture log;
  EXPECT_EQ(rt.Instantiate("Nothing"), nullptr);
  EXPECT_TRUE(log.Contains("Nothing"));
}

}  // namespace
