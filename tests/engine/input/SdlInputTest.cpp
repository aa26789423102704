// The SDL side: real SDL events, and a controller plugged in and pulled out through SDL's
// own virtual-joystick driver (no hardware needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TempDir.h"

using engine::input::Input;
using engine::input::Key;

namespace {

// Zero-initialises the event and fills in the type, keycode and repeat flag, leaving scancode,
// modifiers and window id at 0. SDL sets repeat to a non-zero value when a keydown comes from a
// key being held rather than from a new press.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// Declaration order matters: in is bound through Input::Get() after rt has been constructed, and
// since members are destroyed in reverse, dir outlives rt.
class SdlInputTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  engine::Runtime rt;
  Input& in = Input::Get();
};

// KeyHeld is read straight after HandleSdlEvent with no frame in between, so the held state has to
// change as the event is handled. The keypad's Enter is expected to share Key::Return with the
// main one.
TEST_F(SdlInputTest, KeysMapToOurKeyCodesAndRepeatsAreIgnored) {
  struct Case {
    SDL_Keycode sym;
    Key key;
  };
  const Case cases[] = {{SDLK_SPACE, Key::Space},      {SDLK_w, Key::W},     {SDLK_7, Key::Digit7},
                        {SDLK_LSHIFT, Key::LeftShift}, {SDLK_F12, Key::F12}, {SDLK_KP_ENTER, Key::Return}};
  for (const Case& c : cases) {
    EXPECT_TRUE(in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, c.sym)));
    EXPECT_TRUE(in.KeyHeld(c.key)) << engine::input::KeyName(c.key);
    in.HandleSdlEvent(KeyEvent(SDL_KEYUP, c.sym));
    EXPECT_FALSE(in.KeyHeld(c.key));
  }
  // The first press is used up by the first frame. The second keydown has repeat set to 1, so if
  // it counted as a new press, ButtonPressed would be true in the second frame. The key was not
  // released, so Jump must still read as held.
  in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
  rt.StepFrames(1);
  in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, 1));
  rt.StepFrames(1);
  EXPECT_FALSE(in.ButtonPressed("Jump"));
  EXPECT_TRUE(in.ButtonHeld("Jump"));
}

// SDL gives finger positions as fractions of the window, so the screen size has to be set first:
// 0.25 * 800 = 200 and 0.5 * 600 = 300.
TEST_F(SdlInputTest, FingersBecomeSmallPointerNumbersInScreenPixels) {
  in.SetScreenSize({800.f, 600.f});
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  // A large id, so that the pointer number 0 expected below cannot simply be the SDL finger id
  // passed through.
  e.tfinger.fingerId = 987654;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  in.HandleSdlEvent(e);
  // The mouse event SDL makes up from the same touch is not a second pointer.
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  // SDL puts this id in the mouse events it synthesises from touches. HandleSdlEvent must return
  // false for it, and the list below must still hold a single change.
  m.button.which = SDL_TOUCH_MOUSEID;
  m.button.button = SDL_BUTTON_LEFT;
  EXPECT_FALSE(in.HandleSdlEvent(m));
  rt.StepFrames(1);
  ASSERT_EQ(in.PointerChanges().size(), 1u);
  EXPECT_EQ(in.PointerChanges()[0].pointer, 0);
  EXPECT_EQ(in.PointerChanges()[0].position, glm::vec2(200.f, 300.f));
  // The event is reused with its finger id, so the release matches the finger that went down. The
  // list again has size 1 after the next frame: the earlier down change is gone and the up has
  // taken its place.
  e.type = SDL_FINGERUP;
  in.HandleSdlEvent(e);
  rt.StepFrames(1);
  ASSERT_EQ(in.PointerChanges().size(), 1u);
  EXPECT_EQ(in.PointerChanges()[0].kind, engine::input::PointerChange::Kind::Up);
  EXPECT_TRUE(in.ActivePointers().empty());
}

