// Renders small scenes through the real OpenGL backend and checks the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GLFixture.h"
#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Image.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/StaticBatch.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace engine::render;

namespace {

bool IsRed(Rgba8 c) { return c.r > 120 && c.r > c.g * 2 && c.r > c.b * 2; }
bool IsSky(Rgba8 c) { return c.b > 150 && c.b > c.r && c.b >= c.g; }
bool IsGround(Rgba8 c) { return c.g > c.r + 15 && c.g > c.b + 15; }

std::string Describe(Rgba8 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class SceneTest : public render_test::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Layers::Reset();
    propsLayer = Layers::Define("Props");
    renderer->settings.fog.enabled = false;

    SceneObject& sun = rt->CreateObject("Sun");
    sun.Node().LookAt(sun.Node().Position() + glm::normalize(glm::vec3(0.2f, -0.8f, 1.f)));
    light = &sun.AddComponent<DirectionalLight>();

    SceneObject& ground = rt->CreateObject("Ground");
    ground.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(400, 400)),
                                      Material::Make({0.3f, 0.7f, 0.25f, 1.f}));

    box = &rt->CreateObject("Box");
    box->SetLayer(propsLayer);
    box->Node().SetPosition({0, 1, 0});
    box->AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                    Material::Make({0.9f, 0.1f, 0.1f, 1.f}));

    SceneObject& camObj = rt->CreateObject("Camera");
    camObj.Node().SetPosition({0, 1, -8});
    camObj.Node().LookAt({0, 1, 0});
    camera = &camObj.AddComponent<Camera>();
  }

  Image Frame() { return renderer->CaptureScreen(); }
  Rgba8 Centre(const Image& img) { return img.At(img.width / 2, img.height / 2); }

  int propsLayer = -1;
  DirectionalLight* light = nullptr;
  SceneObject* box = nullptr;
  Camera* camera = nullptr;
};

TEST_F(SceneTest, SkyAboveGroundBelowAndTheBoxInTheCentre) {
  LogCapture log;
  rt->StepFrames(2);
  EXPECT_FALSE(log.Contains("OpenGL error"));
  const Image img = Frame();
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 240);
  EXPECT_TRUE(IsSky(img.At(160, 2))) << Describe(img.At(160, 2));
  EXPECT_TRUE(IsGround(img.At(160, 237))) << Describe(img.At(160, 237));
  EXPECT_TRUE(IsRed(Centre(img))) << Describe(Centre(img));
  // The face towards the camera is lit by the sun behind the camera: it is the outside of the
  // box that shows (wrong winding would show the dark far inside face).
  EXPECT_GT(Centre(img).r, 150) << Describe(Centre(img));
  // Left and right of the box: not red.
  EXPECT_FALSE(IsRed(img.At(10, 120)));
  EXPECT_FALSE(IsRed(img.At(310, 120)));
  EXPECT_EQ(renderer->Stats().cameras, 1);
}

TEST_F(SceneTest, ObjectsOnTheRightOfTheWorldShowOnTheRightOfTheScreen) {
  // The camera looks along +Z, so world +X is its right.
  box->Node().SetPosition({3, 1, 0});
  const Image img = Frame();
  int redLeft = 0, redRight = 0;
  for (int x = 0; x < img.width; ++x) (IsRed(img.At(x, 120)) ? (x < 160 ? redLeft : redRight) : x) += 1;
  EXPECT_EQ(redLeft, 0);
  EXPECT_GT(redRight, 10);
}

