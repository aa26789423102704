// The follow and free-look cameras: where they stand, walls, inputs and switching.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/camera/CameraRig.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine;
using namespace engine::camera;

namespace {

// A wall: the plane z = wallZ, solid for any ray crossing it.
RayCastFn WallAt(float wallZ, int* calls = nullptr) {
  return [wallZ, calls](const glm::vec3& o, const glm::vec3& d, float maxDist, float& hit) {
    if (calls) ++*calls;
    if (std::abs(d.z) < 1e-6f) return false;
    const float t = (wallZ - o.z) / d.z;
    if (t < 0.f || t > maxDist) return false;
    hit = t;
    return true;
  };
}

struct Rig {
  Runtime rt;
  SceneObject& target = rt.CreateObject("Player");
  SceneObject& cam = rt.CreateObject("Camera");
  CameraRig& rig = cam.AddComponent<CameraRig>();
  Rig() { rig.SetTarget(&target); }
  glm::vec3 CamPos() const { return cam.Node().Position(); }
};

TEST(FollowCamera, StandsAboveBehindAndBesideTheTargetLookingItsWay) {
  Rig r;
  FollowCamera& f = r.rig.Follow();
  f.Snap();
  r.rt.StepFrames(2);
  // Facing +Z: behind is -Z, the right +X.
  const glm::vec3 pivot(0, f.height, 0);
  const glm::vec3 look = LookDirection(0.f, f.pitch);
  const glm::vec3 p = r.CamPos();
  EXPECT_LT(glm::length(p - (pivot - look * f.distance + glm::vec3(f.side, 0, 0))), 1e-3f);
  EXPECT_GT(p.y, 2.5f) << "high enough to see the animal's back";
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), look), 0.9999f);
  EXPECT_NEAR(f.CurrentDistance(), f.FullDistance(), 1e-4f);
  // The animal's head is in view, a little left of the middle.
  const glm::vec3 toHead = glm::normalize(glm::vec3(0, f.headHeight, 0) - p);
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), toHead), std::cos(glm::radians(15.f)));
  EXPECT_LT(glm::dot(r.cam.Node().Right(), toHead), 0.f);

  // The target turns to face +X and walks: the camera swings round behind it and follows.
  r.target.Node().SetEulerAngles({0, 90, 0});
  for (int i = 0; i < 180; ++i) {
    r.target.Node().Translate({0, 0, 0.05f});
    r.rt.StepFrames(1);
  }
  const glm::vec3 t = r.target.Node().Position();
  EXPECT_GT(t.x, 8.f);
  const glm::vec3 q = r.CamPos();
  EXPECT_NEAR(q.z, t.z - f.side, 0.2f);  // its right is now -Z
  EXPECT_LT(q.x, t.x - 3.f);
}

TEST(FollowCamera, NeverPassesThroughAWall) {
  Rig r;
  int calls = 0;
  r.rig.SetRayCast(WallAt(-2.f, &calls));
  FollowCamera& f = r.rig.Follow();
  f.Snap();
  // Backing towards the wall, turning now and then: the camera stays on the near side.
  for (int i = 0; i < 200; ++i) {
    if (i % 50 == 25) r.target.Node().SetEulerAngles({0, static_cast<float>(i % 100 == 25 ? 20 : -20), 0});
    if (r.target.Node().Position().z > -1.4f) r.target.Node().Translate({0, 0, -0.02f}, true);
    r.rt.StepFrames(1);
    ASSERT_GT(r.CamPos().z, -2.f + 0.15f) << "frame " << i;  // the margin is kept along the slanted boom
  }
  EXPECT_GT(calls, 100);
  EXPECT_LT(f.CurrentDistance(), f.FullDistance());
  // Away from the wall the boom grows back, smoothly.
  r.target.Node().SetPosition({0, 0, 20});
  r.rt.StepFrames(1);
  const float first = f.CurrentDistance();
  EXPECT_LT(first, f.FullDistance());
  r.rt.StepFrames(120);
  EXPECT_NEAR(f.CurrentDistance(), f.FullDistance(), 1e-3f);
}

