// The look of the light through the real OpenGL backend: the sky's gradient, the hemispheric
// ambient light on faces the sun does not reach, the contact shadow under an animal, and the
// shader variants (each quality level draws the same lit scene).
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/Image.h"
#include "engine/render/MeshBuilder.h"

using namespace engine;
using namespace engine::render;

namespace {

std::string Describe(Rgba8 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}
int Sum(Rgba8 c) { return c.r + c.g + c.b; }

class LightingTest : public render_test::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    renderer->settings.fog.enabled = false;
    SceneObject& sun = rt->CreateObject("Sun");
    light = &sun.AddComponent<DirectionalLight>();
    SceneObject& ground = rt->CreateObject("Ground");
    groundObj = &ground;
    ground.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(400, 400)),
                                      Material::Make({0.6f, 0.6f, 0.6f, 1.f}));
    SceneObject& camObj = rt->CreateObject("Camera");
    cam = &camObj;
    camObj.AddComponent<Camera>();
  }
  void Look(glm::vec3 from, glm::vec3 at) {
    cam->Node().SetPosition(from);
    cam->Node().LookAt(at);
  }
  void SunAlong(glm::vec3 dir) { light->Node().LookAt(light->Node().Position() + glm::normalize(dir)); }

  DirectionalLight* light = nullptr;
  SceneObject* cam = nullptr;
  SceneObject* groundObj = nullptr;
};

TEST_F(LightingTest, TheSkyIsDeeperBlueOverheadThanAtTheHorizon) {
  Look({0, 1.7f, 0}, {0, 1.7f, 10});  // the horizon across the middle of the picture
  const Image img = renderer->CaptureScreen();
  const Rgba8 top = img.At(160, 2), horizon = img.At(160, 112);
  EXPECT_GT(top.b, top.r + 40) << Describe(top);
  EXPECT_LT(top.r + 30, horizon.r) << "top " << Describe(top) << " horizon " << Describe(horizon);
  // Below the horizon is the ground, darker than any sky.
  const Rgba8 below = img.At(160, 230);
  EXPECT_LT(Sum(below) + 150, Sum(horizon)) << Describe(below);
}

TEST_F(LightingTest, HemisphericAmbientLightsTheSideTheSunDoesNotReach) {
  // A wall facing the camera with the sun straight behind it: the face is in its own shade.
  SceneObject& wall = rt->CreateObject("Wall");
  wall.Node().SetPosition({0, 1, 0});
  wall.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({4, 2, 0.5f})),
                                  Material::Make({0.8f, 0.8f, 0.8f, 1.f}));
  SunAlong({0, -0.3f, -1});  // shines towards the camera
  Look({0, 1, -4}, {0, 1, 0});
  const struct {
    const char* what;
    glm::vec3 sky, ground;
  } cases[] = {
      {"no hemisphere", glm::vec3(0.f), glm::vec3(0.f)},
      {"default hemisphere", RenderSettings{}.ambientSky, RenderSettings{}.ambientGround},
  };
  Rgba8 face[2];
  for (int i = 0; i < 2; ++i) {
    renderer->settings.ambientSky = cases[i].sky;
    renderer->settings.ambientGround = cases[i].ground;
    face[i] = renderer->CaptureScreen().At(160, 120);
  }
  EXPECT_GT(Sum(face[1]), Sum(face[0]) + 30)
      << cases[0].what << " " << Describe(face[0]) << ", " << cases[1].what << " " << Describe(face[1]);
  // The sky's share is bluer than the ground's: an upward face gets more blue than a sideways one.
  renderer->settings.ambientColor = {0.2f, 0.2f, 0.2f};
  renderer->settings.ambientSky = {0.f, 0.f, 0.5f};
  renderer->settings.ambientGround = {0.5f, 0.f, 0.f};
  const Rgba8 tinted = renderer->CaptureScreen().At(160, 120);
  EXPECT_NEAR(tinted.r, tinted.b, 12) << "a vertical face gets half of each " << Describe(tinted);
}