TEST_F(SceneTest, CullingMaskAndLayerCullDistanceHideTheBox) {
  struct Case {
    const char* what;
    bool maskOutProps;
    float propsDistance;
    bool redExpected;
  };
  const Case cases[] = {
      {"all layers", false, 0.f, true},
      {"mask without Props", true, 0.f, false},
      {"Props culled beyond 5 m", false, 5.f, false},
      {"Props culled beyond 20 m", false, 20.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->cullingMask = c.maskOutProps ? Layers::kAll & ~Layers::Bit(propsLayer) : Layers::kAll;
    camera->layerCullDistances.fill(0.f);
    camera->layerCullDistances[static_cast<std::size_t>(propsLayer)] = c.propsDistance;
    const Image img = Frame();
    EXPECT_EQ(IsRed(Centre(img)), c.redExpected) << Describe(Centre(img));
    EXPECT_EQ(renderer->Stats().culledRenderers, c.redExpected ? 0 : 1);
  }
}

TEST_F(SceneTest, RenderTextureReadBackAndOneOffRender) {
  // A one-off render into a fresh picture; the camera's own target is left alone.
  auto previous = std::make_shared<RenderTexture>(16, 16);
  camera->targetTexture = previous;
  const Image pic = renderer->RenderToImage(*camera, 64, 48);
  ASSERT_EQ(pic.width, 64);
  ASSERT_EQ(pic.height, 48);
  EXPECT_TRUE(IsRed(pic.At(32, 24))) << Describe(pic.At(32, 24));
  EXPECT_TRUE(IsSky(pic.At(32, 1)));
  EXPECT_TRUE(IsGround(pic.At(32, 46)));
  EXPECT_EQ(camera->targetTexture, previous);

  // A camera with a target texture renders into it every frame instead of the screen.
  auto rtex = std::make_shared<RenderTexture>(40, 30);
  camera->targetTexture = rtex;
  rt->StepFrames(1);
  EXPECT_EQ(rtex->RenderCount(), 1u);
  const Image back = renderer->ReadPixels(*rtex);
  ASSERT_EQ(back.width, 40);
  EXPECT_TRUE(IsRed(back.At(20, 15))) << Describe(back.At(20, 15));
  EXPECT_NE(renderer->NativeTextureId(*rtex), 0u);
}

TEST_F(SceneTest, ScreenshotIsWrittenAndReadable) {
  testing_support::TempDir dir;
  const auto path = dir / "shots" / "scene.png";
  ASSERT_TRUE(renderer->SaveScreenshot(path));
  const Image img = LoadImageFile(path);
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 240);
  EXPECT_TRUE(IsRed(Centre(img)));
  EXPECT_TRUE(IsSky(img.At(160, 2)));

  // The live form: the next presented frame goes to the file.
  const auto next = dir / "next.png";
  renderer->RequestScreenshot(next);
  rt->StepFrames(1);
  EXPECT_TRUE(std::filesystem::exists(next));
  EXPECT_EQ(LoadImageFile(next).width, 320);
}

TEST_F(SceneTest, LowerResolutionScaleStillFillsTheScreen) {
  renderer->Quality().SetLevel(0);  // "Low": half resolution, no shadows
  const Image img = Frame();
  ASSERT_EQ(img.width, 320);
  EXPECT_TRUE(IsRed(Centre(img)));
  EXPECT_TRUE(IsSky(img.At(160, 2)));
  EXPECT_TRUE(IsGround(img.At(160, 237)));
}

TEST_F(SceneTest, ShadowDarkensTheGroundBesideABox) {
  // Looking down on the ground; the sun shines down at 45 degrees towards +X, so the box
  // (x -1 … 1, y 2 … 4) throws its shadow on x 1 … 5.
  renderer->Quality().SetLevel(2);
  light->Node().LookAt(light->Node().Position() + glm::vec3(1.f, -1.f, 0.f));
  box->Node().SetPosition({0, 3, 0});
  box->FindComponent<MeshRenderer>()->isStatic = true;  // in the shadow map, floating as it is
  SceneObject& top = camera->Owner();
  top.Node().SetPosition({6, 12, 0});
  top.Node().LookAt({6, 0, 0.05f});
  const Image img = Frame();
  const float metresPerPixel = 12.f * std::tan(glm::radians(30.f)) / 120.f;
  const int shadowX = 160 - static_cast<int>(3.f / metresPerPixel);
  const Rgba8 lit = img.At(300, 120), shade = img.At(shadowX, 120);
  EXPECT_TRUE(IsGround(lit)) << Describe(lit);
  EXPECT_LT(shade.g + 40, lit.g) << "lit " << Describe(lit) << " shadow " << Describe(shade);
  EXPECT_GT(renderer->Stats().shadowDrawCalls, 0);

  // Without shadows the same spot is lit.
  renderer->Quality().SetLevel(0);
  const Image flat = Frame();
  EXPECT_GE(flat.At(shadowX, 120).g + 10, flat.At(300, 120).g);
  EXPECT_EQ(renderer->Stats().shadowDrawCalls, 0);
}

