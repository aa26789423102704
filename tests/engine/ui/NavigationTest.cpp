// Keyboard and controller navigation through the real UI system, fed by the input service.
#include <imgui.h>

#include "engine/ui/Button.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine::ui;
using engine::input::Key;
using engine::input::PadButton;
using ui_test::Place;

namespace {

// Buttons are placed by their centre and measure 80 × 40, so one at (100, 100) spans 60 to 140
// across and 80 to 120 down. The distances in the tests below are between such centres.
class NavigationTest : public ui_test::UiTest {
 protected:
  // A button as the game builds one: a rectangle with a picture that catches the pointer.
  Button& MakeButton(engine::SceneObject& parent, const std::string& name, glm::vec2 at, int* clicks = nullptr) {
    auto& o = Widget(parent, name, {{0, 0}, {0, 0}, {0.5f, 0.5f}, at, {80, 40}});
    o.AddComponent<Image>();
    auto& b = o.AddComponent<Button>();
    // The listener keeps the caller's pointer, so the counter has to outlive any click on the
    // button.
    if (clicks) b.Clicked().AddListener([clicks] { ++*clicks; });
    return b;
  }
  Button& MakeButton(const std::string& name, glm::vec2 at, int* clicks = nullptr) {
    return MakeButton(canvasObject, name, at, clicks);
  }
  // Steps one frame while the key is down. No frame follows the release, so a test looks at the
  // state that the press itself left behind.
  void Press(Key k) {
    input.KeyDown(k);
    rt.StepFrames(1);
    input.KeyUp(k);
  }
  // The same sequence as Press, for a button of controller 0.
  void Pad(PadButton b) {
    input.PadButtonDown(0, b);
    rt.StepFrames(1);
    input.PadButtonUp(0, b);
  }
  // Gives the name of the object that owns the selected widget, or "(none)" when nothing has the
  // focus, so that checks need no null test.
  std::string SelectedName() const { return ui.Selected() ? ui.Selected()->Owner().Name() : "(none)"; }
};

TEST_F(NavigationTest, TabWalksTheButtonsInTreeOrderAndShiftTabWalksBack) {
  MakeButton("a", {100, 100});
  MakeButton("b", {300, 100});
  MakeButton("c", {100, 300});
  EXPECT_EQ(SelectedName(), "(none)");
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "a") << "the first widget of the top canvas";
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "b");
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "c");
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "a") << "round again";
  // Shift is not released again, so both presses below walk backwards: from a round to c, then to
  // b.
  input.KeyDown(Key::LeftShift);
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "c");
  Press(Key::Tab);
  EXPECT_EQ(SelectedName(), "b");
}

TEST_F(NavigationTest, ArrowsStickAndDpadPickTheNearestWidgetThatWay) {
  // . n .
  // w c e   far-e (further right on the same row)
  // . s .   se (down and right)
  MakeButton("c", {300, 300});
  MakeButton("n", {300, 150});
  MakeButton("s", {300, 450});
  MakeButton("w", {150, 300});
  MakeButton("e", {450, 300});
  MakeButton("far-e", {650, 300});
  MakeButton("se", {450, 450});
  struct Case {
    const char* from;
    Key key;
    const char* to;
  };
  // The cases cover a near widget winning over a far one (c goes right to e, 150 px away, not to
  // far-e at 350) and a direction with nothing in it (up from n), where the focus stays put.
  const Case cases[] = {
      {"c", Key::Up, "n"},        {"c", Key::Down, "s"},   {"c", Key::Left, "w"}, {"c", Key::Right, "e"},
      {"e", Key::Right, "far-e"}, {"s", Key::Right, "se"}, {"n", Key::Up, "n"},   {"e", Key::Down, "se"},
  };
  for (const Case& c : cases) {
    // Selecting the start by hand keeps each case independent of where the previous one ended.
    ASSERT_TRUE(ui.Select(rt.Scenes().Active()->Find(std::string("Canvas/") + c.from)->FindComponent<Button>()));
    Press(c.key);
    EXPECT_EQ(SelectedName(), c.to) << "from " << c.from << " with " << engine::input::KeyName(c.key);
  }
  ASSERT_TRUE(ui.Select(rt.Scenes().Active()->Find("Canvas/c")->FindComponent<Button>()));
  Pad(PadButton::DpadRight);
  EXPECT_EQ(SelectedName(), "e");
  input.PadAxisMoved(0, engine::input::PadAxis::LeftY, -1.f);  // stick down
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "se");
  rt.StepFrames(3);
  EXPECT_EQ(SelectedName(), "se") << "a held stick is one push";
  // The stick has to come back to the centre before another push counts. The push to the left then
  // goes from se to s, on the same row.
  input.PadAxisMoved(0, engine::input::PadAxis::LeftY, 0.f);
  rt.StepFrames(1);
  input.PadAxisMoved(0, engine::input::PadAxis::LeftX, -1.f);
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "s");
}

