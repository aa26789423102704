// The quest arrow in a real scene: which target it points at, when it hides, and that it
// stays off once its targets are gone.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Missions/QuestArrow.h"

namespace {

namespace lv = Thornquill::Data::Levels;

// The model starts inactive and each test builds its own scene, so Shown() reports only what the
// arrow did in that test. Targets are placed by distance from the origin, where the arrow starts.
struct ArrowScene {
  engine::Runtime rt;
  lv::QuestArrow* arrow = nullptr;
  engine::SceneObject* model = nullptr;
  ArrowScene() {
    auto& root = rt.CreateObject("QuestArrow");
    model = &root.CreateChild("Arrow");
    model->SetActive(false);
    arrow = &root.AddComponent<lv::QuestArrow>();
    arrow->SetArrow(model->Node());
    rt.StepFrames(1);
  }
  // A mission object at `at` with a target of the given kind.
  template <class Target>
  Target& Add(const glm::vec3& at, float drawDistance = 7.f) {
    auto& o = rt.CreateObject("Target");
    o.Node().SetPosition(at);
    auto& t = o.AddComponent<Target>();
    t.distanceDrawArrow = drawDistance;
    return t;
  }
  // Rounds down to whole frames and adds one, so float rounding can't leave the wait short. At
  // 1/60 s a frame, 1.2 s is about 72 frames; if the division fell just under 72 it would truncate
  // to 71, and the extra frame makes up for it.
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s / rt.FixedFrameTime()) + 1); }
  bool Shown() const { return model->ActiveSelf(); }
  engine::SceneNode* Target() const { return arrow->currentTarget.Get(); }
};

TEST(QuestArrow, PointsAtTheNearerOfTwoTargetsAndHidesWithinItsDrawDistanceAtTheNextRecalculation) {
  ArrowScene s;
  auto& far = s.Add<lv::DefaultArrowTarget>({0.f, 0.f, 20.f});
  auto& near = s.Add<lv::DefaultArrowTarget>({10.f, 0.f, 0.f});
  // The farther target is listed first, so choosing by list order would fail here.
  s.arrow->Enable({&far.Owner(), &near.Owner()});
  // No frame has run since Enable, so Enable itself makes the first search and shows the model.
  EXPECT_EQ(s.Target(), &near.Node());
  EXPECT_TRUE(s.Shown());
  s.rt.StepFrames(1);
  // For unit vectors, a dot product above 0.99 means the model faces within about 8 degrees of +x,
  // where the nearer target lies.
  EXPECT_GT(glm::dot(s.model->Node().Forward(), glm::vec3(1.f, 0.f, 0.f)), 0.99f) << "it turns to the target";

  // The player comes to 6 m of it: hidden at the next recalculation, not before.
  s.arrow->Node().SetPosition({4.f, 0.f, 0.f});
  s.rt.StepFrames(1);
  EXPECT_TRUE(s.Shown()) << "the search runs every 1.2 s, not every frame";
  s.Seconds(lv::QuestArrow::kRecalculateSeconds);
  EXPECT_FALSE(s.Shown());
  EXPECT_EQ(s.Target(), &near.Node()) << "still the target, only hidden";

  // Walking away again shows it.
  s.arrow->Node().SetPosition({-5.f, 0.f, 0.f});
  // From x = -5 the near target is 15 m away and the far one about 20.6 m, so the target is the
  // same and now lies beyond its 7 m draw distance.
  s.Seconds(lv::QuestArrow::kRecalculateSeconds);
  EXPECT_TRUE(s.Shown());
}

TEST(QuestArrow, OnEqualDistancesTheEarlierTargetWins) {
  ArrowScene s;
  auto& a = s.Add<lv::DefaultArrowTarget>({10.f, 0.f, 0.f});
  auto& b = s.Add<lv::DefaultArrowTarget>({-10.f, 0.f, 0.f});
  // Both stand 10 m away. `a` was created first but `b` is passed first, so the order given to
  // Enable decides, not the order of creation.
  s.arrow->Enable({&b.Owner(), &a.Owner()});
  EXPECT_EQ(s.Target(), &b.Node());
}

