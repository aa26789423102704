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

}  // namespace