TEST_F(SceneTest, TheShadowFollowsAnEditedMesh) {
  // The view of the test above; the box's mesh is edited in place, moved 4 m along -Z: its
  // shadow on x 1 … 5 moves with it.
  renderer->Quality().SetLevel(2);
  light->Node().LookAt(light->Node().Position() + glm::vec3(1.f, -1.f, 0.f));
  box->Node().SetPosition({0, 3, 0});
  box->FindComponent<MeshRenderer>()->isStatic = true;  // in the shadow map, floating as it is
  SceneObject& top = camera->Owner();
  top.Node().SetPosition({6, 12, 0});
  top.Node().LookAt({6, 0, 0.05f});
  const auto pixelOf = [&](glm::vec3 world) {
    const glm::vec3 v = camera->WorldToViewport(world, 320.f / 240.f);
    return glm::ivec2(static_cast<int>(v.x * 320.f), static_cast<int>(v.y * 240.f));
  };
  const glm::ivec2 oldSpot = pixelOf({3, 0, 0}), newSpot = pixelOf({3, 0, -4});
  const Image before = Frame();
  Mesh& mesh = *box->FindComponent<MeshRenderer>()->mesh;
  for (auto& p : mesh.positions) p.z -= 4.f;
  mesh.MarkChanged();
  const Image after = Frame();
  const Rgba8 oldBefore = before.At(oldSpot.x, oldSpot.y), oldAfter = after.At(oldSpot.x, oldSpot.y);
  const Rgba8 newBefore = before.At(newSpot.x, newSpot.y), newAfter = after.At(newSpot.x, newSpot.y);
  EXPECT_TRUE(IsGround(oldBefore) && IsGround(newBefore) && IsGround(oldAfter) && IsGround(newAfter));
  EXPECT_LT(oldBefore.g + 40, oldAfter.g)
      << "the old spot is lit: " << Describe(oldBefore) << " then " << Describe(oldAfter);
  EXPECT_LT(newAfter.g + 40, newBefore.g)
      << "the new spot is shaded: " << Describe(newBefore) << " then " << Describe(newAfter);
}

// The static casters' shadow map is kept across frames and the moving casters' one drawn
// each frame. These look at the ground beside a box as the tests above: the sun shines down
// at 45 degrees towards +X, so a box at height 2 … 4 shades the ground 1 … 5 m on its +X side.
class KeptShadowTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    renderer->Quality().SetLevel(2);
    light->Node().LookAt(light->Node().Position() + glm::vec3(1.f, -1.f, 0.f));
    box->Node().SetPosition({0, 3, 0});
    box->FindComponent<MeshRenderer>()->isStatic = true;
    LookFrom({6, 12, 0}, {6, 0, 0.05f});
  }
  void LookFrom(glm::vec3 from, glm::vec3 at) {
    camera->Owner().Node().SetPosition(from);
    camera->Owner().Node().LookAt(at);
  }
  glm::ivec2 PixelOf(glm::vec3 world) const {
    const glm::vec3 v = camera->WorldToViewport(world, 320.f / 240.f);
    return {static_cast<int>(v.x * 320.f), static_cast<int>(v.y * 240.f)};
  }
  // How much darker the ground is at `shaded` than at `lit` (green channel), in one frame.
  int Darkening(glm::vec3 shaded, glm::vec3 lit) {
    const Image img = Frame();
    const glm::ivec2 s = PixelOf(shaded), l = PixelOf(lit);
    EXPECT_TRUE(s.x >= 0 && s.x < 320 && s.y >= 0 && s.y < 240 && l.x >= 0 && l.x < 320 && l.y >= 0 && l.y < 240);
    const Rgba8 a = img.At(s.x, s.y), b = img.At(l.x, l.y);
    EXPECT_TRUE(IsGround(a) && IsGround(b)) << Describe(a) << " " << Describe(b);
    return b.g - a.g;
  }
};

