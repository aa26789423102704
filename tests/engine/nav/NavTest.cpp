// The navigation service on a real Recast/Detour surface, stepped by a real runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

// Measures only along the ground, so the height of the surface under an agent never counts towards
// how close it is to a goal.
float DistXZ(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The fixture lays out colliders but builds no surface, so each test decides when to build and can
// also look at what happens before that.
class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Layers::Reset();
    Time::SetTimeScale(1.f);
    // A 30 x 30 m field (top at y = 0) with a 4 x 3 x 10 m block in the middle.
    auto& g = rt.CreateObject("field");
    g.SetLayer(std::string_view("Ground"));
    // The box is placed by its centre: -0.5 plus half its 1 m height puts the top at y = 0.
    g.Node().SetPosition({0, -0.5f, 0});
    g.AddComponent<BoxCollider>().SetSize({30, 1, 30});
    auto& block = rt.CreateObject("block");
    block.SetLayer(std::string_view("Ground"));
    // Centred at 1.5 with sizes 4 x 3 x 10, the block covers x from -2 to 2, y from 0 to 3 and z
    // from -5 to 5. The path tests below repeat these limits as plain numbers, so change them
    // together.
    block.Node().SetPosition({0, 1.5f, 0});
    block.AddComponent<BoxCollider>().SetSize({4, 3, 10});
    // Things that must not become walkable: a trigger, a dynamic crate, another layer.
    auto& zone = rt.CreateObject("zone");
    zone.SetLayer(std::string_view("Ground"));
    zone.Node().SetPosition({10, 1, 10});
    zone.AddComponent<BoxCollider>().SetSize({4, 2, 4});
    zone.FindComponent<BoxCollider>()->SetTrigger(true);
    auto& crate = rt.CreateObject("crate");
    crate.SetLayer(std::string_view("Ground"));
    crate.Node().SetPosition({-10, 0.5f, -10});
    crate.AddComponent<BoxCollider>().SetSize({3, 1, 3});
    crate.AddComponent<RigidBody>().SetKinematic(false);
    auto& roof = rt.CreateObject("roof");
    roof.SetLayer(std::string_view("Decor"));
    // The top of this box is at y = 0.5. If its layer were built by mistake, a sample there would
    // miss the expected ground height of 0 by more than the 0.3 allowed.
    roof.Node().SetPosition({10, 0.25f, -10});
    roof.AddComponent<BoxCollider>().SetSize({4, 0.5f, 4});
  }
  // The time scale is set through a static call and does not go away with the fixture;
  // TimeScaleZeroHoldsAgents ends with it at 0, which would freeze whatever ran next.
  void TearDown() override { Time::SetTimeScale(1.f); }

  // May be called again within a test to rebuild over the current surface. Only the Ground layer
  // goes in, which is what leaves the roof out.
  bool BuildWorld(bool solidBoxes = true) {
    NavBuildSettings s;
    s.solidBoxes = solidBoxes;
    return NavMesh::Get().BuildFromColliders(Layers::Mask("Ground"), s);
  }
  // The node is placed before the agent is added, so the agent starts out at its intended spot
  // rather than at the origin. The object made in the runtime owns the agent; callers only borrow
  // the reference.
  NavAgent& Walker(const char* name, glm::vec3 at) {
    auto& o = rt.CreateObject(name);
    o.Node().SetPosition(at);
    return o.AddComponent<NavAgent>();
  }

  // GoogleTest makes a new fixture for each test, so objects and agents do not carry over from one
  // to the next.
  Runtime rt;
};

