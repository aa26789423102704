// Hit testing, clicks and pointer events, "is the pointer over UI", on-screen controls.
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine::ui;
using ui_test::Place;

namespace {

class PointerTest : public ui_test::UiTest {};

// Where a rectangle lands on the 800 × 600 screen for a given placement.
TEST_F(PointerTest, AnchorsPivotAndPositionPlaceTheRectangle) {
  // A Place gives two anchor corners, the pivot, the position and the size. Size is added to the
  // span between the anchors: stretched with -20, the width is 800 - 20 = 780, which centred runs
  // from 10 to 790. For the bottom-right case the pivot lands at (790, 590), and the 50 × 30
  // rectangle reaches back to (740, 560).
  struct Case {
    const char* what;
    Place place;
    glm::vec2 topLeft, bottomRight;
  };
  const Case cases[] = {
      {"centred", {}, {350.f, 250.f}, {450.f, 350.f}},
      {"top-left corner, pivot top-left", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}}, {10.f, 20.f}, {60.f, 50.f}},
      {"bottom-right corner, pivot bottom-right",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 30}},
       {740.f, 560.f},
       {790.f, 590.f}},
      {"stretched with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}}, {10.f, 10.f}, {790.f, 590.f}},
      {"stretched across the top", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 40}}, {0.f, 5.f}, {800.f, 45.f}},
  };
  for (const Case& c : cases) {
    auto& r = *Widget(c.what, c.place).FindComponent<RectNode>();
    const auto corners = r.ScreenCorners();
    // Corner 0 is the top left and corner 2 the one opposite, so these two fix an unrotated
    // rectangle.
    EXPECT_NEAR(corners[0].x, c.topLeft.x, 1e-3f) << c.what;
    EXPECT_NEAR(corners[0].y, c.topLeft.y, 1e-3f) << c.what;
    EXPECT_NEAR(corners[2].x, c.bottomRight.x, 1e-3f) << c.what;
    EXPECT_NEAR(corners[2].y, c.bottomRight.y, 1e-3f) << c.what;
    EXPECT_TRUE(r.ContainsScreenPoint((c.topLeft + c.bottomRight) * 0.5f)) << c.what;
    EXPECT_FALSE(r.ContainsScreenPoint(c.topLeft - glm::vec2(1.f))) << c.what;
    EXPECT_FALSE(r.ContainsScreenPoint(c.bottomRight + glm::vec2(1.f))) << c.what;
  }
}

TEST_F(PointerTest, ParentsScaleAndTurnTheirChildrenAndTheCanvasScalesEverything) {
  auto& panel = Widget("panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
  auto& child = Widget(panel, "child", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 10}});
  auto& pr = *panel.FindComponent<RectNode>();
  auto& cr = *child.FindComponent<RectNode>();
  // Scaling works about the panel's pivot at (100, 100), so the 20 × 10 child grows to 40 × 20 and
  // spans 100 to 140 across and 100 to 120 down.
  pr.SetScale({2.f, 2.f});
  EXPECT_TRUE(cr.ContainsScreenPoint({139.f, 119.f}));
  EXPECT_FALSE(cr.ContainsScreenPoint({141.f, 100.f}));
  // A quarter turn clockwise about the panel's top-left corner: the child now hangs below-left.
  pr.SetRotation(90.f);
  EXPECT_NEAR(pr.Rotation(), 90.f, 1e-3f);
  // The point (139, 119) was 39 right of and 19 below the pivot. The turn takes it to 19 left and
  // 39 below, which is (81, 139).
  EXPECT_TRUE(cr.ContainsScreenPoint({81.f, 139.f}));
  EXPECT_FALSE(cr.ContainsScreenPoint({139.f, 119.f}));
  // Turn and scale are undone so that the next checks see the canvas scale alone.
  pr.SetRotation(0.f);
  pr.SetScale({1.f, 1.f});
  // A canvas made for 400 × 300 on an 800 × 600 screen doubles everything.
  canvas.SetScaleWithScreen({400.f, 300.f});
  // 800 / 400 and 600 / 300 both give 2, while the canvas size stays in its own units.
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.f);
  EXPECT_EQ(canvas.Size(), glm::vec2(400.f, 300.f));
  // The panel's corner moves to (200, 200) and the child measures 40 × 20 on the screen, so it
  // ends at (240, 220).
  EXPECT_TRUE(cr.ContainsScreenPoint({239.f, 219.f}));
  // Moving by screen position puts the pivot there whatever the scale.
  cr.SetScreenPosition({300.f, 300.f});
  EXPECT_NEAR(cr.ScreenPivot().x, 300.f, 1e-3f);
  EXPECT_NEAR(cr.ScreenPivot().y, 300.f, 1e-3f);
  // A widget scaled to nothing cannot be hit.
  cr.SetScale({0.f, 0.f});
  // The point tested is the pivot itself, the one place a shrinking widget would keep to the last.
  EXPECT_FALSE(cr.ContainsScreenPoint({300.f, 300.f}));
}