TEST_F(KeptShadowTest, AStaticShadowStaysAsTheCameraMovesAndIsDrawnAnewWhenItMovesFar) {
  // A second static box 150 m along x, far beyond the first map's reach.
  SceneObject& far = rt->CreateObject("Far box");
  far.Node().SetPosition({150, 3, 0});
  far.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                 Material::Make({0.9f, 0.1f, 0.1f, 1.f}))
      .isStatic = true;
  ASSERT_GT(Darkening({3, 0, 0}, {3, 0, -5}), 40);
  const struct {
    const char* what;
    glm::vec3 from, at;
    float boxX;  // the box whose shadow is looked at
    bool redrawn;
  } moves[] = {
      {"half a metre aside", {6.5f, 12, 0.5f}, {6.5f, 0, 0.55f}, 0, false},
      {"back where it was", {6, 12, 0}, {6, 0, 0.05f}, 0, false},
      {"40 m along x, looking back at the shadow", {46, 12, 0}, {6, 0, 0}, 0, true},
      {"back again", {6, 12, 0}, {6, 0, 0.05f}, 0, true},
      {"over the far box", {156, 12, 0}, {156, 0, 0.05f}, 150, true},
      {"a little aside there", {155.5f, 12, -0.5f}, {155.5f, 0, -0.45f}, 150, false},
  };
  std::uint64_t before = renderer->StaticShadowRedraws();
  for (const auto& m : moves) {
    LookFrom(m.from, m.at);
    EXPECT_GT(Darkening({m.boxX + 3, 0, 0}, {m.boxX + 3, 0, -5}), 40) << m.what;
    EXPECT_EQ(renderer->StaticShadowRedraws() > before, m.redrawn) << m.what;
    before = renderer->StaticShadowRedraws();
  }
  // Frames that change nothing draw nothing static again.
  Frame();
  Frame();
  EXPECT_EQ(renderer->StaticShadowRedraws(), before);
}

// Moving casters throw their shadows flat on the ground under them, without a map: a box
// standing on the ground (y 0 … 2) shades the ground 1 … 3 m on its +X side.
class MovingShadowTest : public KeptShadowTest {
 protected:
  SceneObject& AddBox(glm::vec3 at, bool isStatic) {
    SceneObject& b = rt->CreateObject(isStatic ? "Static box" : "Moving box");
    b.Node().SetPosition(at);
    b.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                 Material::Make({0.9f, 0.1f, 0.1f, 1.f}))
        .isStatic = isStatic;
    return b;
  }
  Rgba8 At(const Image& img, glm::vec3 world) const {
    const glm::ivec2 p = PixelOf(world);
    EXPECT_TRUE(p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < 240);
    return img.At(std::clamp(p.x, 0, 319), std::clamp(p.y, 0, 239));
  }
  static int Diff(Rgba8 a, Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
  }
};

