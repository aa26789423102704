/*
 * Exercises the object pool through a live Runtime by acquiring, releasing, prewarming and
 * destroying instances of a registered "Popup" prefab. The prefab's builder counts its runs in
 * built, and the Life component it adds writes its callbacks to journal, so a test can tell a
 * reused instance from a new one and see whether its code has run. GoogleTest makes a new fixture
 * for each test, so the counter, journal and runtime start fresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/pool/Pool.h"

using engine::Pool;
using engine::Runtime;
using engine::SceneObject;

namespace {

// Records what the runtime calls on a pooled popup.
struct Life : engine::SceneComponent {
  std::vector<std::string>* journal = nullptr;
  // Starts at a position no test asks for, so a pose check cannot pass if OnEnabled never ran.
  glm::vec3 positionWhenEnabled{-1.f};
  void OnCreate() override { journal->push_back("create"); }
  void OnEnabled() override {
    journal->push_back("enabled");
    // Read inside the callback, because a check after Acquire could not show whether the pose was
    // set before or after enabling.
    positionWhenEnabled = Node().Position();
  }
  void OnDisabled() override { journal->push_back("disabled"); }
};

struct PoolFixture : ::testing::Test {
  std::vector<std::string> journal;  // outlives the runtime, whose shutdown still writes to it
  int built = 0;
  Runtime rt;
  // Initialised after rt, so a Runtime already exists when Pool::Get() runs.
  Pool& pool = Pool::Get();
  void SetUp() override {
    rt.RegisterPrefab("Popup", [this](SceneObject& o) {
      ++built;
      // The pointer is set only after AddComponent returns, and Life uses it unchecked, so this
      // relies on OnCreate running later than the builder.
      o.AddComponent<Life>().journal = &journal;
      o.CreateChild("text");
    });
  }
};

TEST_F(PoolFixture, AcquireMakesAnActiveNamedInstanceAtThePose) {
  const glm::quat turn = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  SceneObject* p = pool.Acquire("Popup", {1, 2, 3}, turn);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name(), "Popup");
  EXPECT_TRUE(p->ActiveInHierarchy());
  EXPECT_NEAR(glm::distance(p->Node().Position(), glm::vec3(1, 2, 3)), 0.f, 1e-5f);
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  EXPECT_NEAR(glm::abs(glm::dot(p->Node().Rotation(), turn)), 1.f, 1e-5f);
  EXPECT_EQ(journal, (std::vector<std::string>{"create", "enabled"}));
  EXPECT_EQ(p->FindComponent<Life>()->positionWhenEnabled, glm::vec3(1, 2, 3)) << "placed before it runs";
  EXPECT_TRUE(pool.Owns(*p));
  EXPECT_EQ(pool.TemplateOf(*p), "Popup");
  EXPECT_EQ(pool.InUseCount("Popup"), 1);
}

TEST_F(PoolFixture, ReleasedInstancesAreDeactivatedKeptAndReused) {
  SceneObject* p = pool.Acquire("Popup");
  p->SetName("renamed by a caller");
  pool.Release(*p);
  EXPECT_FALSE(p->ActiveSelf());
  EXPECT_EQ(pool.FreeCount("Popup"), 1);
  EXPECT_EQ(pool.InUseCount("Popup"), 0);

  SceneObject* again = pool.Acquire("Popup", {5, 0, 0});
  EXPECT_EQ(again, p);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(again->ActiveInHierarchy());
  EXPECT_EQ(again->Name(), "Popup");
  EXPECT_EQ(again->FindComponent<Life>()->positionWhenEnabled, glm::vec3(5, 0, 0));
  // Reuse adds only "disabled" and "enabled"; a second "create" would mean the component had been
  // made again.
  EXPECT_EQ(journal, (std::vector<std::string>{"create", "enabled", "disabled", "enabled"}));

  SceneObject* second = pool.Acquire("Popup");
  EXPECT_NE(second, p) << "an instance in use is never handed out twice";
  EXPECT_EQ(built, 2);
}

TEST_F(PoolFixture, ReleasingTwiceKeepsTheInstanceOnce) {
  SceneObject* p = pool.Acquire("Popup");
  engine::LogCapture log;
  pool.Release(*p);
  pool.Release(*p);
  EXPECT_TRUE(log.Contains("released twice"));
  EXPECT_EQ(pool.FreeCount("Popup"), 1);
  // Had the second release stored p again, both of these calls would return it.
  SceneObject* a = pool.Acquire("Popup");
  SceneObject* b = pool.Acquire("Popup");
  EXPECT_EQ(a, p);
  EXPECT_NE(b, p);
}

TEST_F(PoolFixture, ReleasingAForeignObjectOnlyDeactivatesIt) {
  SceneObject& placed = rt.CreateObject("Popup");  // same name, placed by hand
  pool.Release(placed);
  EXPECT_FALSE(placed.ActiveSelf());
  EXPECT_EQ(pool.FreeCount("Popup"), 0);
  SceneObject* p = pool.Acquire("Popup");
  EXPECT_NE(p, &placed);
  EXPECT_FALSE(placed.ActiveSelf());
  pool.Release(nullptr);  // harmless
}

TEST_F(PoolFixture, PrewarmMakesInactiveInstancesThatStartWhenAcquired) {
  EXPECT_EQ(pool.Prewarm("Popup", 3), 3);
  EXPECT_EQ(built, 3);
  EXPECT_TRUE(journal.empty()) << "nothing of a prewarmed instance runs before it is used";
  // The count is a target, not an addition: three free instances already cover two, so none is
  // built and 3 comes back.
  EXPECT_EQ(pool.Prewarm("Popup", 2), 3) << "already warm";
  EXPECT_EQ(built, 3);
  SceneObject* p = pool.Acquire("Popup", {0, 4, 0});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(built, 3);
  EXPECT_EQ(journal, (std::vector<std::string>{"create", "enabled"}));
  EXPECT_EQ(p->FindComponent<Life>()->positionWhenEnabled, glm::vec3(0, 4, 0));
  EXPECT_TRUE(p->Node().Find("text")->Owner().ActiveInHierarchy());
  EXPECT_EQ(pool.FreeCount("Popup"), 2);
}

TEST_F(PoolFixture, UnknownTemplateGivesNothingAndIsReportedOnce) {
  engine::LogCapture log;
  EXPECT_EQ(pool.Acquire("Ghost"), nullptr);
  EXPECT_EQ(pool.Acquire("Ghost"), nullptr);
  EXPECT_EQ(pool.Prewarm("Ghost", 2), 0);
  // Three failed requests, through both Acquire and Prewarm, share one message.
  EXPECT_EQ(log.Count("no template named 'Ghost'"), 1);
}

TEST_F(PoolFixture, DestroyedInstancesAreForgottenAndReplaced) {
  SceneObject* a = pool.Acquire("Popup");
  SceneObject* b = pool.Acquire("Popup");
  pool.Release(*a);
  pool.Release(*b);
  engine::Destroy(*a);  // e.g. its scene went away
  rt.StepFrames(1);
  SceneObject* c = pool.Acquire("Popup");
  EXPECT_EQ(c, b);
  SceneObject* d = pool.Acquire("Popup");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsAlive());
  // Builds are a, b and d; c reused b. The destroyed a is in neither count below.
  EXPECT_EQ(built, 3);
  EXPECT_EQ(pool.FreeCount("Popup"), 0);
  EXPECT_EQ(pool.InUseCount("Popup"), 2);
}

TEST_F(PoolFixture, ParentIsSetOnEveryAcquire) {
  SceneObject& hud = rt.CreateObject("hud");
  hud.Node().SetPosition({10, 0, 0});
  // The quaternion is the identity, w first. With hud at x 10, a pose taken as local would put the
  // popup at x 11 instead of 1.
  SceneObject* p = pool.Acquire("Popup", {1, 0, 0}, {1, 0, 0, 0}, &hud.Node());
  EXPECT_EQ(p->Parent(), &hud);
  EXPECT_NEAR(p->Node().Position().x, 1.f, 1e-5f) << "the pose is in world space";
  pool.Release(*p);
  // No parent is passed, so the hud left from the previous use must be cleared.
  SceneObject* q = pool.Acquire("Popup", {2, 0, 0});
  EXPECT_EQ(q, p);
  EXPECT_EQ(q->Parent(), nullptr);
  EXPECT_NEAR(q->Node().Position().x, 2.f, 1e-5f);
}

}  // namespace
