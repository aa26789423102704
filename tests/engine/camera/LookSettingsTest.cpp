// The player's look settings turn every free-look camera of the runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/camera/CameraRig.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine::camera;

namespace {

// The drag figures follow from 0.25 degrees per pixel: 10 px is 2.5 degrees, or 5 at sensitivity
// 2. Inverting flips pitch only, never yaw.
struct LookCase {
  const char* name;
  float sensitivity;
  bool invert;
  float yawPerDrag;     // degrees for a 10 px drag right
  float pitchPerDrag;   // degrees for a 10 px drag down
  float pitchPerStick;  // degrees for one second of the stick pushed fully up
};

TEST(LookSettings, SensitivityScalesAndInvertFlipsDragsAndTheStick) {
  const std::vector<LookCase> cases{
      {"default", 1.f, false, 2.5f, 2.5f, -15.f},          {"twice as quick", 2.f, false, 5.f, 5.f, -30.f},
      {"half as quick", 0.5f, false, 1.25f, 1.25f, -7.5f}, {"inverted", 1.f, true, 2.5f, -2.5f, 15.f},
      {"inverted and quick", 2.f, true, 5.f, -5.f, 30.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime rt;
    auto& target = rt.CreateObject("Player");
    auto& cam = rt.CreateObject("Camera");
    auto& rig = cam.AddComponent<CameraRig>();
    rig.SetTarget(&target);
    rig.SetMode(CameraRig::Mode::FreeLook);
    // The settings are reached through Get() and not through the rig, so each case sets both
    // before it sends any input.
    auto& look = LookSettings::Get();
    look.SetSensitivity(c.sensitivity);
    look.SetInvertY(c.invert);
    OrbitCamera& o = rig.FreeLook();
    // A slow stick keeps the result clear of the pitch limits: one second at sensitivity 2 moves
    // 30 degrees, from 20 to -10 or 50.
    o.stickDegreesPerSecond = 15.f;
    o.SetAngles(0.f, 20.f);
    o.AddDrag({10.f, 0.f});
    EXPECT_NEAR(o.Yaw(), c.yawPerDrag, 1e-4f);
    o.AddDrag({0.f, 10.f});
    EXPECT_NEAR(o.Pitch(), 20.f + c.pitchPerDrag, 1e-4f);
    // Undoes the drag's pitch, so the stick is measured from 20 again.
    o.SetAngles(0.f, 20.f);
    o.SetStick({0.f, 1.f});
    o.Step(1.f);
    EXPECT_NEAR(o.Pitch(), 20.f + c.pitchPerStick, 1e-3f);
  }
}

TEST(LookSettings, SensitivityStaysInItsRange) {
  engine::Runtime rt;
  auto& look = LookSettings::Get();
  look.SetSensitivity(100.f);
  EXPECT_FLOAT_EQ(look.Sensitivity(), LookSettings::kMaxSensitivity);
  look.SetSensitivity(0.f);
  EXPECT_FLOAT_EQ(look.Sensitivity(), LookSettings::kMinSensitivity);
  // NaN fails every ordered comparison, so a plain range check could let it through. The setting
  // must still read as the minimum it held before.
  look.SetSensitivity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(look.Sensitivity(), LookSettings::kMinSensitivity);
}

}  // namespace