// Degrees between the camera's view and the target's facing, seen from above.
float YawBehind(const SceneObject& cam, const SceneObject& target) {
  const glm::vec3 a = cam.Node().Forward(), b = target.Node().Forward();
  return std::abs(glm::degrees(std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z)));
}

TEST(FollowCamera, IsBehindTheTargetWellWithinHalfASecondOfATurn) {
  // The target turns a quarter round at once, or at the animal's turning speeds (a trot's
  // 240 degrees per second; the run's 150 makes the turn itself last longer than that).
  for (const float degreesPerSecond : {0.f, 240.f, 180.f}) {
    SCOPED_TRACE(degreesPerSecond);
    Rig r;
    r.rig.Follow().Snap();
    r.rt.StepFrames(10);
    ASSERT_LT(YawBehind(r.cam, r.target), 0.5f);
    float yaw = 0.f;
    for (int frame = 1; frame <= 30; ++frame) {  // half a second
      yaw = degreesPerSecond > 0.f ? std::min(90.f, yaw + degreesPerSecond / 60.f) : 90.f;
      r.target.Node().SetEulerAngles({0, yaw, 0});
      r.rt.StepFrames(1);
    }
    EXPECT_LT(YawBehind(r.cam, r.target), 10.f);
  }
}

TEST(FollowCamera, LooksDownOnASwimmingTargetFromAboveTheWater) {
  Rig r;
  FollowCamera& f = r.rig.Follow();
  // The target floats with its feet 0.45 m under a surface at y = 2.
  const float surface = 2.f;
  r.target.Node().SetPosition({0, surface - 0.45f, 0});
  bool swimming = false;
  f.isSwimming = [&](SceneObject& who, float& y) {
    EXPECT_EQ(&who, &r.target);
    y = surface;
    return swimming;
  };
  f.Snap();
  r.rt.StepFrames(2);
  const float walkingPitch = f.Pitch();
  EXPECT_NEAR(walkingPitch, f.pitch, 1e-3f);
  swimming = true;
  r.rt.StepFrames(120);  // two seconds
  const glm::vec3 p = r.CamPos();
  const glm::vec3 head = r.target.Node().Position() + glm::vec3(0, f.headHeight, 0);
  EXPECT_GE(p.y, surface + 2.5f);
  EXPECT_GT(f.Pitch(), walkingPitch + 10.f);
  // The head is in the middle of the view, seen steeply from above.
  const glm::vec3 toHead = glm::normalize(head - p);
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), toHead), std::cos(glm::radians(12.f)));
  EXPECT_GT(glm::degrees(std::asin(-toHead.y)), 30.f);
  // Out of the water it goes back down, smoothly.
  swimming = false;
  r.rt.StepFrames(1);
  EXPECT_GT(f.Pitch(), walkingPitch + 10.f);
  r.rt.StepFrames(180);
  EXPECT_NEAR(f.Pitch(), walkingPitch, 0.1f);
}

TEST(FollowCamera, ASphereCastGoesBeforeTheRayCastAndRunsFromTheHead) {
  Rig r;
  FollowCamera& f = r.rig.Follow();
  int rays = 0;
  r.rig.SetRayCast(WallAt(-1.f, &rays));
  std::vector<glm::vec3> origins;
  // A wall at z = -2 for a ball: it stops with its centre the radius in front of it.
  r.rig.SetSphereCast([&](const glm::vec3& o, float radius, const glm::vec3& d, float maxDist, float& hit) {
    origins.push_back(o);
    EXPECT_NEAR(radius, f.castRadius, 1e-6f);
    EXPECT_NEAR(glm::length(d), 1.f, 1e-4f);
    if (d.z >= 0.f) return false;
    const float t = (-2.f + radius - o.z) / d.z;
    if (t < 0.f || t > maxDist) return false;
    hit = t;
    return true;
  });
  f.Snap();
  r.rt.StepFrames(3);
  EXPECT_EQ(rays, 0);
  ASSERT_FALSE(origins.empty());
  EXPECT_LT(glm::length(origins.back() - glm::vec3(0, f.headHeight, 0)), 1e-4f);
  EXPECT_NEAR(r.CamPos().z, -2.f + f.castRadius, 1e-3f);
  EXPECT_LT(f.CurrentDistance(), f.FullDistance());
  // The way from the head to the camera is clear, the camera still looks the boom's way.
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), LookDirection(0.f, f.pitch)), 0.9999f);
}

