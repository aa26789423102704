/*
 * Checks where a LayoutGroup puts its child widgets and what sizes they end up with. The list is
 * 300 × 400 with its corner at the screen's origin, so screen positions read directly as positions
 * inside the list. Each test sets the group's fields and adds children, then runs the layout by
 * stepping a frame or calling Apply, and only then reads corners and sizes.
 */
#include "engine/ui/LayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine::ui;
using ui_test::Place;

namespace {

class LayoutTest : public ui_test::UiTest {
 protected:
  engine::SceneObject& list = Widget("list", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 400}});
  // Declared after list because members are initialised in order and this one needs the list
  // object.
  LayoutGroup& group = list.AddComponent<LayoutGroup>();
  glm::vec2 TopLeft(engine::SceneObject& o) { return o.FindComponent<RectNode>()->ScreenCorners()[0]; }
};

TEST_F(LayoutTest, AColumnStacksActiveChildrenWithPaddingAndSpacingAfterEachFrame) {
  group.kind = LayoutGroup::Kind::Vertical;
  group.padding = {10.f, 10.f, 20.f, 0.f};
  group.spacing = {0.f, 5.f};
  auto& a = Widget(list, "a", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}});
  auto& hidden = Widget(list, "hidden");
  hidden.SetActive(false);
  auto& b = Widget(list, "b", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 1.f}, {0, 0}, {80, 30}});
  rt.StepFrames(1);
  EXPECT_EQ(TopLeft(a), glm::vec2(10.f, 20.f));
  // 20 of padding + 50 for a + 5 of spacing = 75; the hidden child takes neither height nor
  // spacing.
  EXPECT_EQ(TopLeft(b), glm::vec2(10.f, 75.f)) << "whatever its pivot";
  EXPECT_EQ(b.FindComponent<RectNode>()->Size(), glm::vec2(80.f, 30.f));

  group.childAlignment = LayoutGroup::Align::UpperCenter;  // centred across the column
  group.Apply();
  // The padding leaves 280 px across: a starts at 10 + (280 - 100) / 2 = 100, b at 10 + (280 - 80)
  // / 2 = 110.
  EXPECT_EQ(TopLeft(a), glm::vec2(100.f, 20.f));
  EXPECT_EQ(TopLeft(b), glm::vec2(110.f, 75.f));
}

TEST_F(LayoutTest, AGridFillsRowsOfCellsAndCanSizeItselfToItsContent) {
  group.kind = LayoutGroup::Kind::Grid;
  group.cellSize = {90.f, 40.f};
  group.spacing = {10.f, 10.f};
  group.columns = 0;  // as many as fit in 300: three
  engine::SceneObject* cells[5];
  for (int i = 0; i < 5; ++i) cells[i] = &Widget(list, "cell" + std::to_string(i));
  group.Apply();
  // Three cells need 3 × 90 + 2 × 10 = 290 px and a fourth would need 390, so cell 3 starts the
  // second row.
  EXPECT_EQ(TopLeft(*cells[2]), glm::vec2(200.f, 0.f));
  EXPECT_EQ(TopLeft(*cells[3]), glm::vec2(0.f, 50.f));
  EXPECT_EQ(cells[4]->FindComponent<RectNode>()->Size(), glm::vec2(90.f, 40.f));

  group.columns = 2;
  group.fitContent = true;
  group.padding = {5.f, 5.f, 5.f, 5.f};
  group.Apply();
  EXPECT_EQ(TopLeft(*cells[4]), glm::vec2(5.f, 105.f));
  // Two columns and three rows: 5 + 90 + 10 + 90 + 5 = 200 wide, 5 + 3 × 40 + 2 × 10 + 5 = 150
  // high.
  EXPECT_EQ(list.FindComponent<RectNode>()->Size(), glm::vec2(200.f, 150.f));
}

TEST_F(LayoutTest, ARowKeepsEachChildsOwnSize) {
  group.kind = LayoutGroup::Kind::Horizontal;
  group.spacing = {4.f, 0.f};
  auto& a = Widget(list, "a", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {60, 0}});  // stretched tall
  auto& b = Widget(list, "b", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}});
  group.Apply();
  EXPECT_EQ(TopLeft(a), glm::vec2(0.f, 0.f));
  // Anchored from top to bottom with no extra height, a keeps the list's full 400.
  EXPECT_EQ(a.FindComponent<RectNode>()->Size(), glm::vec2(60.f, 400.f));
  EXPECT_EQ(TopLeft(b), glm::vec2(64.f, 0.f));
}

}  // namespace
