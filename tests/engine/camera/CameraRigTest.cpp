// The follow and free-look cameras: where they stand, walls, inputs and switching.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(FollowCamera, StaysBehindTheTargetAndLooksAtIt) {
  Rig r;
  FollowCamera& f = r.rig.Follow();
  f.Snap();
  r.rt.StepFrames(2);
  const glm::vec3 p = r.CamPos();
  EXPECT_NEAR(p.x, 0.f, 1e-3f);
  EXPECT_LT(p.z, -3.f);
  EXPECT_GT(p.y, f.height);
  EXPECT_NEAR(glm::length(p - glm::vec3(0, f.height, 0)), f.distance, 1e-3f);
  const glm::vec3 toPivot = glm::normalize(glm::vec3(0, f.height, 0) - p);
  EXPECT_GT(glm::dot(r.cam.Node().Forward(), toPivot), 0.999f);

  // The target turns to face +X and walks: the camera swings round behind it and follows.
  r.target.Node().SetEulerAngles({0, 90, 0});
  for (int i = 0; i < 180; ++i) {
    r.target.Node().Translate({0, 0, 0.05f});
    r.rt.StepFrames(1);
  }
  const glm::vec3 t = r.target.Node().Position();
  EXPECT_GT(t.x, 8.f);
  const glm::vec3 q = r.CamPos();
  EXPECT_NEAR(q.z, t.z, 0.2f);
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
  EXPECT_LT(f.CurrentDistance(), f.distance);
  // Away from the wall the boom grows back, smoothly.
  r.target.Node().SetPosition({0, 0, 20});
  r.rt.StepFrames(1);
  const float first = f.CurrentDistance();
  EXPECT_LT(first, f.distance);
  r.rt.StepFrames(120);
  EXPECT_NEAR(f.CurrentDistance(), f.distance, 1e-3f);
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