TEST_F(NavigationTest, EnterSpaceAndPadAClickTheFocusedButtonOnly) {
  int a = 0, b = 0;
  MakeButton("a", {100, 100}, &a);
  MakeButton("b", {300, 100}, &b);
  // With nothing focused, Return only selects the first widget, so the click count stays at 0
  // until the second press.
  Press(Key::Return);
  EXPECT_EQ(SelectedName(), "a") << "the first press shows the focus";
  EXPECT_EQ(a, 0);
  Press(Key::Return);
  EXPECT_EQ(a, 1);
  // Right moves the focus from a to b, then Space and the pad button click b once each. That gives
  // b two clicks and leaves a at one.
  Press(Key::Right);
  Press(Key::Space);
  Pad(PadButton::South);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST_F(NavigationTest, DisabledHiddenCoveredAndOptedOutWidgetsAreSkipped) {
  MakeButton("a", {100, 100});
  MakeButton("off", {200, 100}).SetInteractable(false);
  MakeButton("hidden", {300, 100}).Owner().SetActive(false);
  MakeButton("b", {400, 100});
  MakeButton("under", {600, 100});
  // A panel over "under" that catches the pointer hides it from navigation too.
  Widget("panel", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {600, 100}, {200, 200}}).AddComponent<Image>();
  auto& hudObject = rt.CreateObject("Hud");
  hudObject.AddComponent<Canvas>().SetNavigable(false);
  MakeButton(hudObject, "hud", {100, 500});

  // Navigable holds just the widgets that the focus can reach, in walking order. The panel spans
  // 500 to 700 across and 0 to 200 down, so it covers the whole of "under".
  std::vector<std::string> order;
  for (Selectable* s : ui.Navigable()) order.push_back(s->Owner().Name());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  Press(Key::Tab);
  // From a, the move passes over the disabled and the hidden button at 200 and 300 and lands on b
  // at 400.
  Press(Key::Right);
  EXPECT_EQ(SelectedName(), "b");
  Press(Key::Right);
  EXPECT_EQ(SelectedName(), "b") << "nothing reachable further right";
}

TEST_F(NavigationTest, TheTopCanvasComesFirst) {
  MakeButton("low", {100, 100});
  auto& top = rt.CreateObject("Top");
  top.AddComponent<Canvas>().SetSortOrder(5);
  MakeButton(top, "high", {400, 400});
  // With nothing selected, an arrow enters the UI at the first widget of the top canvas. Sort
  // order 5 puts "high" ahead of "low", although "low" was made first.
  Press(Key::Down);
  EXPECT_EQ(SelectedName(), "high");
}

TEST_F(NavigationTest, EscapeAndPadBRaiseBackForOneFrameButNotWhileTyping) {
  int backs = 0;
  ui.BackRequested.Subscribe([&] { ++backs; });
  Press(Key::Escape);
  EXPECT_EQ(backs, 1);
  // Still true because Press stepped a single frame; the next frame clears it.
  EXPECT_TRUE(ui.BackPressed());
  rt.StepFrames(1);
  EXPECT_FALSE(ui.BackPressed());
  Pad(PadButton::East);
  EXPECT_EQ(backs, 2);

  auto& field = Widget("name", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {400, 400}, {200, 40}}).AddComponent<InputField>();
  field.Focus();
  // The field uses up this Escape to end its edit, so no back request goes out and the count stays
  // at 2.
  Press(Key::Escape);
  EXPECT_EQ(backs, 2) << "Escape ends the edit first";
  EXPECT_FALSE(field.IsFocused());
}