TEST_F(MovingShadowTest, AMovingCastersShadowDarkensTheGroundAsAStaticOneAndFollowsItEveryFrame) {
  box->SetActive(false);
  SceneObject& still = AddBox({0, 1, 0}, true);
  const Image withStatic = Frame();
  const Rgba8 staticShade = At(withStatic, {2, 0, 0});
  ASSERT_TRUE(IsGround(staticShade));
  ASSERT_GT(At(withStatic, {2, 0, -4}).g, staticShade.g + 40) << "the static box shades the ground";
  DestroyImmediate(still);
  SceneObject& mover = AddBox({0, 1, 0}, false);
  Frame();
  const std::uint64_t drawn = renderer->StaticShadowRedraws();
  for (float z : {0.f, -2.5f, -5.f, -2.5f, 0.f}) {
    mover.Node().SetPosition({0, 1, z});
    const Image img = Frame();
    const Rgba8 under = At(img, {2, 0, z}), away = At(img, {2, 0, z + 2.5f}), lit = At(img, {2, 0, z + 5.f});
    EXPECT_TRUE(IsGround(under) && IsGround(away) && IsGround(lit)) << "z " << z;
    EXPECT_LT(under.g + 40, lit.g) << "z " << z << ": beside the box " << Describe(under) << ", 5 m off "
                                   << Describe(lit);
    EXPECT_GT(away.g, under.g + 40) << "z " << z << ": 2.5 m off, where it was or will be " << Describe(away);
    // As dark as the static box's shadow was, once however many of its faces fall there.
    EXPECT_LE(Diff(under, staticShade), 4)
        << "z " << z << ": " << Describe(under) << " against the static shadow's " << Describe(staticShade);
    // The 2 m tall box's shadow ends 2 m from it, as the sun at 45 degrees puts it.
    EXPECT_GT(At(img, {3.6f, 0, z}).g, under.g + 40) << "z " << z;
  }
  EXPECT_EQ(renderer->StaticShadowRedraws(), drawn) << "no shadow map was drawn for the moving box";
}

TEST_F(MovingShadowTest, AShadowShowsOnGroundALittleAboveTheCastersLowestPoint) {
  // A box sunk 10 cm into the ground (its bounds reach below the ground, as loose bounds of a
  // posed animal do): its shadow's plane lies under the ground and still shows on it.
  box->SetActive(false);
  AddBox({0, 0.9f, 0}, false);
  const Image img = Frame();
  EXPECT_LT(At(img, {2, 0, 0}).g + 40, At(img, {2, 0, 5}).g)
      << Describe(At(img, {2, 0, 0})) << " against " << Describe(At(img, {2, 0, 5}));
}

TEST_F(MovingShadowTest, OverlappingShadowsDarkenOnceAndNotInsideAStaticShadow) {
  box->SetActive(false);
  const glm::vec3 spot{2, 0, 0.5f};  // in the shadow of the first box, the second and (later) a static one
  SceneObject& first = AddBox({0, 1, 0}, false);
  const Image one = Frame();
  const Rgba8 single = At(one, spot);
  ASSERT_GT(At(one, {2, 0, 5}).g, single.g + 40) << "the first box shades the spot";
  SceneObject& second = AddBox({0.4f, 1, 1.2f}, false);
  const Image two = Frame();
  EXPECT_LE(Diff(At(two, spot), single), 3)
      << "two shadows over one spot: " << Describe(At(two, spot)) << " against one " << Describe(single);
  // A static box high above throws its shadow over the same spot (y 3 … 5 over x -3 … -1
  // shades x 0 … 4): the moving boxes' shadows add nothing to it.
  SceneObject& high = AddBox({-2, 4, 0.5f}, true);
  const Image all = Frame();
  first.SetActive(false);
  second.SetActive(false);
  const Image staticOnly = Frame();
  const Rgba8 a = At(all, spot), b = At(staticOnly, spot);
  EXPECT_GT(At(staticOnly, {2, 0, 5}).g, b.g + 40) << "the static box shades the spot";
  EXPECT_LE(Diff(a, b), 3) << "static and moving shadows " << Describe(a) << " against the static one " << Describe(b);
  // Just beside the static shadow the moving ones still show in the same frame.
  EXPECT_LT(At(all, {2, 0, -0.8f}).g + 40, At(all, {2, 0, 5}).g) << Describe(At(all, {2, 0, -0.8f}));
  DestroyImmediate(high);
}

