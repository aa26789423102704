// The player's UI size scales every canvas that follows it, and where the pointer hits.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using ui_test::UiTest;

class UiScaleTest : public UiTest {};

TEST_F(UiScaleTest, EveryFollowingCanvasScalesInEitherMode) {
  struct Case {
    const char* name;
    bool withScreen;
    float uiScale;
  };
  const std::vector<Case> cases{{"constant, larger", false, 1.5f},
                                {"constant, smaller", false, 0.75f},
                                {"with the screen, larger", true, 1.25f},
                                {"with the screen, smaller", true, 0.9f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its UI scale behind, so it goes back to 1 before the base factor is
    // read.
    ui.SetUiScale(1.f);
    if (c.withScreen)
      canvas.SetScaleWithScreen({1600.f, 1200.f}, 0.5f);
    else
      canvas.SetConstantScale(2.f);
    const float base = canvas.ScaleFactor();
    ui.SetUiScale(c.uiScale);
    // The player's scale multiplies the canvas's own. For a constant scale of 2 and a UI scale of
    // 1.5 the factor is 3, and the 800 pixel width holds about 266.7 canvas units.
    EXPECT_NEAR(canvas.ScaleFactor(), base * c.uiScale, 1e-5f);
    EXPECT_NEAR(canvas.Size().x, 800.f / (base * c.uiScale), 1e-3f);
    canvas.SetFollowsUiScale(false);
    EXPECT_NEAR(canvas.ScaleFactor(), base, 1e-5f) << "a canvas may keep its own size";
    canvas.SetFollowsUiScale(true);
  }
}

TEST_F(UiScaleTest, ThePointerHitsWidgetsWhereTheyAreDrawnAtTheNewSize) {
  canvas.SetConstantScale(1.f);
  // 100 × 100 canvas units in the middle of the 800 × 600 screen.
  auto& o = Widget("Button");
  o.AddComponent<engine::ui::Image>();
  o.AddComponent<engine::ui::Button>();
  rt.StepFrames(1);
  // The button's right edge is at 400 + 50 = 450 at scale 1 and at 400 + 75 = 475 at scale 1.5, so
  // x = 470 lies outside first and inside afterwards.
  const glm::vec2 justOutside{400.f + 70.f, 300.f};
  EXPECT_EQ(ui.Raycast(justOutside), nullptr);
  ui.SetUiScale(1.5f);  // now 150 × 150 pixels
  rt.StepFrames(1);
  EXPECT_NE(ui.Raycast(justOutside), nullptr);
}

TEST_F(UiScaleTest, TheScaleStaysInItsRange) {
  ui.SetUiScale(10.f);
  EXPECT_FLOAT_EQ(ui.UiScale(), engine::ui::UISystem::kMaxUiScale);
  ui.SetUiScale(0.f);
  EXPECT_FLOAT_EQ(ui.UiScale(), engine::ui::UISystem::kMinUiScale);
  // The scale is already at the minimum here, and infinity leaves it there instead of being
  // clamped to the maximum.
  ui.SetUiScale(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(ui.UiScale(), engine::ui::UISystem::kMinUiScale);
}

}  // namespace
