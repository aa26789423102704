// Drawing into a real Dear ImGui draw list, with a context and font atlas but no window.
#include <imgui.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/ui/Button.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine::ui;
using ui_test::Place;

namespace {

// Every test starts with an ImGui frame already open and reads back the raw vertices that the draw
// functions append to the foreground list. Nothing is rendered, so positions and colours are
// checked exactly as they were queued.
class DrawTest : public ui_test::UiTest {
 protected:
  ImGuiContext* ctx = nullptr;
  ImDrawList* list = nullptr;

  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No platform backend fills in the screen size and frame time here, so both are set by hand
    // before NewFrame.
    io.DisplaySize = ImVec2(800.f, 600.f);
    io.DeltaTime = 1.f / 60.f;
    // A null file name keeps ImGui from loading or saving its settings file, so runs do not affect
    // each other.
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels builds the font atlas, which must exist before NewFrame. The pixels
    // themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    // The context owns this list, so the pointer is good only until TearDown destroys the context.
    list = ImGui::GetForegroundDrawList();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx);
  }
  struct Box {
    // The box starts inside out, so the first vertex replaces all four bounds. With no vertices it
    // stays inside out.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  // Bounds of the vertices from index from to the end of the list, in screen pixels.
  Box Drawn(int from = 0) const {
    Box b;
    for (int i = from; i < list->VtxBuffer.Size; ++i) {
      const ImVec2 p = list->VtxBuffer[i].pos;
      b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    }
    return b;
  }
};

TEST_F(DrawTest, AHalfFilledBarDrawsHalfItsWidthInItsColour) {
  auto& img = Widget("health", {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {200, 20}}).AddComponent<Image>();
  img.SetType(Image::Type::Filled);
  img.SetFillAmount(0.5f);
  img.SetColor({1.f, 0.f, 0.f, 1.f});
  DrawCanvases(rt, list, {800.f, 600.f});
  // One quad: the empty half of the bar adds no geometry.
  ASSERT_EQ(list->VtxBuffer.Size, 4);
  const Box b = Drawn();
  EXPECT_FLOAT_EQ(b.x0, 100.f);
  // The full bar would run from 100 to 300; half of its 200 px ends at 200.
  EXPECT_FLOAT_EQ(b.x1, 200.f);
  EXPECT_FLOAT_EQ(b.y0, 50.f);
  EXPECT_FLOAT_EQ(b.y1, 70.f);
  EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(255, 0, 0, 255));
}

TEST_F(DrawTest, WidgetsDrawInTreeOrderHiddenOnesNotAtAllAndDisabledButtonsDimmed) {
  auto& back = Widget("back");
  back.AddComponent<Image>().SetColor({0.f, 0.f, 1.f, 1.f});
  auto& hidden = Widget("hidden");
  hidden.AddComponent<Image>();
  hidden.SetActive(false);
  auto& front = Widget("front");
  front.AddComponent<Image>().SetColor({0.f, 1.f, 0.f, 1.f});
  front.AddComponent<Button>().SetInteractable(false);
  DrawCanvases(rt, list, {800.f, 600.f});
  // Two quads: back takes vertices 0 to 3, front 4 to 7, and the hidden widget none.
  ASSERT_EQ(list->VtxBuffer.Size, 8);
  EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(0, 0, 255, 255));
  const ImU32 dim = list->VtxBuffer[4].col;
  EXPECT_EQ((dim >> IM_COL32_A_SHIFT) & 0xFF, 128u) << "half transparent";
  EXPECT_GT((dim >> IM_COL32_G_SHIFT) & 0xFF, 150u);
}

TEST_F(DrawTest, TextIsCentredInItsRectangleAndTexturesAreUsed) {
  auto& label = Widget("label", {{0, 0}, {0, 0}, {0, 0}, {300, 200}, {200, 40}}).AddComponent<Text>();
  label.SetText("Gold 120");
  label.SetAlignment(TextAlign::MiddleCenter);
  DrawCanvases(rt, list, {800.f, 600.f});
  // The seven visible characters of "Gold 120" need at least 28 vertices; the space needs none.
  ASSERT_GE(list->VtxBuffer.Size, 4 * 7) << "a quad per visible glyph";
  const Box glyphs = Drawn();
  EXPECT_GT(glyphs.x0, 300.f);
  EXPECT_LT(glyphs.x1, 500.f);
  EXPECT_GT(glyphs.y0, 200.f);
  EXPECT_LT(glyphs.y1, 240.f);
  EXPECT_NEAR(glyphs.x0 - 300.f, 500.f - glyphs.x1, 3.f) << "centred";

  auto& pic = Widget("pic", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}}).AddComponent<RawImage>();
  pic.SetTexture({"player", 42, 170, 170});
  // This appends to the same list, after the label's earlier vertices. Only the texture of the
  // draw commands matters from here on.
  DrawCanvases(rt, list, {800.f, 600.f});
  bool sawTexture = false;
  for (const ImDrawCmd& cmd : list->CmdBuffer) sawTexture |= cmd.TextureId == reinterpret_cast<ImTextureID>(42);
  EXPECT_TRUE(sawTexture);
}

TEST_F(DrawTest, WorldTextsAreProjectedToTheScreenAndSkippedBehindTheCamera) {
  auto& o = rt.CreateObject("popup");
  auto& t = o.AddComponent<Text3D>();
  t.SetText("+15");
  t.SetCharacterSize(0.1f);
  // The camera sits at z = -5 and looks at the origin, so a text there lands around the screen's
  // centre, (400, 300).
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, -5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  const glm::mat4 proj = glm::perspective(glm::radians(60.f), 800.f / 600.f, 0.1f, 100.f);
  DrawWorldTexts(rt, list, proj * view, {800.f, 600.f});
  ASSERT_GT(list->VtxBuffer.Size, 0);
  const Box b = Drawn();
  EXPECT_LT(b.x0, 400.f);
  EXPECT_GT(b.x1, 400.f);
  EXPECT_LT(b.y0, 300.f);
  EXPECT_GT(b.y1, 300.f);
  // The list is not cleared between calls, so an unchanged count means that a call drew nothing.
  const int before = list->VtxBuffer.Size;
  o.Node().SetPosition({0.f, 0.f, -10.f});  // behind the camera
  DrawWorldTexts(rt, list, proj * view, {800.f, 600.f});
  EXPECT_EQ(list->VtxBuffer.Size, before);
  // Back in front: a text switched off (a popup back in its pool) is not drawn, and is again
  // once switched on.
  o.Node().SetPosition({0.f, 0.f, 0.f});
  o.SetActive(false);
  DrawWorldTexts(rt, list, proj * view, {800.f, 600.f});
  EXPECT_EQ(list->VtxBuffer.Size, before);
  o.SetActive(true);
  DrawWorldTexts(rt, list, proj * view, {800.f, 600.f});
  EXPECT_GT(list->VtxBuffer.Size, before);
}

}  // namespace