TEST_F(NavTest, BuildsFromStaticCollidersOfTheChosenLayersAndLogsTheTime) {
  // Has to exist before the build, or the message would be logged with nobody listening.
  LogCapture cap;
  ASSERT_TRUE(BuildWorld());
  EXPECT_TRUE(cap.Contains("Navigation mesh built in"));
  auto& nav = NavMesh::Get();
  EXPECT_GT(nav.LastBuild().polygons, 0);
  EXPECT_GT(nav.LastBuild().milliseconds, 0.0);
  struct Case {
    glm::vec3 probe;
    float maxDistance;
    bool found;
    const char* why;
  } cases[] = {
      {{-10, 0.2f, 8}, 1.f, true, "open field"},
      {{0, 3.1f, 0}, 1.f, true, "block roof (an island one could jump onto)"},
      {{0, 0.1f, 0}, 1.f, false, "inside the block"},
      {{-10, 0.2f, 10}, 0.5f, true, "under the dynamic crate's start: walkable"},
      {{10, 0.2f, 10}, 0.5f, true, "the trigger zone is walked through"},
      {{10, 0.6f, -10}, 0.5f, true, "another layer's box is ignored"},
      {{-10, 40.f, 8}, 5.f, false, "far above the surface"},
      {{-10, 0.f, 8}, -1.f, false, "negative distance"},
      {{std::nanf(""), 0.f, 8}, 2.f, false, "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = nav.SamplePosition(c.probe, c.maxDistance);
    ASSERT_EQ(p.has_value(), c.found);
    if (p) {
      EXPECT_LE(glm::distance(*p, c.probe), c.maxDistance);
      // The probe's own height picks the expected surface: 3.1 is above 3, so the block's roof at
      // 3 is expected, while 0.2 expects the ground at 0. The 40 m probe would pick the roof too,
      // but it finds nothing and never gets here.
      EXPECT_NEAR(p->y, c.probe.y > 3.f ? 3.f : 0.f, 0.3f);
    }
  }
  // Same point and distance as the first row of the table, so only the zero mask can explain the
  // refusal.
  EXPECT_FALSE(nav.SamplePosition({-10, 0.2f, 8}, 1.f, 0u).has_value());  // no area in the mask
  // Near the block the nearest point lies outside it, a radius away from its wall.
  auto beside = nav.SamplePosition({2.5f, 0, 0}, 2.f);
  ASSERT_TRUE(beside);
  // The wall is at x = 2 and an agent's radius is 0.5, which puts the walkable edge near 2.5; 2.3
  // leaves some room for the coarseness of the built surface.
  EXPECT_GE(beside->x, 2.3f);
}

TEST_F(NavTest, ClosedBoxesWouldBeHollowRoomsWithoutTheMarking) {
  // With solidBoxes off, the block's faces enclose 3 m of free height above its floor, enough to
  // count as a place to stand.
  ASSERT_TRUE(BuildWorld(false));
  EXPECT_TRUE(NavMesh::Get().SamplePosition({0, 0.1f, 0}, 0.5f));  // a room inside the block
  ASSERT_TRUE(BuildWorld(true));
  EXPECT_FALSE(NavMesh::Get().SamplePosition({0, 0.1f, 0}, 0.5f));
  EXPECT_TRUE(NavMesh::Get().SamplePosition({0, 3.1f, 0}, 0.5f));

  // Given triangles with solid volumes: neither the inside nor the roof.
  NavSource src;
  src.vertices = {{-15, 0, -15}, {15, 0, -15}, {-15, 0, 15}, {15, 0, 15}};
  // Both triangles are wound so that their normals point up; Recast judges walkable ground by the
  // slope of the normal, so the reverse order would leave no floor.
  src.indices = {0, 2, 1, 1, 2, 3};
  const std::size_t base = src.vertices.size();
  // The bits of i choose the corner: bit 0 the side in x, bit 1 the height, bit 2 the side in z.
  // For example i = 5 gives (2, 0, 5). The four floor vertices come first, so box corner 5 is
  // index 9 in the source.
  for (int i = 0; i < 8; ++i) src.vertices.push_back({i & 1 ? 2.f : -2.f, i & 2 ? 3.f : 0.f, i & 4 ? 5.f : -5.f});
  for (int f :
       {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5})
    src.indices.push_back(static_cast<int>(base) + f);
  // Same extents as the box triangles. The roof triangles (2, 6, 3 and 3, 6, 7) face up, so their
  // winding is not what keeps the roof from being walkable here.
  src.solids.push_back({{-2, 0, -5}, {2, 3, 5}, {}, false});
  ASSERT_TRUE(NavMesh::Get().Build(src));
  EXPECT_FALSE(NavMesh::Get().SamplePosition({0, 3.1f, 0}, 0.5f));
  EXPECT_FALSE(NavMesh::Get().SamplePosition({0, 0.1f, 0}, 0.5f));
  // Open floor must still be found, otherwise the two refusals above would also pass on an empty
  // surface.
  EXPECT_TRUE(NavMesh::Get().SamplePosition({-8, 0.1f, 0}, 0.5f));
}

TEST_F(NavTest, BadInputKeepsThePreviousSurface) {
  ASSERT_TRUE(BuildWorld());
  const int polys = NavMesh::Get().LastBuild().polygons;
  // Starts after the good build, so the count of 4 below stands for exactly the four refused
  // builds.
  LogCapture cap;
  NavSource empty;
  EXPECT_FALSE(NavMesh::Get().Build(empty));
  // Two vertices allow only the indices 0 and 1; the 2 points past the end.
  NavSource broken{{{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}, {}};
  EXPECT_FALSE(NavMesh::Get().Build(broken));
  // The indices are in range and the triangle faces up, so what is left to refuse is its extent of
  // 200,000 m each way.
  NavSource huge{{{-1e5f, 0, -1e5f}, {1e5f, 0, -1e5f}, {0, 0, 1e5f}}, {0, 2, 1}, {}};
  EXPECT_FALSE(NavMesh::Get().Build(huge));
  EXPECT_FALSE(NavMesh::Get().BuildFromColliders(Layers::Mask("Nothing")));
  EXPECT_EQ(cap.Count("Navigation mesh not built"), 4);
  EXPECT_TRUE(cap.Contains("outside the vertex list"));
  EXPECT_TRUE(NavMesh::Get().IsBuilt());
  EXPECT_EQ(NavMesh::Get().LastBuild().polygons, polys);
}

TEST_F(NavTest, SurfaceComponentBuildsFromItsOwnChildrenWhenAsked) {
  auto& mission = rt.CreateObject("mission");
  auto& deck = mission.CreateChild("deck");
  // The deck spans x from 35 to 45 and the field ends at 15, so a probe on one can't pick up the
  // other by accident. Its top is at 2 + 0.25 = 2.25, just under the probe at 2.3.
  deck.Node().SetPosition({40, 2, 0});
  deck.AddComponent<BoxCollider>().SetSize({10, 0.5f, 10});
  auto& surface = mission.AddComponent<NavSurface>();
  surface.childrenOnly = true;
  ASSERT_TRUE(surface.Build());
  EXPECT_TRUE(NavMesh::Get().SamplePosition({40, 2.3f, 0}, 0.5f));  // the mission's deck
  EXPECT_FALSE(NavMesh::Get().SamplePosition({-8, 0, 8}, 0.5f));    // not the rest of the world
  surface.childrenOnly = false;
  ASSERT_TRUE(surface.Build());
  EXPECT_TRUE(NavMesh::Get().SamplePosition({-8, 0, 8}, 0.5f));
  EXPECT_TRUE(NavMesh::Get().SamplePosition({40, 2.3f, 0}, 0.5f));
}

TEST_F(NavTest, PathGoesAroundTheBlock) {
  ASSERT_TRUE(BuildWorld());
  std::vector<glm::vec3> corners;
  NavMesh::PathStats st;
  ASSERT_EQ(NavMesh::Get().CalculatePath({-8, 0, 0}, {8, 0, 0}, corners, &st), NavPathStatus::Complete);
  ASSERT_GE(corners.size(), 3u);  // a straight line would cross the block
  EXPECT_NEAR(DistXZ(corners.front(), {-8, 0, 0}), 0.f, 0.1f);
  EXPECT_NEAR(DistXZ(corners.back(), {8, 0, 0}), 0.f, 0.1f);
  // One coordinate outside the footprint is enough: a corner at (0, 6) is clear of the block
  // through z alone.
  for (auto& c : corners) EXPECT_TRUE(std::fabs(c.x) > 2.f || std::fabs(c.z) > 5.f) << c.x << "," << c.z;
  EXPECT_GT(st.polygons, 1);
  // The vector still holds the corners of the successful path, so finding it empty shows that a
  // failed call clears it.
  EXPECT_EQ(NavMesh::Get().CalculatePath({-8, 30, 0}, {8, 0, 0}, corners), NavPathStatus::Invalid);
  EXPECT_TRUE(corners.empty());
}

TEST_F(NavTest, AgentWalksAroundTheBlockAndStopsWithinItsStoppingDistance) {
  ASSERT_TRUE(BuildWorld());
  auto& a = Walker("bot", {-8, 0, 0});
  ASSERT_TRUE(a.IsOnNavMesh());
  a.SetStoppingDistance(1.5f);
  a.SetSpeed(4.f);
  ASSERT_TRUE(a.SetDestination({8, 0, 0}));
  bool enteredBlock = false;
  bool arrived = rt.StepUntil(
      [&] {
        const glm::vec3 p = a.Node().Position();
        // Gathered on every check, since a shortcut through the block would no longer show once
        // the agent has arrived.
        enteredBlock |= std::fabs(p.x) < 2.f && std::fabs(p.z) < 5.f;
        // The distance is looked at only when no path is pending, and the speed must have dropped
        // as well, so an agent still rolling through the stopping range does not count as arrived.
        return !a.PathPending() && a.RemainingDistance() <= a.StoppingDistance() && glm::length(a.Velocity()) < 0.05f;
      },
      60 * 30);
  ASSERT_TRUE(arrived);
  EXPECT_FALSE(enteredBlock);
  const float d = DistXZ(a.Node().Position(), {8, 0, 0});
  EXPECT_LE(d, 1.5f + 0.3f);
  EXPECT_GT(d, 0.5f);  // stopped short, as asked
  EXPECT_TRUE(a.HasPath());
  // Facing the way it walked (about +X at the end).
  EXPECT_GT(a.Node().Forward().x, 0.5f);
  rt.StepFrames(60);
  EXPECT_NEAR(DistXZ(a.Node().Position(), {8, 0, 0}), d, 0.05f);  // and stays stopped
}

TEST_F(NavTest, WarpStopAndResume) {
  ASSERT_TRUE(BuildWorld());
  auto& a = Walker("walker", {-8, 0, 8});
  ASSERT_TRUE(a.Warp({-8, 0.5f, -8}));
  EXPECT_NEAR(DistXZ(a.Node().Position(), {-8, 0, -8}), 0.f, 0.01f);
  EXPECT_FALSE(a.Warp({100, 0, 100}));  // nowhere near the surface: nothing changes
  EXPECT_TRUE(a.IsOnNavMesh());
  EXPECT_NEAR(DistXZ(a.Node().Position(), {-8, 0, -8}), 0.f, 0.01f);

  ASSERT_TRUE(a.SetDestination({-8, 0, 8}));
  rt.StepFrames(60);
  a.SetStopped(true);
  EXPECT_TRUE(a.IsStopped());
  // These frames let the agent brake to rest. The position is taken only after them, so the next
  // 60 frames measure drift and not the braking distance.
  rt.StepFrames(60);
  const glm::vec3 held = a.Node().Position();
  rt.StepFrames(60);
  EXPECT_NEAR(glm::distance(a.Node().Position(), held), 0.f, 0.01f);
  EXPECT_LT(glm::length(a.Velocity()), 0.01f);
  EXPECT_LT(held.z, 7.f);  // stopped on the way
  a.SetStopped(false);
  // No new destination is given: a stop only pauses the walk, and the old goal must still be there
  // on resuming.
  ASSERT_TRUE(rt.StepUntil([&] { return DistXZ(a.Node().Position(), {-8, 0, 8}) < 0.3f; }, 60 * 20));
  // Reset path: stands still and reports no destination.
  ASSERT_TRUE(a.SetDestination({8, 0, 8}));
  // Gets the agent moving first, so that ResetPath has a walk under way to cancel.
  rt.StepFrames(10);
  a.ResetPath();
  EXPECT_FALSE(a.HasPath());
  EXPECT_EQ(a.RemainingDistance(), 0.f);
  rt.StepFrames(60);
  const glm::vec3 p = a.Node().Position();
  rt.StepFrames(30);
  EXPECT_NEAR(glm::distance(a.Node().Position(), p), 0.f, 0.01f);
}

TEST_F(NavTest, UpdatePositionOffLetsTheNodeStayAndOnBringsItBack) {
  ASSERT_TRUE(BuildWorld());
  auto& a = Walker("coward", {-8, 0, -8});
  a.SetUpdatePosition(false);
  ASSERT_TRUE(a.SetDestination({-8, 0, 8}));
  rt.StepFrames(90);
  EXPECT_NEAR(DistXZ(a.Node().Position(), {-8, 0, -8}), 0.f, 1e-4f);
  // The agent began at z = -8, so it has gone on more than 2 m by itself while the node stayed
  // behind.
  EXPECT_GT(a.NextPosition().z, -6.f);
  a.SetUpdatePosition(true);
  // No frame is stepped in between: turning the update back on has to move the node at once.
  EXPECT_NEAR(glm::distance(a.Node().Position(), a.NextPosition()), 0.f, 1e-4f);
}

TEST_F(NavTest, CallsOffTheSurfaceAreHarmless) {
  // Relies on no surface being left in place by an earlier test in the same process.
  auto& early = Walker("early", {-8, 0, 0});  // no surface yet
  EXPECT_FALSE(early.IsOnNavMesh());
  EXPECT_FALSE(early.SetDestination({8, 0, 0}));
  EXPECT_FALSE(early.Warp({0, 0, 0}));
  // Infinity rather than 0, so that the usual arrival check, remaining distance within stopping
  // distance, can't succeed for an agent that is off the surface.
  EXPECT_EQ(early.RemainingDistance(), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(early.PathPending());
  EXPECT_EQ(early.Velocity(), glm::vec3(0.f));
  early.SetStopped(true);
  early.SetStopped(false);
  early.ResetPath();
  rt.StepFrames(5);
  EXPECT_FALSE(NavMesh::Get().SamplePosition({0, 0, 0}, 5.f));
  EXPECT_EQ(early.Node().Position(), glm::vec3(-8, 0, 0));

  ASSERT_TRUE(BuildWorld());  // the agent stands on the new surface where it is
  EXPECT_TRUE(early.IsOnNavMesh());
  auto& lost = Walker("lost", {200, 0, 200});
  EXPECT_FALSE(lost.IsOnNavMesh());
  EXPECT_FALSE(lost.SetDestination({8, 0, 0}));
  rt.StepFrames(5);
  EXPECT_EQ(lost.Node().Position(), glm::vec3(200, 0, 200));
  // Once warped onto the surface it walks.
  auto near = NavMesh::Get().SamplePosition({-12, 0, 12}, 3.f);
  ASSERT_TRUE(near);
  ASSERT_TRUE(lost.Warp(*near));
  EXPECT_TRUE(lost.SetDestination({-12, 0, -12}));
}

TEST_F(NavTest, RebuildKeepsAgentsWalkingToTheirDestination) {
  ASSERT_TRUE(BuildWorld());
  auto& a = Walker("racer", {-12, 0, -12});
  ASSERT_TRUE(a.SetDestination({12, 0, 12}));
  rt.StepFrames(30);
  ASSERT_TRUE(BuildWorld());
  EXPECT_TRUE(a.IsOnNavMesh());
  // The destination is not set again after the rebuild, so arriving shows that the agent carried
  // it over to the new surface.
  ASSERT_TRUE(rt.StepUntil([&] { return DistXZ(a.Node().Position(), {12, 0, 12}) < 0.5f; }, 60 * 30));
}

TEST_F(NavTest, AgentsPassingEachOtherKeepApart) {
  ASSERT_TRUE(BuildWorld());
  // Both walk the line z = 10 in opposite directions, well clear of the block's end at z = 5, so
  // they meet head on and one must give way.
  auto& a = Walker("a", {-12, 0, 10});
  auto& b = Walker("b", {12, 0, 10});
  ASSERT_TRUE(a.SetDestination({12, 0, 10}));
  ASSERT_TRUE(b.SetDestination({-12, 0, 10}));
  float closest = 1e9f;
  rt.StepUntil(
      [&] {
        closest = std::min(closest, DistXZ(a.Node().Position(), b.Node().Position()));
        return DistXZ(a.Node().Position(), {12, 0, 10}) < 0.5f && DistXZ(b.Node().Position(), {-12, 0, 10}) < 0.5f;
      },
      60 * 30);
  EXPECT_GT(closest, 0.8f);  // two radii of 0.5, less a little overlap the crowd allows
  EXPECT_LT(DistXZ(a.Node().Position(), {12, 0, 10}), 0.5f);
}

// Six walkers on a ring, each bound for the point across: they all meet in the middle at
// once, and the crowd's avoidance, looking only as far as its neighbour range, still keeps
// every pair from walking into one another; all of them get through.
TEST_F(NavTest, AgentsCrossingInTheMiddleAtOnceKeepApart) {
  ASSERT_TRUE(BuildWorld());
  const glm::vec3 centre{0, 0, 10};
  constexpr int kCount = 6;
  // With the centre at z = 10 the ring stays between the block's end at 5 and the field's edge at
  // 15, with more than a radius to spare on both sides.
  constexpr float kRing = 4.5f;
  std::vector<NavAgent*> agents;
  std::vector<glm::vec3> goals;
  for (int i = 0; i < kCount; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kCount;
    const glm::vec3 at = centre + glm::vec3(std::cos(a), 0, std::sin(a)) * kRing;
    // The temporary string lives until the end of the whole statement, so the pointer is valid
    // throughout the Walker call.
    agents.push_back(&Walker(("w" + std::to_string(i)).c_str(), at));
    // Mirrors the start through the centre: walker 0 starts at (4.5, 0, 10) and is bound for
    // (-4.5, 0, 10).
    goals.push_back(centre - (at - centre));
  }
  // Goals are handed out only once all walkers exist and before any frame runs, so nobody gets a
  // head start and they reach the middle together.
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(agents[i]->SetDestination(goals[i]));
  float closest = 1e9f;
  rt.StepUntil(
      [&] {
        bool arrived = true;
        // Does not break off at the first walker still under way, so all 15 pairs are measured on
        // each check.
        for (int i = 0; i < kCount; ++i) {
          for (int j = i + 1; j < kCount; ++j)
            closest = std::min(closest, DistXZ(agents[i]->Node().Position(), agents[j]->Node().Position()));
          arrived = arrived && DistXZ(agents[i]->Node().Position(), goals[i]) < 0.5f;
        }
        return arrived;
      },
      60 * 30);
  EXPECT_GT(closest, 0.7f);  // two radii of 0.5, less the overlap a crowded middle allows
  // The result of StepUntil is not kept, so this is where a walker that ran out of time shows up.
  for (int i = 0; i < kCount; ++i) EXPECT_LT(DistXZ(agents[i]->Node().Position(), goals[i]), 0.5f) << i;
}

TEST_F(NavTest, TimeScaleZeroHoldsAgents) {
  ASSERT_TRUE(BuildWorld());
  auto& a = Walker("a", {-12, 0, 10});
  ASSERT_TRUE(a.SetDestination({12, 0, 10}));
  // The agent must already be walking, or standing still at scale 0 would prove nothing.
  rt.StepFrames(10);
  Time::SetTimeScale(0.f);
  const glm::vec3 p = a.Node().Position();
  rt.StepFrames(60);
  EXPECT_EQ(a.Node().Position(), p);
}

}  // namespace