TEST_F(PointerTest, ClickingAButtonRunsItsListenersOnlyWhenReleasedOverIt) {
  auto& o = Widget("ok", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
  o.AddComponent<Image>();
  auto& b = o.AddComponent<Button>();
  int clicks = 0;
  std::vector<bool> presses;
  b.Clicked().AddListener([&] { ++clicks; });
  b.PressChanged().AddListener([&](bool down) { presses.push_back(down); });

  // The button covers 300 to 500 across and 250 to 350 down.
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(clicks, 1);
  ui.Tap({100.f, 100.f});
  EXPECT_EQ(clicks, 1) << "a tap beside it";
  ui.PointerDown(0, {400.f, 300.f});
  EXPECT_TRUE(b.IsPressed());
  // Leaves the button with the pointer still down. The release out there ends the press but does
  // not count as a click.
  ui.PointerMove(0, {600.f, 300.f});
  ui.PointerUp(0, {600.f, 300.f});
  EXPECT_EQ(clicks, 1) << "pressed but let go beside it";
  // One pair comes from the first tap and one from the press that was dragged off; the tap beside
  // the button adds nothing.
  EXPECT_EQ(presses, (std::vector<bool>{true, false, true, false}));

  b.SetInteractable(false);
  ui.Tap({400.f, 300.f});
  // Click reports whether it ran the listeners. It refuses a disabled button just as a tap does,
  // and below an inactive one too.
  EXPECT_FALSE(b.Click());
  EXPECT_EQ(clicks, 1);
  b.SetInteractable(true);
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(clicks, 2);
  o.SetActive(false);
  ui.Tap({400.f, 300.f});
  EXPECT_FALSE(b.Click());
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, ListenersCanBeRemovedOneByOneOrAllAtOnceEvenDuringAClick) {
  // No Image is needed here because the test calls Click directly and does no hit testing.
  auto& b = Widget("b").AddComponent<Button>();
  std::vector<int> calls;
  auto first = b.Clicked().AddListener([&] { calls.push_back(1); });
  b.Clicked().AddListener([&] { calls.push_back(2); });
  b.Click();
  // AddListener returns a handle, and removing by it leaves the other listener in place: 1 and 2
  // on the first click, only 2 on the second.
  b.Clicked().RemoveListener(first);
  b.Click();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
  b.Clicked().RemoveAllListeners();
  EXPECT_EQ(b.Clicked().ListenerCount(), 0u);
  b.Click();
  EXPECT_EQ(calls.size(), 3u);

  // A listener that clears the list (a tutorial step moving on) stops the ones after it.
  calls.clear();
  // This listener empties the list while the click is still going through it. The one added after
  // it must not run, and the second click finds nothing to call, so 3 is recorded once.
  b.Clicked().AddListener([&] {
    calls.push_back(3);
    b.Clicked().RemoveAllListeners();
  });
  b.Clicked().AddListener([&] { calls.push_back(4); });
  b.Click();
  b.Click();
  EXPECT_EQ(calls, (std::vector<int>{3}));
  // Takes the place of whatever listeners there were, so the click below records just 5.
  b.Clicked().SetOnlyListener([&] { calls.push_back(5); });
  b.Click();
  EXPECT_EQ(calls, (std::vector<int>{3, 5}));
}

TEST_F(PointerTest, TheTopmostSiblingGetsThePointerAndOrderFollowsTheNodeTree) {
  auto& under = Widget("under");
  under.AddComponent<Image>();
  auto& a = under.AddComponent<Button>();
  auto& over = Widget("over");
  over.AddComponent<Image>();
  auto& b = over.AddComponent<Button>();
  int ca = 0, cb = 0;
  a.Clicked().AddListener([&] { ++ca; });
  b.Clicked().AddListener([&] { ++cb; });
  // Both widgets have the default placement, 100 × 100 in the middle of the screen, so this point
  // lies in both and sibling order decides.
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(cb, 1);
  EXPECT_EQ(ca, 0);
  // As the first sibling, "over" is drawn before "under" and so lies beneath it.
  over.Node().SetSiblingIndex(0);
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(ca, 1);
  // Re-parented under "under", "over" is drawn after it again.
  over.Node().SetParent(&under.Node(), false);
  // Puts it back on the centre of its new parent, so that the tap still lands on both.
  over.FindComponent<RectNode>()->SetAnchoredPosition({0.f, 0.f});
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(cb, 2);
}

TEST_F(PointerTest, AHigherSortOrderCanvasIsOnTopWhenEverItWasMade) {
  // Made after the fixture's canvas but before the hud widget, which shows that a tie in sort
  // order is settled by the canvases and not by the age of their widgets.
  auto& popupRoot = rt.CreateObject("popup canvas");
  auto& popup = popupRoot.AddComponent<Canvas>();
  auto& hud = Widget("hud");
  hud.AddComponent<Image>();
  auto& box = Widget(popupRoot, "box");
  box.AddComponent<Image>();
  EXPECT_EQ(&ui.Raycast({400.f, 300.f})->Owner(), &box) << "same order: the later canvas";
  canvas.SetSortOrder(5);
  EXPECT_EQ(&ui.Raycast({400.f, 300.f})->Owner(), &hud);
  // Raycast gives just the topmost hit, while RaycastAll also returns the box beneath it.
  EXPECT_EQ(ui.RaycastAll({400.f, 300.f}).size(), 2u);
  // Switching off the Canvas component alone is enough to take it out of the list; its object
  // stays active.
  popup.SetEnabled(false);
  EXPECT_EQ(ui.Canvases().size(), 1u);
}

TEST_F(PointerTest, ALabelOnAButtonPassesThePressToTheButtonAndNonTargetsLetItThrough) {
  auto& o = Widget("button");
  o.AddComponent<Image>();
  auto& b = o.AddComponent<Button>();
  auto& label = Widget(o, "label");
  label.AddComponent<Text>().SetText("OK");
  int clicks = 0;
  b.Clicked().AddListener([&] { ++clicks; });
  // The label is the topmost hit, but it has no button of its own, so the press goes up to its
  // parent.
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(&ui.Raycast({400.f, 300.f})->Owner(), &label);

  // A picture over the button that does not catch the pointer.
  auto& glow = Widget("glow");
  glow.AddComponent<Image>().SetRaycastTarget(false);
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(clicks, 2);
  // One that does blocks it.
  glow.FindComponent<Image>()->SetRaycastTarget(true);
  // The count stays at 2 because glow is a sibling of the button and not its child, so the press
  // it catches is not handed on to the button.
  ui.Tap({400.f, 300.f});
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, PointerOverUIFollowsFingersAndTheMouse) {
  // Stretched across the top and 80 px high, so y = 40 is over the bar and y = 300 is not.
  Widget("hud bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}}).AddComponent<Image>();
  EXPECT_TRUE(ui.IsOverUI({400.f, 40.f}));
  EXPECT_FALSE(ui.IsOverUI({400.f, 300.f}));
  EXPECT_FALSE(ui.IsPointerOverUI()) << "no pointer yet (and the mouse has never moved)";

  // A touch counts once a frame has been stepped, so each touch event here is followed by one.
  input.TouchDown(0, {400.f, 300.f});
  rt.StepFrames(1);
  EXPECT_FALSE(ui.IsPointerOverUI());
  input.TouchMoved(0, {400.f, 40.f});
  rt.StepFrames(1);
  EXPECT_TRUE(ui.IsPointerOverUI());
  EXPECT_TRUE(ui.IsPointerOverUI(0));
  input.TouchUp(0, {400.f, 40.f});
  rt.StepFrames(1);
  EXPECT_FALSE(ui.IsPointerOverUI()) << "no finger on the screen";
  EXPECT_TRUE(ui.IsPointerOverUI(0)) << "where that finger was last";

  // Mouse moves show at once, without a frame, and the mouse counts as a pointer with no button
  // held.
  input.MouseMoved({10.f, 10.f});
  EXPECT_TRUE(ui.IsPointerOverUI());
  EXPECT_TRUE(ui.IsPointerOverUI(engine::input::kMousePointer));
  input.MouseMoved({10.f, 500.f});
  EXPECT_FALSE(ui.IsPointerOverUI(engine::input::kMousePointer));
  // A hidden canvas covers nothing.
  input.MouseMoved({10.f, 10.f});
  // The mouse is where it was over the bar before, so only the hidden canvas can change the
  // answer.
  canvasObject.SetActive(false);
  EXPECT_FALSE(ui.IsPointerOverUI());
}

TEST_F(PointerTest, TouchesThroughTheInputServiceReachButtonsAtTheNextFrame) {
  auto& o = Widget("b");
  o.AddComponent<Image>();
  int clicks = 0;
  o.AddComponent<Button>().Clicked().AddListener([&] { ++clicks; });
  // Down and up arrive before the same frame and both have to be handled in it, in order, to make
  // a click. The 1 px slip between them does no harm.
  input.TouchDown(0, {400.f, 300.f});
  input.TouchUp(0, {401.f, 300.f});
  EXPECT_EQ(clicks, 0);
  rt.StepFrames(1);
  EXPECT_EQ(clicks, 1);
  // The mouse click is spread over two frames instead, and still counts once.
  input.MouseButtonDown(0, {400.f, 300.f});
  rt.StepFrames(1);
  input.MouseButtonUp(0, {400.f, 300.f});
  rt.StepFrames(1);
  EXPECT_EQ(clicks, 2);
}

// A component of the game's kind: it receives the pointer on an area and moves a stick.
struct TouchArea : engine::SceneComponent, PointerHandler {
  // Has to be set before the first touch, since the handlers below use it without checking.
  engine::Ref<Joystick> stick;
  // Moves the handle under the finger first, then makes that point the stick's centre, so drags
  // are measured from where the finger landed.
  void OnPointerDown(const PointerEvent& e) override {
    stick->FindComponent<RectNode>()->SetScreenPosition(e.position);
    stick->SetStartPosition(e.position);
  }
  // The pointer events come to the area and not to the stick, so drags and the release have to be
  // passed on.
  void OnDrag(const PointerEvent& e) override { stick->OnDrag(e); }
  void OnPointerUp(const PointerEvent& e) override { stick->OnPointerUp(e); }
};

TEST_F(PointerTest, TheJoystickWritesTheAxesFromWhereverItsCentreWasPut) {
  auto& area = Widget("left half", {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}});
  // Fully transparent, yet it still catches the pointer across the left half of the screen.
  area.AddComponent<Image>().SetAlpha(0.f);
  auto& handle = Widget(area, "handle", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 500}, {60, 60}});
  auto& stick = handle.AddComponent<Joystick>();
  stick.movementRange = 50.f;
  auto& touch = area.AddComponent<TouchArea>();
  touch.stick = engine::Ref<Joystick>(&stick);

  input.TouchDown(0, {200.f, 300.f});
  input.TouchMoved(0, {225.f, 300.f});
  rt.StepFrames(1);
  // 25 px of a 50 px range gives 0.5.
  EXPECT_NEAR(input.AxisRaw("Horizontal"), 0.5f, 1e-4f);
  EXPECT_NEAR(input.AxisRaw("Vertical"), 0.f, 1e-4f);
  input.TouchMoved(0, {200.f, 100.f});  // far up: held at the edge of the range
  rt.StepFrames(1);
  // The drag is 200 px up but is held at 50, so the axis reads 1 and the handle stops at 300 - 50
  // = 250. Up is positive on the axis, although y grows downwards on the screen.
  EXPECT_NEAR(input.AxisRaw("Vertical"), 1.f, 1e-4f);
  EXPECT_NEAR(input.AxisRaw("Horizontal"), 0.f, 1e-4f);
  EXPECT_NEAR(handle.FindComponent<RectNode>()->ScreenPivot().y, 250.f, 1e-3f);
  input.TouchUp(0, {200.f, 100.f});
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(input.AxisRaw("Vertical"), 0.f);
  // The handle returns to where the finger first landed, not to the y of 500 it was created at.
  EXPECT_NEAR(handle.FindComponent<RectNode>()->ScreenPivot().y, 300.f, 1e-3f) << "back at the centre";
}

TEST_F(PointerTest, AnOnScreenButtonHoldsItsVirtualButton) {
  auto& o = Widget("fire");
  o.AddComponent<Image>();
  o.AddComponent<VirtualButton>().buttonName = "Fire1";
  ui.PointerDown(1, {400.f, 300.f});
  rt.StepFrames(1);
  // Pressed is true for a single frame, while held goes on for as long as the pointer is down.
  EXPECT_TRUE(input.ButtonPressed("Fire1"));
  rt.StepFrames(1);
  EXPECT_TRUE(input.ButtonHeld("Fire1"));
  EXPECT_FALSE(input.ButtonPressed("Fire1"));
  // The pointer is still down at this point, so without letting go by itself the hidden button
  // would leave "Fire1" held.
  o.SetActive(false);  // hidden while held: it lets go
  rt.StepFrames(1);
  EXPECT_TRUE(input.ButtonReleased("Fire1"));
  // Ends the pointer that is still down, after its button has already let go.
  ui.PointerUp(1, {400.f, 300.f});
}

}  // namespace