TEST_F(KeptShadowTest, AStaticCasterTurnedOffOrRemovedOrMovedLosesItsShadowAtOnce) {
  const struct {
    const char* what;
    void (*change)(SceneObject& box);
  } changes[] = {
      {"disabled", [](SceneObject& b) { b.FindComponent<MeshRenderer>()->SetEnabled(false); }},
      {"object deactivated", [](SceneObject& b) { b.SetActive(false); }},
      {"destroyed", [](SceneObject& b) { DestroyImmediate(*b.FindComponent<MeshRenderer>()); }},
      {"moved 10 m along z",
       [](SceneObject& b) {
         b.Node().SetPosition({0, 3, 10});
       }},
      {"made not to cast", [](SceneObject& b) { b.FindComponent<MeshRenderer>()->castShadows = false; }},
  };
  for (const auto& c : changes) {
    SceneObject& b = rt->CreateObject("Static box");
    b.Node().SetPosition({0, 3, 0});
    MeshRenderer& r = b.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                                   Material::Make({0.9f, 0.1f, 0.1f, 1.f}));
    r.isStatic = true;
    box->SetActive(false);
    EXPECT_GT(Darkening({3, 0, 0}, {3, 0, -5}), 40) << c.what << ": the shadow is there first";
    c.change(b);
    EXPECT_LT(std::abs(Darkening({3, 0, 0}, {3, 0, -5})), 10) << c.what;
    DestroyImmediate(b);
  }
}

TEST_F(SceneTest, AGLFrameTakesRenderCpuTimeWithinItsWallTime) {
  renderer->Quality().SetLevel(2);  // with the shadow map
  rt->StepFrames(2);
  const FrameStats& s = renderer->Stats();
  EXPECT_GT(s.cpuRenderMs, 0.0);
  EXPECT_GT(s.backendMs, 0.0);
  EXPECT_LE(s.cpuRenderMs, s.wallRenderMs);
  EXPECT_LE(s.backendMs + s.overlayMs, s.cpuRenderMs);
}

TEST_F(SceneTest, WaterIsSeeThrough) {
  const Rgba8 boxAlone = Centre(Frame());
  SceneObject& water = rt->CreateObject("Water");
  water.Node().SetPosition({0, 1, -3});
  water.Node().SetEulerAngles({-90, 0, 0});  // stand the plane up, facing the camera
  water.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(3, 3, 8)), Material::MakeWater());
  const Rgba8 throughWater = Centre(Frame());
  EXPECT_GT(throughWater.b, boxAlone.b + 20) << Describe(boxAlone) << " " << Describe(throughWater);
  EXPECT_GT(throughWater.r, 60) << "the red box behind the water should still show: " << Describe(throughWater);
}

TEST_F(SceneTest, TheAnimalShowsAndBendsWithItsBlendShapes) {
  box->SetActive(false);
  const Image before = Frame();
  SceneObject& animal = rt->CreateObject("Animal");
  animal.Node().SetPosition({0, 0, -6});
  animal.Node().SetEulerAngles({0, 90, 0});
  AnimalModel::AddTo(animal);
  const Image withAnimal = Frame();
  const auto countDiff = [](const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (!(a.At(x, y) == b.At(x, y))) ++n;
    return n;
  };
  EXPECT_GT(countDiff(before, withAnimal), 800);
  animal.FindComponent<BlendShapeWeights>()->SetWeight(static_cast<int>(AnimalShape::BellyFat), 100.f);
  const Image fat = Frame();
  EXPECT_GT(countDiff(withAnimal, fat), 50);
}

TEST_F(SceneTest, WaterWavesMoveWithTime) {
  // Two moments half a second apart: the waves change the water's picture; the still box
  // beside it does not.
  box->Node().SetPosition({4, 1, 0});
  SceneObject& water = rt->CreateObject("Water");
  water.Node().SetPosition({-2.5f, 0.3f, -4});
  water.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(3, 3, 12)), Material::MakeWater());
  camera->Owner().Node().SetPosition({0, 2.5f, -8});
  camera->Owner().Node().LookAt({0, 0.3f, -4});
  rt->StepFrames(2);
  const Image a = Frame();
  rt->StepFrames(30);
  const Image b = Frame();
  const auto changed = [&](glm::ivec2 from, glm::ivec2 to) {
    int n = 0;
    for (int y = from.y; y < to.y; ++y)
      for (int x = from.x; x < to.x; ++x)
        if (!(a.At(x, y) == b.At(x, y))) ++n;
    return n;
  };
  const auto at = [&](glm::vec3 p) {
    const glm::vec3 v = camera->WorldToViewport(p, 320.f / 240.f);
    return glm::ivec2(static_cast<int>(v.x * 320.f), static_cast<int>(v.y * 240.f));
  };
  const glm::ivec2 w = at({-2.5f, 0.3f, -4});
  EXPECT_GT(changed(w - glm::ivec2(12, 6), w + glm::ivec2(12, 6)), 40) << "the water's waves";
  const glm::ivec2 still = at({4, 1, 0});
  EXPECT_EQ(changed(still - glm::ivec2(4, 4), still + glm::ivec2(4, 4)), 0) << "the box stands still";
}

