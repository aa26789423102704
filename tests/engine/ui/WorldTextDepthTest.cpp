// 3D texts over a real OpenGL scene: the scene's depth hides a text behind a wall, as the
// wall hides the world behind it, and leaves a text in front of it (or with nothing in
// front) drawn.
#include <imgui.h>

#include <memory>

#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Text3D.h"
#include "tests/engine/render/GLFixture.h"

using namespace engine;
using namespace engine::render;

namespace {

class WorldTextDepthTest : public render_test::GLTest {
 protected:
  ImGuiContext* ctx = nullptr;
  ImDrawList* list = nullptr;
  Camera* camera = nullptr;
  SceneObject* wall = nullptr;
  ui::Text3D* label = nullptr;

  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    renderer->settings.fog.enabled = false;
    SceneObject& camObj = rt->CreateObject("Camera");
    camObj.Node().SetPosition({0, 1, -8});
    camObj.Node().LookAt({0, 1, 0});
    camera = &camObj.AddComponent<Camera>();
    // A wall across the view, halfway to the text.
    wall = &rt->CreateObject("Wall");
    wall->Node().SetPosition({0, 1, -4});
    wall->AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 0.2f})),
                                     Material::Make({0.6f, 0.6f, 0.6f, 1.f}));
    auto& text = rt->CreateObject("Level");
    text.Node().SetPosition({0, 1, 0});
    label = &text.AddComponent<ui::Text3D>();
    label->SetText("7");
    label->SetCharacterSize(0.5f);

    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(320.f, 240.f);
    io.DeltaTime = 1.f / 60.f;
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    list = ImGui::GetForegroundDrawList();
  }
  void TearDown() override {
    if (ctx) {
      ImGui::EndFrame();
      ImGui::DestroyContext(ctx);
    }
    GLTest::TearDown();
  }

  // Renders the scene, then draws the texts over it as the game window does; the vertices
  // the texts added.
  int DrawnVertices() {
    renderer->CaptureScreen();
    const glm::vec2 screen(renderer->ScreenSize());
    ui::DrawOptions o;
    o.sceneDepth = [this](glm::vec2 at, float& d) { return renderer->SceneDepthAt(at, d); };
    list->_ResetForNewFrame();
    list->PushClipRectFullScreen();
    list->PushTextureID(ImGui::GetIO().Fonts->TexID);
    const int before = list->VtxBuffer.Size;
    ui::DrawWorldTexts(*rt, list, renderer->ViewProjectionOf(*camera, screen.x / screen.y), screen, o);
    return list->VtxBuffer.Size - before;
  }
};

TEST_F(WorldTextDepthTest, TheSceneDepthIsReadUnderAPixel) {
  rt->StepFrames(1);
  renderer->CaptureScreen();
  float onWall = 0.f, beside = 0.f;
  ASSERT_TRUE(renderer->SceneDepthAt({160.f, 120.f}, onWall));
  ASSERT_TRUE(renderer->SceneDepthAt({2.f, 2.f}, beside));  // the empty sky beside the wall
  EXPECT_LT(onWall, 0.999f);
  EXPECT_GT(onWall, 0.f);
  EXPECT_GT(beside, onWall) << "nothing there: the far plane";
  float outside = 0.f;
  EXPECT_FALSE(renderer->SceneDepthAt({-1.f, 10.f}, outside));
}

TEST_F(WorldTextDepthTest, AWallInFrontHidesTheTextAndNothingInFrontShowsIt) {
  struct Case {
    const char* what;
    glm::vec3 wallAt;
    bool drawn;
  };
  const Case cases[] = {
      {"a wall between the camera and the text", {0, 1, -4}, false},
      {"the wall behind the text", {0, 1, 3}, true},
      {"the wall off to the side", {9, 1, -4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wall->Node().SetPosition(c.wallAt);
    rt->StepFrames(1);
    const int vertices = DrawnVertices();
    if (c.drawn)
      EXPECT_GT(vertices, 0);
    else
      EXPECT_EQ(vertices, 0);
  }
}

}  // namespace
