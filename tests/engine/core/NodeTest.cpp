#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Runtime.h"

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(SceneNode, ParentTransformsApplyToChildren) {
  engine::Runtime rt;
  auto& parent = rt.CreateObject("p");
  auto& child = parent.CreateChild("c");
  parent.Node().SetPosition({10, 0, 0});
  parent.Node().SetEulerAngles({0, 90, 0});  // forward +Z turns to +X
  parent.Node().SetLocalScale({2, 2, 2});
  child.Node().SetLocalPosition({0, 0, 1});
  ExpectNear(parent.Node().Forward(), {1, 0, 0});
  ExpectNear(child.Node().Position(), {12, 0, 0});
  ExpectNear(child.Node().Forward(), {1, 0, 0});
  ExpectNear(child.Node().LossyScale(), {2, 2, 2});
  ExpectNear(parent.Node().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
}

TEST(SceneNode, ReparentingKeepsTheWorldPoseAndFollowsActivity) {
  engine::Runtime rt;
  auto& a = rt.CreateObject("a");
  auto& b = rt.CreateObject("b");
  a.Node().SetPosition({5, 1, 0});
  b.Node().SetPosition({1, 1, 1});
  b.Node().SetEulerAngles({0, 45, 0});
  const unsigned before = b.Node().Version();
  b.Node().SetParent(&a.Node());
  ExpectNear(b.Node().Position(), {1, 1, 1});
  ExpectNear(b.Node().EulerAngles(), {0, 45, 0});
  a.Node().SetPosition({6, 1, 0});
  ExpectNear(b.Node().Position(), {2, 1, 1});
  EXPECT_GT(b.Node().Version(), before);
  EXPECT_EQ(rt.Scenes().Active()->Roots().size(), 1u);
  a.SetActive(false);
  EXPECT_FALSE(b.ActiveInHierarchy());
  EXPECT_TRUE(b.ActiveSelf());
  b.Node().SetParent(nullptr);
  EXPECT_TRUE(b.ActiveInHierarchy());
  // No cycles: a parent cannot become its child's child.
  b.Node().SetParent(&a.Node());
  a.Node().SetParent(&b.Node());
  EXPECT_EQ(a.Node().Parent(), nullptr);
}

TEST(SceneNode, LookAtAndFindByPath) {
  engine::Runtime rt;
  auto& a = rt.CreateObject("a");
  auto& b = a.CreateChild("b");
  auto& c = b.CreateChild("c");
  EXPECT_EQ(a.Node().Find("b/c"), &c.Node());
  EXPECT_EQ(a.Node().Find("b/x"), nullptr);
  EXPECT_EQ(rt.Scenes().Active()->Find("a/b/c"), &c);
  a.Node().LookAt({0, 0, -5});
  ExpectNear(a.Node().Forward(), {0, 0, -1});
  a.Node().LookAt({3, 4, 0});
  ExpectNear(a.Node().Forward(), {0.6f, 0.8f, 0});
}

struct CountingWatcher : engine::TransformWatcher {
  int told = 0;
  int layerTold = 0;
  void OnTransformChanged() override { ++told; }
  void OnLayerChanged() override { ++layerTold; }
};

TEST(SceneNode, VersionsAndWatchersHearOfEveryMoveAfterTheyLooked) {
  engine::Runtime rt;
  auto& p = rt.CreateObject("p");
  auto& c = p.CreateChild("c");
  auto& g = c.CreateChild("g");
  c.Node().SetLocalPosition({0, 1, 0});
  g.Node().SetLocalPosition({0, 0, 1});
  CountingWatcher watcher;
  g.Node().AddWatcher(watcher);
  unsigned seen = g.Node().Version();

  // Two moves before anyone looks: one piece of news, one new version.
  p.Node().SetPosition({1, 0, 0});
  p.Node().SetPosition({2, 0, 0});
  EXPECT_EQ(watcher.told, 1);
  EXPECT_NE(g.Node().Version(), seen);
  seen = g.Node().Version();
  // Looked at: the next move of any ancestor is news again, through either way of looking.
  p.Node().SetPosition({3, 0, 0});
  EXPECT_EQ(watcher.told, 2);
  EXPECT_NE(g.Node().Version(), seen);
  ExpectNear(g.Node().Position(), {3, 1, 1});
  c.Node().SetLocalPosition({0, 2, 0});
  EXPECT_EQ(watcher.told, 3);
  ExpectNear(g.Node().Position(), {3, 2, 1});
  // Reading only the middle node's version leaves the grandchild unread: still one message.
  p.Node().SetPosition({4, 0, 0});
  (void)c.Node().Version();
  p.Node().SetPosition({5, 0, 0});
  EXPECT_EQ(watcher.told, 4);
  ExpectNear(g.Node().Position(), {5, 2, 1});

  // A child put under a parent that nobody has looked at since it moved still hears of the
  // parent's next move.
  p.Node().SetPosition({6, 0, 0});
  auto& k = p.CreateChild("k");
  const unsigned kSeen = k.Node().Version();
  p.Node().SetPosition({7, 0, 0});
  EXPECT_NE(k.Node().Version(), kSeen);
  ExpectNear(k.Node().Position(), {7, 0, 0});
  // A subtree moved under another parent follows that parent.
  auto& q = rt.CreateObject("q");
  q.Node().SetPosition({0, 0, 10});
  c.Node().SetParent(&q.Node(), false);
  seen = g.Node().Version();
  q.Node().SetPosition({0, 0, 20});
  EXPECT_NE(g.Node().Version(), seen);
  ExpectNear(g.Node().Position(), {0, 2, 21});

  const int before = watcher.told;
  g.Node().RemoveWatcher(watcher);
  q.Node().SetPosition({0, 0, 30});
  EXPECT_EQ(watcher.told, before);
}

TEST(SceneNode, WatchersHearOfEveryNewParentAndLayer) {
  engine::Runtime rt;
  auto& p = rt.CreateObject("p");
  auto& q = rt.CreateObject("q");
  auto& c = p.CreateChild("c");
  CountingWatcher watcher;
  c.Node().AddWatcher(watcher);
  (void)c.Node().Version();

  // Moved and not looked at since: a new parent is news all the same.
  c.Node().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(watcher.told, 1);
  c.Node().SetParent(&q.Node());
  EXPECT_EQ(watcher.told, 2);
  c.Node().SetParent(&q.Node());  // the same parent: nothing happens
  EXPECT_EQ(watcher.told, 2);
  c.Node().SetParent(nullptr, false);
  EXPECT_EQ(watcher.told, 3);
  EXPECT_EQ(watcher.layerTold, 0);

  // Layers: every change, whether or not anyone looked; none for the layer it is on.
  struct Case {
    int set;
    int expectLayer;
    int expectTold;
  };
  const Case cases[] = {{3, 3, 1}, {3, 3, 1}, {5, 5, 2}, {99, 0, 3}, {-1, 0, 3}, {0, 0, 3}, {7, 7, 4}};
  for (const Case& k : cases) {
    c.SetLayer(k.set);
    EXPECT_EQ(c.Layer(), k.expectLayer) << k.set;
    EXPECT_EQ(watcher.layerTold, k.expectTold) << k.set;
  }
  // Through a parent's recursive change too.
  c.Node().SetParent(&p.Node());
  p.SetLayerRecursively(9);
  EXPECT_EQ(watcher.layerTold, 5);
  EXPECT_EQ(watcher.told, 4);  // a layer is no move
  c.Node().RemoveWatcher(watcher);
  c.SetLayer(1);
  EXPECT_EQ(watcher.layerTold, 5);
}

}  // namespace