TEST(QuestArrow, SkipsAnInactiveDefaultTargetWhoseObjectStaysShownAndInactiveObjects) {
  ArrowScene s;
  auto& switchedOff = s.Add<lv::DefaultArrowTarget>({5.f, 0.f, 10.f});
  // This switches off only the component; its object stays active, unlike hiddenItem below, whose
  // whole object is switched off.
  switchedOff.SetActive(false);
  auto& hiddenItem = s.Add<lv::ActiveArrowTarget>({0.f, 0.f, 9.f});
  hiddenItem.Owner().SetActive(false);
  auto& item = s.Add<lv::ActiveArrowTarget>({0.f, 0.f, 30.f});
  // An object whose target sits on an inactive child: that target is not collected.
  auto& holder = s.rt.CreateObject("Holder");
  auto& child = holder.CreateChild("Child");
  child.Node().SetPosition({0.f, 0.f, 8.f});
  child.AddComponent<lv::DefaultArrowTarget>();
  child.SetActive(false);
  // The three targets to be skipped are about 11.2, 9 and 8 m away, all nearer than the item at 30
  // m, so failing to skip one would change the result.
  s.arrow->Enable({&switchedOff.Owner(), &hiddenItem.Owner(), &item.Owner(), &holder});
  EXPECT_TRUE(switchedOff.Owner().ActiveInHierarchy());
  EXPECT_EQ(s.Target(), &item.Node());
  // The two are switchedOff and item: a switched-off component on an active object is collected,
  // and passed over only when searching.
  EXPECT_EQ(s.arrow->targets.size(), 2u) << "the inactive object and the inactive child are not collected";

  // Picking the item up (its object goes) leaves nothing: the arrow hides.
  item.Owner().SetActive(false);
  s.Seconds(lv::QuestArrow::kRecalculateSeconds);
  EXPECT_FALSE(s.Shown());
}

TEST(QuestArrow, OnceItsLastTargetIsGoneItStaysHiddenForTargetsActivatedLater) {
  ArrowScene s;
  auto& first = s.Add<lv::DefaultArrowTarget>({0.f, 0.f, 15.f});
  auto& second = s.Add<lv::DefaultArrowTarget>({0.f, 0.f, 25.f});
  second.SetActive(false);
  s.arrow->Enable({&first.Owner(), &second.Owner()});
  EXPECT_TRUE(s.Shown());
  first.SetActive(false);
  s.Seconds(lv::QuestArrow::kRecalculateSeconds);
  EXPECT_FALSE(s.Shown());
  EXPECT_FALSE(s.arrow->hasTargets);
  second.SetActive(true);
  // The second target could now be chosen, so a search still running would show the arrow within
  // these five intervals.
  s.Seconds(5.f * lv::QuestArrow::kRecalculateSeconds);
  EXPECT_FALSE(s.Shown()) << "no search runs any more until the next Enable";
  // The next mission's Enable finds it again.
  s.arrow->Enable({&second.Owner()});
  EXPECT_TRUE(s.Shown());
  EXPECT_EQ(s.Target(), &second.Node());
}

TEST(QuestArrow, WithoutTargetsEnableChangesNothingAndDisableHidesIt) {
  ArrowScene s;
  auto& nothing = s.rt.CreateObject("Plain");
  s.arrow->Enable({&nothing});
  EXPECT_FALSE(s.Shown());
  EXPECT_FALSE(s.arrow->hasTargets);
  auto& t = s.Add<lv::DefaultArrowTarget>({0.f, 0.f, 30.f});
  s.arrow->Enable({&t.Owner()});
  EXPECT_TRUE(s.Shown());
  s.arrow->Disable();
  EXPECT_FALSE(s.Shown());
  // The target is still active at 30 m, well past its draw distance, so a search left running
  // would show the arrow again.
  s.Seconds(3.f * lv::QuestArrow::kRecalculateSeconds);
  EXPECT_FALSE(s.Shown()) << "no routine shows it again";
}

TEST(QuestArrow, ATargetDestroyedBetweenSearchesIsDroppedAtTheNextOne) {
  ArrowScene s;
  auto& gone = s.Add<lv::ActiveArrowTarget>({0.f, 0.f, 12.f});
  auto& other = s.Add<lv::ActiveArrowTarget>({0.f, 0.f, -40.f});
  s.arrow->Enable({&gone.Owner(), &other.Owner()});
  EXPECT_EQ(s.Target(), &gone.Node());
  engine::Destroy(gone.Owner());
  // Two frames are far short of the 1.2 s interval, so the null comes from the reference to the
  // destroyed node and not from a new search.
  s.rt.StepFrames(2);
  EXPECT_EQ(s.Target(), nullptr) << "the destroyed node reads as none";
  s.Seconds(lv::QuestArrow::kRecalculateSeconds);
  EXPECT_EQ(s.Target(), &other.Node());
  EXPECT_TRUE(s.Shown());
}

}  // namespace
