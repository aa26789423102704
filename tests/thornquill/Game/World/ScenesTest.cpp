// The two scenes as a player sees them: rendered offscreen through a real OpenGL context
// (SDL's offscreen driver on the software rasterizer) and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Runtime.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"

namespace {

struct Rgb {
  float r, g, b;
};
Rgb At(const engine::render::Image& img, float fx, float fy) {
  const auto p = img.At(static_cast<int>(fx * (img.width - 1)), static_cast<int>(fy * (img.height - 1)));
  return {p.r / 255.f, p.g / 255.f, p.b / 255.f};
}
bool IsSky(Rgb c) { return c.b > 0.6f && c.b > c.r + 0.1f; }
bool IsGrass(Rgb c) { return c.g > c.r + 0.08f && c.g > c.b + 0.08f; }

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    engine::GameWindowOptions o;
    o.offscreen = true;
    std::string why;
    window = engine::GameWindow::Open(rt, o, &why);
    ASSERT_TRUE(window) << "no offscreen OpenGL context: " << why;
    Thornquill::Game::BootOptions opts{THORNQUILL_CONTENT_DIR, 1};
    Thornquill::Game::RegisterScenes(rt, opts);
    rt.Scenes().Load("boot");
  }
  engine::render::Image Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      rt.Frame(1.f / 60.f);
    }
    return engine::render::Renderer::Of(rt).CaptureScreen();
  }
  testing_support::TempDir data;
  engine::Runtime rt;
  std::unique_ptr<engine::GameWindow> window;
};

TEST_F(Scenes, TheMenuShowsSkyGroundAndThePlayButtonWhereTheUiHasIt) {
  rt.Scenes().Load("menu");
  const auto img = Frames(5);
  ASSERT_EQ(img.width, 1280);
  EXPECT_TRUE(IsSky(At(img, 0.5f, 0.02f)));
  EXPECT_TRUE(IsGrass(At(img, 0.5f, 0.95f)));
  auto* playObj = rt.Scenes().Active()->Find("MenuCanvas/PlayButton");
  ASSERT_NE(playObj, nullptr);
  const glm::vec2 c = playObj->FindComponent<engine::ui::RectNode>()->ScreenPivot();
  const Rgb button = At(img, c.x / img.width + 0.06f, c.y / img.height);  // beside the label
  EXPECT_GT(button.r, 0.8f);
  EXPECT_GT(button.g, 0.45f);
  EXPECT_LT(button.b, 0.35f) << "the orange play button";
  // Clicking it loads the world behind the loading screen.
  ASSERT_TRUE(playObj->FindComponent<engine::ui::Button>()->Click());
  for (int i = 0; i < 20 && rt.Scenes().Active()->Name() != "game"; ++i) Frames(1);
  EXPECT_EQ(rt.Scenes().Active()->Name(), "game");
}

TEST_F(Scenes, TheWorldShowsTheAnimalInTheMiddleOnTheGround) {
  rt.Scenes().Load("game");
  const auto img = Frames(40);
  EXPECT_TRUE(IsSky(At(img, 0.5f, 0.02f))) << "sky above the street";
  EXPECT_FALSE(IsSky(At(img, 0.5f, 0.98f))) << "ground below";
  auto* models = rt.Scenes().Active()->Find("Player/Models");
  ASSERT_NE(models, nullptr);
  ASSERT_EQ(models->Node().ChildCount(), 1);
  engine::SceneObject* player = &models->Node().Child(0)->Owner();  // the model: the body that moves
  auto* cam = engine::render::Renderer::Of(rt).MainCamera();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 v = cam->WorldToViewport(player->Node().Position() + glm::vec3(0.f, 0.4f, 0.f), 16.f / 9.f);
  EXPECT_GT(v.z, 0.f);
  EXPECT_NEAR(v.x, 0.5f, 0.15f);
  EXPECT_NEAR(v.y, 0.6f, 0.25f);
  // The animal stands on the pavement: it has not fallen through or floated away.
  EXPECT_NEAR(player->Node().Position().y, 0.15f, 0.1f);
  // Its fur is there, where the camera says it is.
  const Rgb fur = At(img, v.x, v.y);
  EXPECT_GT(fur.r, fur.b + 0.1f) << "brown animal at (" << v.x << ", " << v.y << ")";
}

}  // namespace
