/*
 * Checks the input service from raw keys, mouse, touch and controllers up to named buttons, axes,
 * rebinding and gestures. Tests feed events to the service directly and then step the runtime.
 * Pressed, held and released states of buttons change when a frame starts, and taps and swipes are
 * delivered as frames are stepped, whereas raw axis values can be read right after the event. The
 * fixtures hold one runtime with its service, and the gesture fixture adds lists that collect taps
 * and swipes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TempDir.h"

using engine::input::Input;
using engine::input::Key;
using engine::input::PadAxis;
using engine::input::PadButton;

namespace {

// Every test gets a fresh data folder first: the input service reads rebound keys from it.
class InputTest : public ::testing::Test {
 protected:
  // Members are built in the order written, and the order matters: the folder comes before the
  // runtime that reads bindings from it, and the runtime before the reference to its input
  // service.
  testing_support::TempDir dir;
  engine::Runtime rt;
  Input& in = Input::Get();

  // All three states in one value, so a test compares them together and an unexpected press or
  // release cannot slip by.
  struct Frame {
    bool held, pressed, released;
    friend bool operator==(const Frame&, const Frame&) = default;
  };
  Frame Jump() const { return {in.ButtonHeld("Jump"), in.ButtonPressed("Jump"), in.ButtonReleased("Jump")}; }
};

TEST_F(InputTest, PressedOnlyInTheFrameAfterTheKeyWentDownHeldUntilItGoesUp) {
  in.KeyDown(Key::Space);
  EXPECT_EQ(Jump(), (Frame{false, false, false})) << "nothing changes before the frame starts";
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{true, true, false}));
  in.KeyDown(Key::Space);  // key repeat while held
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{true, false, false}));
  in.KeyUp(Key::Space);
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{false, false, true}));
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{false, false, false}));
}

TEST_F(InputTest, AQuickTapBetweenTwoFramesIsStillSeenAsPressAndRelease) {
  in.KeyDown(Key::Space);
  in.KeyUp(Key::Space);
  rt.StepFrames(1);
  // Held is false because the key is already up when the frame starts, but both changes since the
  // last frame are still reported.
  EXPECT_EQ(Jump(), (Frame{false, true, true}));
  EXPECT_TRUE(in.KeyPressed(Key::Space));
  EXPECT_TRUE(in.KeyReleased(Key::Space));
  EXPECT_FALSE(in.KeyHeld(Key::Space));
}

TEST_F(InputTest, AButtonFedByManySourcesIsPressedOnceWhileAnyHoldsIt) {
  // Key, controller button and on-screen button all feed "Jump".
  in.KeyDown(Key::Space);
  rt.StepFrames(1);
  EXPECT_TRUE(in.ButtonPressed("Jump"));
  in.PadButtonDown(0, PadButton::South);
  in.SetVirtualButton("Jump", true);
  // The key lets go only after two other sources have taken over, all before one frame, so the
  // button has no gap and reports neither a release nor a new press.
  in.KeyUp(Key::Space);
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{true, false, false})) << "a second source does not press again";
  in.PadButtonUp(0, PadButton::South);
  rt.StepFrames(1);
  // The on-screen button still holds it after the controller has let go.
  EXPECT_TRUE(in.ButtonHeld("Jump"));
  in.SetVirtualButton("Jump", false);
  rt.StepFrames(1);
  EXPECT_EQ(Jump(), (Frame{false, false, true}));
}

TEST_F(InputTest, MouseButtonsAreKeysAndTheLeftOneIsAPointer) {
  in.MouseButtonDown(0, {10.f, 20.f});
  rt.StepFrames(1);
  EXPECT_TRUE(in.ButtonPressed("Fire1"));
  ASSERT_EQ(in.PointerChanges().size(), 1u);
  EXPECT_EQ(in.PointerChanges()[0].pointer, engine::input::kMousePointer);
  EXPECT_EQ(in.PointerChanges()[0].position, glm::vec2(10.f, 20.f));
  in.MouseButtonDown(2, {10.f, 20.f});
  rt.StepFrames(1);
  EXPECT_TRUE(in.ButtonPressed("Fire3"));
  // The list covers one frame, so the earlier press is gone from it. Mouse button 2 works as a key
  // but adds no pointer change.
  EXPECT_TRUE(in.PointerChanges().empty());
}

TEST_F(InputTest, KeyAxesReadRawAtOnceAndSmoothedOverTime) {
  in.KeyDown(Key::D);
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), 1.f);
  EXPECT_NEAR(in.Axis("Horizontal"), 3.f / 60.f, 1e-5f);  // sensitivity 3 per second
  // After 31 frames the smoothed value would be 31 * 0.05 = 1.55, so it is held at the limit of 1.
  rt.StepFrames(30);
  EXPECT_FLOAT_EQ(in.Axis("Horizontal"), 1.f);
  in.KeyDown(Key::A);  // both sides cancel
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), 0.f);
  in.KeyUp(Key::D);  // only the other side: snaps through zero
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), -1.f);
  // Snapping drops what was left of the rightward value, so the first frame to the left starts
  // from 0 and gives -0.05.
  EXPECT_NEAR(in.Axis("Horizontal"), -3.f / 60.f, 1e-5f);
}

TEST_F(InputTest, ControllerSticksHaveADeadZoneAndStillReachFullTilt) {
  struct Case {
    float stick, expected;
  };
  // Travel beyond the dead zone of 0.19 is stretched to the full range: (0.595 - 0.19) / (1 -
  // 0.19) = 0.405 / 0.81 = 0.5. Values past full tilt, such as 3, are cut to 1.
  const Case cases[] = {{0.f, 0.f},       {0.1f, 0.f}, {0.19f, 0.f}, {0.595f, 0.5f},
                        {-0.595f, -0.5f}, {1.f, 1.f},  {-1.f, -1.f}, {3.f, 1.f}};
  for (const Case& c : cases) {
    // No frame is stepped in this loop: stick values count at once, in the smoothed reading too.
    in.PadAxisMoved(0, PadAxis::LeftY, c.stick);
    EXPECT_NEAR(in.AxisRaw("Vertical"), c.expected, 1e-4f) << "stick " << c.stick;
    EXPECT_NEAR(in.Axis("Vertical"), c.expected, 1e-4f) << "analog values are not smoothed";
  }
}

TEST_F(InputTest, TheStrongestSourceOfAnAxisWins) {
  in.PadAxisMoved(0, PadAxis::LeftX, -0.6f);
  in.SetVirtualAxis("Horizontal", 0.3f);
  // Strength is the distance from zero, whatever the sign. The dead zone turns -0.6 into about
  // -0.51, which still beats 0.3; the virtual axis has no dead zone, so 0.9 below reads as 0.9.
  EXPECT_LT(in.AxisRaw("Horizontal"), -0.4f);
  in.SetVirtualAxis("Horizontal", 0.9f);
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), 0.9f);
  in.KeyDown(Key::Left);
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), -1.f);
}

TEST_F(InputTest, PullingAControllerOutLetsGoOfItsButtonsAndSticks) {
  in.PadConnected(1);
  in.PadButtonDown(1, PadButton::West);
  in.PadAxisMoved(1, PadAxis::LeftX, 1.f);
  rt.StepFrames(1);
  EXPECT_TRUE(in.ButtonHeld("Fire1"));
  EXPECT_EQ(in.PadCount(), 1);
  // No button up or stick return is sent. The service has to let go by itself, or the button would
  // stay held with nothing left to release it.
  in.PadDisconnected(1);
  rt.StepFrames(1);
  EXPECT_FALSE(in.ButtonHeld("Fire1"));
  EXPECT_TRUE(in.ButtonReleased("Fire1"));
  EXPECT_FLOAT_EQ(in.AxisRaw("Horizontal"), 0.f);
  EXPECT_EQ(in.PadCount(), 0);
}

TEST_F(InputTest, UnknownNamesReadNothingAndAreReportedOnce) {
  engine::LogCapture log;
  EXPECT_FALSE(in.ButtonHeld("Fly"));
  EXPECT_FALSE(in.ButtonPressed("Fly"));
  EXPECT_FLOAT_EQ(in.AxisRaw("Sideways"), 0.f);
  // Two different queries used the name, yet it is logged once, so a query made in every frame
  // does not flood the log.
  EXPECT_EQ(log.Count("'Fly'"), 1);
  EXPECT_EQ(log.Count("'Sideways'"), 1);
}

TEST_F(InputTest, ReboundKeysAreKeptInThePrefsAndSurviveARestart) {
  ASSERT_TRUE(in.RebindButton("Jump", {Key::J, Key::K}));
  ASSERT_TRUE(in.RebindAxis("Horizontal", {Key::L}, {Key::H}));
  EXPECT_EQ(engine::PrefsStore::GetString("input.Jump"), "j,k");
  EXPECT_FALSE(in.RebindButton("Fly", {Key::F}));

  engine::PrefsStore::Reload();  // the next start of the game reads the file again
  // A second runtime while the fixture's is still alive: Input::Get() now gives the service of the
  // newer one, and the old reference keeps naming the first.
  engine::Runtime next;
  Input& again = Input::Get();
  ASSERT_NE(&again, &in);
  EXPECT_EQ(again.FindButton("Jump")->keys, (std::vector<Key>{Key::J, Key::K}));
  // The former key goes down as well and stays down, so the last check before the reset can show
  // that it no longer holds the button.
  again.KeyDown(Key::Space);
  again.KeyDown(Key::K);
  // RebindAxis takes the positive keys first and the negative ones second, so this key pulls the
  // axis to -1.
  again.KeyDown(Key::H);
  next.StepFrames(1);
  EXPECT_TRUE(again.ButtonPressed("Jump"));
  EXPECT_FLOAT_EQ(again.AxisRaw("Horizontal"), -1.f);
  again.KeyUp(Key::K);
  next.StepFrames(1);
  EXPECT_FALSE(again.ButtonHeld("Jump")) << "space is no longer a jump key";

  again.ResetBinding("Jump");
  // A reset removes the stored entry instead of writing the default keys into it.
  EXPECT_FALSE(engine::PrefsStore::HasKey("input.Jump"));
  EXPECT_EQ(again.FindButton("Jump")->keys, (std::vector<Key>{Key::Space}));
}

TEST_F(InputTest, ADamagedStoredBindingKeepsTheKeysItCanRead) {
  // Blanks around a name are ignored, but those inside it belong to it, as in "Mouse 1". One
  // unreadable name is skipped and logged without losing the rest or falling back to the defaults.
  engine::PrefsStore::SetString("input.Fire1", "x, warp drive ,Mouse 1");
  engine::LogCapture log;
  // Starts after the log capture, because the stored binding is read and reported while the
  // service starts.
  engine::Runtime next;
  EXPECT_EQ(Input::Get().FindButton("Fire1")->keys, (std::vector<Key>{Key::X, Key::Mouse1}));
  EXPECT_TRUE(log.Contains("warp drive"));
}

TEST(KeyNames, EveryKeyNameReadsBackAsItsKey) {
  // Starts at 1, so value 0 need not have a name. Reading every name back also shows that no two
  // keys share one, as the second would come back as the first.
  for (std::size_t i = 1; i < engine::input::kKeyCount; ++i) {
    const auto k = static_cast<Key>(i);
    ASSERT_FALSE(engine::input::KeyName(k).empty());
    EXPECT_EQ(engine::input::KeyFromName(engine::input::KeyName(k)), k);
  }
  EXPECT_FALSE(engine::input::KeyFromName("").has_value());
  EXPECT_EQ(engine::input::KeyFromName("LEFT SHIFT"), Key::LeftShift);
}

// --- taps and swipes --------------------------------------------------------------------

class GestureTest : public InputTest {
 protected:
  // Filled by the subscriptions made in SetUp. The handlers run while frames are stepped, so a
  // test has to step one after the last touch event before it looks here.
  std::vector<engine::input::Tap> taps;
  std::vector<engine::input::Swipe> swipes;
  void SetUp() override {
    in.SetScreenSize({960.f, 540.f});  // half the reference height: scaled units are doubled
    in.Tapped().Subscribe([this](const engine::input::Tap& t) { taps.push_back(t); });
    in.Swiped().Subscribe([this](const engine::input::Swipe& s) { swipes.push_back(s); });
  }
};

TEST_F(GestureTest, AShortTouchThatStaysPutIsATap) {
  in.TouchDown(0, {100.f, 100.f});
  rt.StepFrames(3);
  // A move of 5 and 3 pixels is small enough to count as staying put; the tap then reports where
  // the finger came up, not where it came down.
  in.TouchMoved(0, {105.f, 103.f});
  in.TouchUp(0, {105.f, 103.f});
  rt.StepFrames(1);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].pointer, 0);
  EXPECT_EQ(taps[0].position, glm::vec2(105.f, 103.f));
  EXPECT_TRUE(swipes.empty());
}

TEST_F(GestureTest, AFingerDraggedAcrossTheScreenIsASwipeFromWhereItCameDown) {
  in.TouchDown(2, {100.f, 400.f});
  rt.StepFrames(2);
  in.TouchMoved(2, {150.f, 300.f});
  rt.StepFrames(2);
  in.TouchUp(2, {160.f, 250.f});
  rt.StepFrames(1);
  ASSERT_EQ(swipes.size(), 1u);
  const auto& s = swipes[0];
  EXPECT_EQ(s.pointer, 2);
  EXPECT_EQ(s.start, glm::vec2(100.f, 400.f));
  // Measured from the first point to the last, whatever came between: 160 - 100 = 60 and 250 - 400
  // = -150. The scaled delta doubles both on this screen.
  EXPECT_EQ(s.delta, glm::vec2(60.f, -150.f));
  EXPECT_EQ(s.scaledDelta, glm::vec2(120.f, -300.f));
  EXPECT_NEAR(s.duration, 4.f / 60.f, 1e-4f);
  EXPECT_TRUE(taps.empty());
}

TEST_F(GestureTest, AFingerHeldStillForLongIsNeitherAndTheMouseCanBeLeftOut) {
  in.TouchDown(0, {10.f, 10.f});
  // 60 frames are one second, too long for a tap, and without movement there is no swipe either.
  rt.StepFrames(60);
  in.TouchUp(0, {10.f, 10.f});
  rt.StepFrames(1);
  EXPECT_TRUE(taps.empty());
  EXPECT_TRUE(swipes.empty());

  in.MouseButtonDown(0, {50.f, 50.f});
  in.MouseButtonUp(0, {50.f, 50.f});
  rt.StepFrames(1);
  EXPECT_EQ(taps.size(), 1u) << "the mouse taps by default";
  in.Gestures().mouseGestures = false;
  in.MouseButtonDown(0, {50.f, 50.f});
  in.MouseButtonUp(0, {50.f, 50.f});
  rt.StepFrames(1);
  // The list is not cleared, so a count still at 1 means the second click added nothing.
  EXPECT_EQ(taps.size(), 1u);
}

}  // namespace