// A click is a tap and a drag is a swipe, from the mouse as from a finger: the same reports
// (where, from where, how far), whichever device the SDL events came from.
TEST_F(SdlInputTest, MouseClicksAndDragsReportTheSameTapsAndSwipesAsFingerTouches) {
  in.SetScreenSize({800.f, 600.f});
  std::vector<engine::input::Tap> taps;
  std::vector<engine::input::Swipe> swipes;
  in.Tapped().Subscribe([&](const engine::input::Tap& t) { taps.push_back(t); });
  in.Swiped().Subscribe([&](const engine::input::Swipe& s) { swipes.push_back(s); });
  // SDL_Event is a union, and motion and button events lay out their fields differently, so the
  // branch fills in the member that matches the type. The state mask marks the left button as held
  // during the drag.
  auto mouse = [&](Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = 0;
      e.motion.state = SDL_BUTTON_LMASK;
      e.motion.x = static_cast<Sint32>(at.x);
      e.motion.y = static_cast<Sint32>(at.y);
    } else {
      e.button.which = 0;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<Sint32>(at.x);
      e.button.y = static_cast<Sint32>(at.y);
    }
    EXPECT_TRUE(in.HandleSdlEvent(e));
  };
  // Divides by the screen size set above, so a pixel position such as (200, 300) goes in as (0.25,
  // 0.5) and should come back out as the same pixels the mouse lambda uses.
  auto finger = [&](Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 4242;
    e.tfinger.x = at.x / 800.f;
    e.tfinger.y = at.y / 600.f;
    EXPECT_TRUE(in.HandleSdlEvent(e));
  };
  struct Gesture {
    const char* what;
    glm::vec2 from, to;
    bool swipe;
  };
  // The tap still moves by (4, 2) pixels, about 4.5 in length, so a little jitter must not turn it
  // into a swipe. The swipe covers (300, -300), about 424 pixels.
  const Gesture gestures[] = {{"tap", {200.f, 300.f}, {204.f, 302.f}, false},
                              {"swipe", {100.f, 500.f}, {400.f, 200.f}, true}};
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.what);
    std::vector<engine::input::Tap> tapsBy[2];
    std::vector<engine::input::Swipe> swipesBy[2];
    // Device 0 is the mouse and 1 the finger. Both run the same sequence with the same number of
    // frames, which is what makes the durations comparable further down.
    for (int device = 0; device < 2; ++device) {
      taps.clear();
      swipes.clear();
      const bool isMouse = device == 0;
      isMouse ? mouse(SDL_MOUSEBUTTONDOWN, g.from) : finger(SDL_FINGERDOWN, g.from);
      rt.StepFrames(2);
      const glm::vec2 mid = (g.from + g.to) * 0.5f;
      isMouse ? mouse(SDL_MOUSEMOTION, mid) : finger(SDL_FINGERMOTION, mid);
      rt.StepFrames(2);
      isMouse ? mouse(SDL_MOUSEMOTION, g.to) : finger(SDL_FINGERMOTION, g.to);
      // The last motion and the release arrive without a frame between them, so the gesture has to
      // end at g.to and not at the midpoint seen in an earlier frame.
      isMouse ? mouse(SDL_MOUSEBUTTONUP, g.to) : finger(SDL_FINGERUP, g.to);
      rt.StepFrames(1);
      tapsBy[device] = taps;
      swipesBy[device] = swipes;
      EXPECT_EQ(taps.size(), g.swipe ? 0u : 1u) << (isMouse ? "mouse" : "finger");
      EXPECT_EQ(swipes.size(), g.swipe ? 1u : 0u) << (isMouse ? "mouse" : "finger");
    }
    // These stop the test on a size mismatch, so checking that the mouse's list is not empty is
    // enough before indexing the finger's list as well.
    ASSERT_EQ(tapsBy[0].size(), tapsBy[1].size());
    ASSERT_EQ(swipesBy[0].size(), swipesBy[1].size());
    if (!g.swipe && !tapsBy[0].empty()) {
      EXPECT_EQ(tapsBy[0][0].pointer, engine::input::kMousePointer);
      EXPECT_EQ(tapsBy[1][0].pointer, 0);
      EXPECT_NEAR(tapsBy[0][0].position.x, g.to.x, 0.01f);
      EXPECT_NEAR(tapsBy[0][0].position.y, g.to.y, 0.01f);
      EXPECT_NEAR(tapsBy[1][0].position.x, g.to.x, 0.01f);
      EXPECT_NEAR(tapsBy[1][0].position.y, g.to.y, 0.01f);
    }
    if (g.swipe && !swipesBy[0].empty()) {
      for (const auto& s : {swipesBy[0][0], swipesBy[1][0]}) {
        EXPECT_NEAR(s.start.x, g.from.x, 0.01f);
        EXPECT_NEAR(s.start.y, g.from.y, 0.01f);
        EXPECT_NEAR(s.delta.x, g.to.x - g.from.x, 0.01f);
        EXPECT_NEAR(s.delta.y, g.to.y - g.from.y, 0.01f);
        // scaledDelta is expressed for a screen 1080 high: the swipe's y delta is 200 - 500 =
        // -300, and -300 * 1080 / 600 = -540.
        EXPECT_NEAR(s.scaledDelta.y, (g.to.y - g.from.y) * 1080.f / 600.f, 0.05f);
      }
      EXPECT_FLOAT_EQ(swipesBy[0][0].duration, swipesBy[1][0].duration);
    }
  }
}

TEST_F(SdlInputTest, AControllerPluggedInDrivesTheAxesAndPullingItOutReleasesThem) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    GTEST_SKIP() << "SDL controllers unavailable: " << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);  // our handle to move its sticks
  ASSERT_NE(joy, nullptr) << SDL_GetError();

  // SDL_GameControllerUpdate makes SDL read the current controller state, which queues the events;
  // the loop then hands them to Input. Without a pump, attaching, moving or detaching the virtual
  // controller would not reach in.
  auto pump = [&] {
    SDL_Event e;
    SDL_GameControllerUpdate();
    while (SDL_PollEvent(&e)) in.HandleSdlEvent(e);
  };
  pump();
  EXPECT_EQ(in.PadCount(), 1);

  // SDL's Y axis is negative when pushed up, while Vertical is positive for up, so -32767 has to
  // come out as about +1.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // stick pushed up
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  pump();
  rt.StepFrames(1);
  EXPECT_NEAR(in.AxisRaw("Vertical"), 1.f, 1e-3f);
  EXPECT_TRUE(in.ButtonPressed("Jump"));

  engine::LogCapture log;
  // The stick is still pushed and the button still down when the device goes away. No release is
  // sent by hand, so the disconnect itself has to bring Jump and Vertical back to rest.
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  pump();
  rt.StepFrames(1);
  EXPECT_EQ(in.PadCount(), 0);
  EXPECT_FALSE(in.ButtonHeld("Jump"));
  EXPECT_FLOAT_EQ(in.AxisRaw("Vertical"), 0.f);
  EXPECT_TRUE(log.Contains("disconnected"));
  // Called by hand because rt is destroyed only after the test body, and by then the controller
  // subsystem has been quit.
  in.OnShutdown();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