TEST(OrbitCamera, DragStickAndZoomWithinLimits) {
  Rig r;
  r.rig.SetMode(CameraRig::Mode::FreeLook);
  OrbitCamera& o = r.rig.FreeLook();
  o.SetAngles(0, 10);
  o.AddDrag({400, 0});  // 0.25 degrees per pixel
  EXPECT_NEAR(o.Yaw(), 100.f, 1e-3f);
  o.AddDrag({0, 10000});
  EXPECT_FLOAT_EQ(o.Pitch(), o.maxPitch);
  o.AddDrag({0, -100000});
  EXPECT_FLOAT_EQ(o.Pitch(), o.minPitch);
  o.AddDrag({std::nanf(""), 0});
  EXPECT_NEAR(o.Yaw(), 100.f, 1e-3f);
  o.AddZoom(100);
  EXPECT_FLOAT_EQ(o.distance, o.minDistance);
  o.AddZoom(-100);
  EXPECT_FLOAT_EQ(o.distance, o.maxDistance);

  o.SetAngles(0, 20);
  o.distance = 5;
  o.SetStick({1, 0});
  r.rt.StepFrames(30);  // half a second at 150 degrees per second
  EXPECT_NEAR(o.Yaw(), 75.f, 1.f);
  o.SetStick({0, 0});
  r.rt.StepFrames(1);
  // The camera stands on the orbit, looking at the pivot.
  const glm::vec3 pivot(0, o.height, 0);
  EXPECT_NEAR(glm::length(r.CamPos() - pivot), 5.f, 1e-3f);
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), glm::normalize(pivot - r.CamPos())), 0.999f);
  // Yaw 75 looks towards +X, so the camera is on the -X side.
  EXPECT_LT(r.CamPos().x, -4.f);
}

TEST(CameraRig, SwitchingKeepsOneRigOnAndDoesNotJump) {
  Rig r;
  r.rig.Follow().Snap();
  r.rt.StepFrames(5);
  EXPECT_TRUE(r.rig.Follow().Enabled());
  EXPECT_FALSE(r.rig.FreeLook().Enabled());
  const glm::vec3 before = r.CamPos();
  r.rig.Toggle();
  EXPECT_EQ(r.rig.CurrentMode(), CameraRig::Mode::FreeLook);
  EXPECT_FALSE(r.rig.Follow().Enabled());
  EXPECT_TRUE(r.rig.FreeLook().Enabled());
  r.rt.StepFrames(1);
  EXPECT_LT(glm::length(r.CamPos() - before), 0.05f);
  r.rig.FreeLook().AddDrag({200, 0});
  r.rt.StepFrames(1);
  const glm::vec3 orbited = r.CamPos();
  EXPECT_GT(glm::length(orbited - before), 1.f);
  r.rig.Toggle();
  r.rt.StepFrames(1);
  EXPECT_LT(glm::length(r.CamPos() - orbited), 0.5f);  // starts from where the orbit left it
  r.rt.StepFrames(240);
  EXPECT_LT(glm::length(r.CamPos() - before), 0.05f);  // and swings back behind the target
  // A destroyed target leaves the camera where it is.
  DestroyImmediate(r.target);
  const glm::vec3 last = r.CamPos();
  r.rt.StepFrames(3);
  EXPECT_EQ(r.CamPos(), last);
}

}  // namespace