TEST_F(LightingTest, TheContactShadowDarkensTheGroundUnderAnAnimal) {
  renderer->Quality().SetLevel(0);  // no shadow map: only the contact shadow
  SunAlong({0, -1, 0.01f});
  SceneObject& animal = rt->CreateObject("Animal");
  AnimalModel::AddTo(animal);
  Look({0, 4, -0.01f}, {0, 0, 0});  // straight down
  rt->StepFrames(1);
  // Beside the body, inside the disc.
  const Image with = renderer->CaptureScreen();
  auto* disc = animal.FindComponentInChildren<MeshRenderer>();
  ASSERT_NE(disc, nullptr);
  MeshRenderer* shadow = nullptr;
  for (auto* r : animal.FindComponentsInChildren<MeshRenderer>())
    if (r->Owner().Name() == "ContactShadow") shadow = r;
  ASSERT_NE(shadow, nullptr) << "AddTo gives the animal a contact shadow";
  shadow->Owner().SetActive(false);
  const Image without = renderer->CaptureScreen();
  // Look for ground pixels that the body leaves visible both times, near the animal.
  int darker = 0, same = 0;
  for (int y = 60; y < 180; y += 4)
    for (int x = 100; x < 220; x += 4) {
      const Rgba8 a = with.At(x, y), b = without.At(x, y);
      if (std::abs(b.r - b.g) > 10 || std::abs(b.g - b.b) > 10) continue;  // the animal, not the grey ground
      (Sum(a) + 30 < Sum(b) ? darker : same) += 1;
    }
  EXPECT_GT(darker, 10) << "darker " << darker << ", unchanged " << same;
  // Far from the animal the ground is untouched.
  EXPECT_EQ(Sum(with.At(5, 5)), Sum(without.At(5, 5)));
}

TEST_F(LightingTest, AContactShadowIsAddedOnceAndFadesToItsRim) {
  SceneObject& car = rt->CreateObject("Car");
  AddContactShadow(car, {1.f, 2.f});
  MeshRenderer& r = AddContactShadow(car, {1.f, 2.5f}, 0.4f);
  EXPECT_EQ(car.Node().Children().size(), 1u);
  EXPECT_FALSE(r.castShadows);
  EXPECT_TRUE(r.material->transparent);
  const Mesh& m = *r.mesh;
  float maxZ = 0, rimAlpha = 1;
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    maxZ = std::max(maxZ, m.positions[i].z);
    if (glm::length(glm::vec2(m.positions[i].x / 1.f, m.positions[i].z / 2.5f)) > 0.99f)
      rimAlpha = std::min(rimAlpha, 1.f - m.colors[i].a);
  }
  EXPECT_NEAR(maxZ, 2.5f, 0.01f);
  EXPECT_FLOAT_EQ(rimAlpha, 1.f);
  EXPECT_FLOAT_EQ(m.colors[0].a, 0.4f);
}

TEST_F(LightingTest, EveryQualityLevelDrawsTheShadedSidesAlike) {
  // One shader variant per quality level's features: a lit box looks the same with and
  // without the shadow map where no shadow falls.
  SceneObject& box = rt->CreateObject("Box");
  box.Node().SetPosition({0, 1, 0});
  box.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                 Material::Make({0.8f, 0.3f, 0.2f, 1.f}, Shading::Toon));
  SunAlong({0.3f, -0.8f, 1.f});
  Look({0, 1.5f, -6}, {0, 1, 0});
  std::vector<Rgba8> centre;
  for (int level = 0; level < renderer->Quality().LevelCount(); ++level) {
    renderer->Quality().SetLevel(level);
    centre.push_back(renderer->CaptureScreen().At(160, 120));
  }
  for (std::size_t i = 1; i < centre.size(); ++i)
    EXPECT_LT(std::abs(Sum(centre[i]) - Sum(centre[0])), 12) << "level " << i << " " << Describe(centre[i]);
}