TEST_F(SceneTest, TexturesShowUprightAndShadingKindsDiffer) {
  box->SetActive(false);
  // A picture with a red top half and a blue bottom half on a wall facing the camera.
  Image pic(2, 2, {0, 0, 255, 255});
  pic.Set(0, 0, {255, 0, 0, 255});
  pic.Set(1, 0, {255, 0, 0, 255});
  auto tex = std::make_shared<Texture>(pic);
  tex->nearestFilter = true;
  auto mat = Material::Make({1, 1, 1, 1}, Shading::Unlit);
  mat->texture = tex;
  SceneObject& wall = rt->CreateObject("Poster");
  wall.Node().SetPosition({0, 1, 0});
  wall.Node().SetEulerAngles({-90, 0, 0});  // the plane's +Z edge goes up
  wall.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Plane(3, 3)), mat);
  Image img = Frame();
  EXPECT_EQ(img.At(160, 100), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(img.At(160, 140), (Rgba8{0, 0, 255, 255}));
  EXPECT_NE(renderer->NativeTextureId(*tex), 0u);

  // The same grey wall lit: lambert shades smoothly, toon in bands, unlit not at all.
  mat->texture.reset();
  mat->color = {0.5f, 0.5f, 0.5f, 1.f};
  const auto shadeOf = [&](Shading s) {
    mat->shading = s;
    mat->MarkChanged();
    return Centre(Frame()).r;
  };
  const int unlit = shadeOf(Shading::Unlit), lambert = shadeOf(Shading::Lambert), toon = shadeOf(Shading::Toon);
  EXPECT_NEAR(unlit, 128, 1);
  EXPECT_GT(lambert, unlit);  // the sun is behind the camera: the wall is lit
  EXPECT_GT(std::abs(toon - lambert), 5);
}

TEST_F(SceneTest, StaticBatchesLookTheSameWithFewerDraws) {
  for (int i = 0; i < 40; ++i) {
    SceneObject& o = rt->CreateObject("Crate");
    o.Node().SetPosition({-10.f + static_cast<float>(i % 10) * 2.2f, 0.5f, 6.f + static_cast<float>(i / 10) * 2.f});
    auto& mr = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({1, 1, 1})),
                                            Material::Make({0.2f + 0.02f * static_cast<float>(i), 0.2f, 0.8f, 1.f}));
    mr.isStatic = true;
  }
  const Image before = Frame();
  const int drawsBefore = renderer->Stats().drawCalls;
  SceneObject& root = rt->CreateObject("World");
  for (auto* r : rt->FindAll<MeshRenderer>())
    if (r->Owner().Name() == "Crate") r->Owner().Node().SetParent(&root.Node());
  const CombineResult res = CombineStatic(root);
  EXPECT_EQ(res.mergedRenderers, 40);
  EXPECT_LE(res.batches, 2);  // the crates straddle a cell border
  const Image after = Frame();
  EXPECT_LT(renderer->Stats().drawCalls, drawsBefore - 30);
  int differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Rgba8 a = before.At(x, y), b = after.At(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++differ;
    }
  EXPECT_LT(differ, 320 * 240 / 200) << "the batched picture differs in " << differ << " pixels";
}

}  // namespace

// The GL driver (Mesa, LLVM) keeps some allocations until the process ends; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\nleak:libSDL2\n"
         "leak:libdrm\nleak:libgallium\n";
}