TEST_F(NavigationTest, WhenTheFocusedWidgetGoesAwayTheNearestTakesTheFocus) {
  MakeButton("a", {100, 100});
  auto& b = MakeButton("b", {300, 100});
  MakeButton("c", {340, 300});
  MakeButton("d", {700, 500});
  ASSERT_TRUE(ui.Select(&b));
  b.Owner().SetActive(false);
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "a") << "a is 200 px away, c about 204";
  // Now a drops out at (100, 100), with b already hidden. The distance to c is about 312 px and to
  // d about 721, so c is next.
  ui.Selected()->SetInteractable(false);
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "c");
  // The focused object is gone before the next frame runs, so the UI has to find a successor
  // without it. Only d is left.
  engine::DestroyImmediate(ui.Selected()->Owner());
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "d");
  // A press of the pointer hides the focus.
  input.MouseButtonDown(0, {10, 10});
  rt.StepFrames(1);
  EXPECT_EQ(SelectedName(), "(none)");
}

TEST_F(NavigationTest, ASliderTakesTheArrowsAlongItAndPassesTheOthersOn) {
  auto& o = Widget("volume", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {300, 100}, {200, 30}});
  auto& slider = o.AddComponent<Slider>();
  slider.SetValue(0.5f);
  MakeButton("ok", {300, 300});
  ASSERT_TRUE(ui.Select(&slider));
  Press(Key::Right);
  // One press moves the value by 0.1, and the two to the left then take it from 0.6 to 0.4.
  EXPECT_NEAR(slider.Value(), 0.6f, 1e-5f);
  Press(Key::Left);
  Press(Key::Left);
  EXPECT_NEAR(slider.Value(), 0.4f, 1e-5f);
  EXPECT_EQ(SelectedName(), "volume");
  // Down runs across the slider, so it moves the focus to the button below and does not change the
  // value.
  Press(Key::Down);
  EXPECT_EQ(SelectedName(), "ok");
}

TEST_F(NavigationTest, TheFocusedWidgetIsRingedWhenDrawn) {
  // This fixture has no ImGui context of its own, so the test makes one and must close the frame
  // and destroy it at the end.
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800.f, 600.f);
  io.IniFilename = nullptr;
  unsigned char* pixels;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::NewFrame();
  ImDrawList* list = ImGui::GetForegroundDrawList();
  auto& b = MakeButton("a", {200, 200});
  MakeButton("b", {500, 200});
  DrawCanvases(rt, list, {800.f, 600.f});
  // The vertex count without a focus ring, used below to tell the ring from the widgets.
  const int plain = list->VtxBuffer.Size;
  ASSERT_TRUE(ui.Select(&b));
  // Resetting empties the list together with its clip and texture stacks, so both are pushed again
  // before anything is drawn.
  list->_ResetForNewFrame();
  list->PushClipRectFullScreen();
  list->PushTextureID(io.Fonts->TexID);
  DrawOptions opts;
  opts.focusRingOffset = 5.f;
  DrawCanvases(rt, list, {800.f, 600.f}, opts);
  ASSERT_GT(list->VtxBuffer.Size, plain);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  // The two buttons give the same vertices as before, so those from index plain onwards belong to
  // the ring.
  for (int i = plain; i < list->VtxBuffer.Size; ++i) {
    const ImVec2 p = list->VtxBuffer[i].pos;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Button a spans 160…240 × 180…220; the ring runs 5 px outside it (and half its width).
  EXPECT_NEAR(x0, 155.f, 2.5f);
  EXPECT_NEAR(x1, 245.f, 2.5f);
  EXPECT_NEAR(y0, 175.f, 2.5f);
  EXPECT_NEAR(y1, 225.f, 2.5f);
  ImGui::EndFrame();
  ImGui::DestroyContext(ctx);
}

}  // namespace
