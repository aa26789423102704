// Recording what reaches the input service and feeding it back: a fresh service fed the
// recorded events frame by frame reads exactly as the first one did.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TempDir.h"

using engine::input::Input;
using engine::input::InputEvent;
using engine::input::Key;
using engine::input::PadAxis;
using engine::input::PadButton;

namespace {

// Groups events by frame. They gather in pending until OnInputFrame closes the group, so frames[i]
// holds what arrived before frame i and times[i] holds the length of that frame. Both lists grow
// together and can be replayed by one index.
struct Collector : engine::input::InputObserver {
  std::vector<std::vector<InputEvent>> frames;  // the events before each frame
  std::vector<float> times;
  std::vector<InputEvent> pending;
  void OnInputEvent(const InputEvent& e) override { pending.push_back(e); }
  void OnInputFrame(float dt) override {
    frames.push_back(std::move(pending));
    // A moved-from vector is valid but its contents are unspecified, so it is emptied before it is
    // used again.
    pending.clear();
    times.push_back(dt);
  }
};

// What the game can read after a frame, as text so a difference shows itself.
std::string Reading(Input& in, int taps, int swipes) {
  // Taps and swipes reach the game as callbacks and cannot be read back from the service, so the
  // caller counts them and passes the totals in.
  std::ostringstream s;
  s << "jump " << in.ButtonHeld("Jump") << in.ButtonPressed("Jump") << in.ButtonReleased("Jump") << " fire1 "
    << in.ButtonHeld("Fire1") << in.ButtonPressed("Fire1") << " eat " << in.ButtonPressed("Eat") << " h "
    << in.Axis("Horizontal") << " v " << in.Axis("Vertical") << " mouse " << in.MousePosition().x << ","
    << in.MousePosition().y << " delta " << in.MouseDelta().x << "," << in.MouseDelta().y << " wheel "
    << in.WheelDelta() << " focus " << in.FocusLostThisFrame() << in.WindowHasFocus() << " pads " << in.PadCount()
    << " south " << in.PadButtonPressed(PadButton::South) << " screen " << in.ScreenSize().x << " taps " << taps
    << " swipes " << swipes << " pointers";
  // The changes are written in their order, so the same changes in another order read as a
  // difference.
  for (const auto& c : in.PointerChanges())
    s << " " << static_cast<int>(c.kind) << ":" << c.pointer << "@" << c.position.x << "," << c.position.y;
  return s.str();
}

// SDL_Event is a union; the empty braces zero it, so fields that are not set here do not hold
// stray values. The other builders below do the same.
SDL_Event Motion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event MouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, not pixels: 0.5, 0.5 is the middle, or
// 400, 300 on the 800 by 600 screen of the session.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  return e;
}

// A session's input: what arrives before each of its frames.
const std::vector<std::function<void(Input&)>> kSession = {
    [](Input& in) {
      // Comes first, because the finger events later in the session are fractions of this size.
      in.SetScreenSize({800.f, 600.f});
    },
    [](Input& in) {
      in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_w));
      in.HandleSdlEvent(Motion(100, 120, 4, -3));
    },
    [](Input& in) {
      in.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 110, 130));  // moves the mouse first
      in.MouseWheel(2.f);
    },
    [](Input& in) {
      // With the button down since 110, 130 in the step before, this drags 90 pixels to the right.
      in.HandleSdlEvent(Motion(200, 130, 90, 0));
      in.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 200, 130));  // a swipe
      in.HandleSdlEvent(KeyEvent(SDL_KEYUP, SDLK_w));
    },
    [](Input& in) {
      in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 55, 0.5f, 0.5f));
      in.SetVirtualAxis("Horizontal", -0.6f);
      in.SetVirtualButton("Fire1", true);
      in.PadButtonDown(0, PadButton::South);
      in.PadAxisMoved(0, PadAxis::LeftY, 0.8f);
    },
    [](Input& in) {
      in.HandleSdlEvent(Finger(SDL_FINGERUP, 55, 0.5f, 0.5f));  // a tap
      in.SetVirtualButton("Fire1", false);
      in.WindowFocusLost();
      // The key goes down and up after the focus loss but before the same frame, so the recording
      // has to keep the order of events within a frame.
      in.KeyDown(Key::E);
      in.KeyUp(Key::E);
    },
    [](Input& in) {
      in.WindowFocusGained();
      in.TouchDown(3, {10.f, 10.f});
      in.TouchDown(3, {20.f, 20.f});  // a lost "up": the service ends the first touch itself
      in.PadDisconnected(0);
    },
    [](Input&) {},
};

