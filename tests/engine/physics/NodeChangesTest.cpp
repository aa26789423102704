// What game code does to a collider's node between steps reaches Bullet at the next step,
// however long the collider lay still before; real Bullet worlds stepped by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

class NodeChangesTest : public ::testing::Test {
 protected:
  void SetUp() override { Layers::Reset(); }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) PhysicsWorld::Get().OnPhysicsStep(Time::kFixedDeltaTime);
  }
  // What a ray straight down at (x, z) meets first, "" for nothing.
  std::string Below(float x, float z, std::uint32_t mask = Layers::kAll) {
    auto hit = PhysicsWorld::Get().Raycast({x, 20, z}, {0, -1, 0}, 40, mask);
    return hit ? hit->collider->Owner().Name() : std::string();
  }
};

struct CountingWatcher : TransformWatcher {
  int told = 0;
  void OnTransformChanged() override { ++told; }
};

TEST_F(NodeChangesTest, StaticColliderMovedAfterLongStillnessIsMovedInBulletAtTheNextStep) {
  // A 2 x 2 x 2 box at the origin, on a "house" parent; each case moves it by one way.
  struct Case {
    const char* what;
    std::function<void(SceneObject& house, SceneObject& wall)> move;
    float hitX, hitZ, missX;  // where a ray down meets it after the move, and where no longer
  };
  const Case cases[] = {
      {"its own node",
       [](SceneObject&, SceneObject& w) {
         w.Node().SetPosition({6, 0, 0});
       },
       6.f, 0.f, 0.f},
      {"its parent",
       [](SceneObject& h, SceneObject&) {
         h.Node().SetPosition({-6, 0, 0});
       },
       -6.f, 0.f, 0.f},
      {"its parent, read just before",
       [](SceneObject& h, SceneObject& w) {
         (void)w.Node().Position();
         h.Node().Translate({0, 0, 0});
         h.Node().SetPosition({6, 0, 0});
       },
       6.f, 0.f, 0.f},
      {"its scale",
       [](SceneObject&, SceneObject& w) {
         w.Node().SetLocalScale({5, 1, 1});
       },
       4.5f, 0.f, 5.5f},
      {"a turn of its parent",
       [](SceneObject& h, SceneObject& w) {
         w.Node().SetLocalPosition({6, 0, 0});
         h.Node().SetEulerAngles({0, 90, 0});
       },
       0.f, -6.f, 6.f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Runtime local;
    auto& house = local.CreateObject("house");
    auto& wall = house.CreateChild("wall");
    wall.AddComponent<BoxCollider>().SetSize({2, 2, 2});
    Step(300);
    ASSERT_EQ(Below(0, 0), "wall");
    k.move(house, wall);
    Step();
    EXPECT_EQ(Below(k.hitX, k.hitZ), "wall");
    EXPECT_EQ(Below(k.missX, 0), "");
    // And once more after another still spell: the second move is not lost either.
    Step(50);
    house.Node().SetPosition(house.Node().Position() + glm::vec3(0, 0, 30));
    Step();
    EXPECT_EQ(Below(k.hitX, k.hitZ + 30), "wall");
    EXPECT_EQ(Below(k.hitX, k.hitZ), "");
  }
}

TEST_F(NodeChangesTest, LayerChangeAndNewParentTakeEffectAfterLongStillness) {
  Runtime rt;
  Layers::Define("Wood");
  auto& crate = rt.CreateObject("crate");
  crate.SetLayer(std::string_view("Props"));
  crate.AddComponent<BoxCollider>().SetSize({2, 2, 2});
  auto& cart = rt.CreateObject("cart");
  cart.Node().SetPosition({10, 0, 0});
  auto& body = cart.AddComponent<RigidBody>();
  body.SetKinematic(true);
  auto& seat = cart.CreateChild("seat");
  seat.AddComponent<BoxCollider>().SetSize({2, 2, 2});
  Step(300);
  const std::uint32_t props = Layers::Mask("Props"), wood = Layers::Mask("Wood");
  ASSERT_EQ(Below(0, 0, props), "crate");
  ASSERT_EQ(Below(10, 0, props), "");

  // A static collider and a part of a body put on another layer: the rays see the new one.
  crate.SetLayer(std::string_view("Wood"));
  seat.SetLayer(std::string_view("Wood"));
  Step();
  EXPECT_EQ(Below(0, 0, props), "");
  EXPECT_EQ(Below(0, 0, wood), "crate");
  EXPECT_EQ(Below(10, 0, wood), "seat");

  // The still crate put on the cart rides with it; taken off again, it stays.
  Step(100);
  crate.Node().SetParent(&cart.Node());
  Step();
  EXPECT_EQ(crate.FindComponent<Collider>()->AttachedRigidBody(), &body);
  cart.Node().SetPosition({10, 0, 20});
  Step();
  EXPECT_EQ(Below(0, 20, wood), "crate");
  EXPECT_EQ(Below(0, 0, wood), "");
  Step(100);
  crate.Node().SetParent(nullptr);
  Step();
  EXPECT_EQ(crate.FindComponent<Collider>()->AttachedRigidBody(), nullptr);
  cart.Node().SetPosition({10, 0, 0});
  Step();
  EXPECT_EQ(Below(0, 20, wood), "crate");
}

TEST_F(NodeChangesTest, RemovedCollidersLeaveNoWatcherBehind) {
  // Each way a collider leaves the world, once after a move the step has not taken yet.
  struct Case {
    const char* what;
    bool movedFirst;
    bool objectGoes;  // the post's node goes with it
    std::function<void(SceneObject& post, Collider& c)> remove;
  };
  const Case cases[] = {
      {"component destroyed", false, false, [](SceneObject&, Collider& c) { DestroyImmediate(c); }},
      {"component destroyed after a move", true, false, [](SceneObject&, Collider& c) { DestroyImmediate(c); }},
      {"disabled after a move", true, false, [](SceneObject&, Collider& c) { c.SetEnabled(false); }},
      {"object deactivated after a move", true, false, [](SceneObject& o, Collider&) { o.SetActive(false); }},
      {"parent destroyed after a move", true, true, [](SceneObject& o, Collider&) { DestroyImmediate(*o.Parent()); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Runtime local;
    auto& yard = local.CreateObject("yard");
    auto& post = yard.CreateChild("post");
    CountingWatcher mine;  // ours sits behind the collider's on the node
    post.Node().AddWatcher(mine);
    auto& col = post.AddComponent<BoxCollider>();
    auto& other = local.CreateObject("other");
    other.AddComponent<BoxCollider>();
    other.Node().SetPosition({5, 0, 0});
    Step(20);
    (void)post.Node().Version();
    if (k.movedFirst) post.Node().SetPosition({0, 0, 3});
    const int colliders = PhysicsWorld::Get().GetStats().colliders;
    k.remove(post, col);
    EXPECT_EQ(PhysicsWorld::Get().GetStats().colliders, colliders - 1);
    Step();  // takes no removed collider
    EXPECT_EQ(Below(5, 0), "other");
    EXPECT_EQ(Below(0, 3), "");
    if (!k.objectGoes) {
      (void)post.Node().Version();
      const int told = mine.told;
      post.Node().SetPosition({0, 0, 9});  // tells only the watchers still there
      EXPECT_EQ(mine.told, told + 1);
      Step();
      EXPECT_EQ(Below(0, 9), "");
      post.Node().RemoveWatcher(mine);
    }
    // The other collider still moves in Bullet.
    other.Node().SetPosition({-5, 0, 0});
    Step();
    EXPECT_EQ(Below(-5, 0), "other");
  }
}

}  // namespace