TEST_F(LightingTest, FogTintsFarGroundAndLeavesNearGround) {
  SunAlong({0.2f, -1.f, 0.3f});
  Look({0, 1.7f, 0}, {0, 0.7f, 10});
  renderer->settings.fog.color = {1.f, 0.f, 1.f};  // magenta: nothing else in the picture is
  renderer->settings.fog.start = 8.f;
  renderer->settings.fog.end = 40.f;
  const Image clear = renderer->CaptureScreen();
  renderer->settings.fog.enabled = true;
  const Image fogged = renderer->CaptureScreen();
  // The camera looks 5.7 degrees down: near the bottom of the picture the ground is 3 m away,
  // before the fog starts; 17 pixels below the horizon it is about 90 m away, beyond its end;
  // just above the middle about 19 m away, a third of the way in.
  const Rgba8 nearClear = clear.At(160, 235), nearFog = fogged.At(160, 235);
  EXPECT_LT(std::abs(Sum(nearClear) - Sum(nearFog)), 6) << Describe(nearClear) << " " << Describe(nearFog);
  const Rgba8 farClear = clear.At(160, 103), farFog = fogged.At(160, 103);
  EXPECT_TRUE(farFog.r > 245 && farFog.g < 10 && farFog.b > 245) << Describe(farClear) << " " << Describe(farFog);
  const Rgba8 midClear = clear.At(160, 118), midFog = fogged.At(160, 118);
  EXPECT_LT(midFog.g + 40, midClear.g) << Describe(midClear) << " " << Describe(midFog);
  EXPECT_GT(midFog.g, farFog.g + 40) << Describe(midFog) << " " << Describe(farFog);
  // A material without fog keeps its colour far away.
  groundObj->FindComponent<MeshRenderer>()->material->fog = false;
  const Rgba8 farNoFog = renderer->CaptureScreen().At(160, 103);
  EXPECT_LT(std::abs(Sum(farNoFog) - Sum(farClear)), 6) << Describe(farNoFog) << " " << Describe(farClear);
}

TEST_F(LightingTest, TheBackOfADoubleSidedFaceIsLitLikeAFaceTurnedThatWay) {
  // Seen from below with the sun below: a double-sided sheet facing up shows its back, which
  // must look like a single-sided sheet facing down.
  groundObj->SetActive(false);
  SunAlong({0.3f, 1.f, 0.2f});
  Look({0, -3, 0.01f}, {0, 0, 0});
  renderer->settings.ambientSky = {0.f, 0.f, 0.4f};
  renderer->settings.ambientGround = {0.4f, 0.f, 0.f};
  SceneObject& sheet = rt->CreateObject("Sheet");
  auto mat = Material::Make({0.7f, 0.7f, 0.7f, 1.f});
  sheet.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(4, 4)), mat);
  const struct {
    const char* what;
    Shading shading;
  } cases[] = {{"lambert", Shading::Lambert}, {"toon", Shading::Toon}};
  for (const auto& c : cases) {
    mat->shading = c.shading;
    mat->doubleSided = false;
    sheet.Node().SetEulerAngles({180, 0, 0});  // facing down, towards the camera
    const Rgba8 down = renderer->CaptureScreen().At(160, 120);
    mat->doubleSided = true;
    mat->MarkChanged();
    sheet.Node().SetEulerAngles({0, 0, 0});  // facing up: the camera sees its back
    const Rgba8 back = renderer->CaptureScreen().At(160, 120);
    EXPECT_GT(Sum(down), 120) << c.what << " the sun lights the face turned to it " << Describe(down);
    EXPECT_GT(down.r, down.b + 20) << c.what << " the ground's share reaches a face turned down " << Describe(down);
    EXPECT_LE(std::abs(down.r - back.r) + std::abs(down.g - back.g) + std::abs(down.b - back.b), 6)
        << c.what << " front turned down " << Describe(down) << ", back " << Describe(back);
  }
}

}  // namespace