TEST(InputRecordingTest, TheRecordedEventsFedBackReadTheSameInEveryFrame) {
  testing_support::TempDir dir;
  Collector rec;
  std::vector<std::string> recorded;
  {
    // This runtime ends with the block, so the replay further down starts from a service that has
    // seen none of these events.
    engine::Runtime rt;
    Input& in = Input::Get();
    int taps = 0, swipes = 0;
    in.Tapped().Subscribe([&](const engine::input::Tap&) { ++taps; });
    in.Swiped().Subscribe([&](const engine::input::Swipe&) { ++swipes; });
    // Set before the first step, so the recording also has the screen size.
    in.SetObserver(&rec);
    for (const auto& step : kSession) {
      step(in);
      rt.Frame(0.05f);
      recorded.push_back(Reading(in, taps, swipes));
    }
    // Detached before the runtime ends, so nothing that happens at shutdown can be added to the
    // recording.
    in.SetObserver(nullptr);
  }
  // One group per frame, including the last step, which sends no events and must still be recorded
  // as an empty group.
  ASSERT_EQ(rec.frames.size(), kSession.size());
  for (float t : rec.times) EXPECT_EQ(t, 0.05f);
  // One event per call made from outside: the button that moves the mouse, the touch that ends
  // the one before it are one event each.
  ASSERT_EQ(rec.frames[2].size(), 2u);
  EXPECT_EQ(rec.frames[2][0].kind, InputEvent::Kind::MouseButtonDown);
  EXPECT_EQ(rec.frames[2][0].a, glm::vec2(110.f, 130.f));
  // Focus gained, two touch downs and the lost controller make four. Index 2 is the second touch
  // down; the end of the first touch that it forces is not recorded as an event of its own, since
  // the replay would then end that touch twice.
  ASSERT_EQ(rec.frames[6].size(), 4u);
  EXPECT_EQ(rec.frames[6][2].kind, InputEvent::Kind::TouchDown);

  engine::Runtime rt;
  Input& in = Input::Get();
  int taps = 0, swipes = 0;
  in.Tapped().Subscribe([&](const engine::input::Tap&) { ++taps; });
  in.Swiped().Subscribe([&](const engine::input::Swipe&) { ++swipes; });
  for (std::size_t i = 0; i < rec.frames.size(); ++i) {
    // Keeps the order of the recording: events first, then the frame with its recorded length,
    // then the reading.
    for (const InputEvent& e : rec.frames[i]) in.Apply(e);
    rt.Frame(rec.times[i]);
    EXPECT_EQ(Reading(in, taps, swipes), recorded[i]) << "frame " << i;
  }
  // The second touch of pointer 3 never goes up, so it adds neither a tap nor a swipe.
  EXPECT_EQ(taps, 2) << "the finger's, and the touch the second down ended";
  EXPECT_EQ(swipes, 1);
}

// StandingEvents describes the present state as events, so a service that missed the history can
// be brought to the same state through Apply. The events are copied out before the first runtime
// ends.
TEST(InputRecordingTest, StandingEventsBringAFreshServiceToTheSameStanding) {
  testing_support::TempDir dir;
  std::vector<InputEvent> standing;
  {
    engine::Runtime rt;
    Input& in = Input::Get();
    in.SetScreenSize({640.f, 480.f});
    in.PadConnected(1);
    in.MouseMoved({33.f, 44.f});
    rt.StepFrames(1);
    standing = in.StandingEvents();
  }
  engine::Runtime rt;
  Input& in = Input::Get();
  for (const InputEvent& e : standing) in.Apply(e);
  rt.StepFrames(1);
  EXPECT_EQ(in.ScreenSize(), glm::vec2(640.f, 480.f));
  EXPECT_TRUE(in.PadIsConnected(1));
  EXPECT_FALSE(in.PadIsConnected(0));
  EXPECT_EQ(in.MousePosition(), glm::vec2(33.f, 44.f));
  EXPECT_EQ(in.MouseDelta(), glm::vec2(0.f)) << "the first position is no movement";
}

}  // namespace
