// The SDL side: real SDL events, and a controller plugged in and pulled out through SDL's
// own virtual-joystick driver (no hardware needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TempDir.h"

using engine::input::Input;
using engine::input::Key;

namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  engine::Runtime rt;
  Input& in = Input::Get();
};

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
  in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
  rt.StepFrames(1);
  in.HandleSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, 1));
  rt.StepFrames(1);
  EXPECT_FALSE(in.ButtonPressed("Jump"));
  EXPECT_TRUE(in.ButtonHeld("Jump"));
}

TEST_F(SdlInputTest, FingersBecomeSmallPointerNumbersInScreenPixels) {
  in.SetScreenSize({800.f, 600.f});
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 987654;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  in.HandleSdlEvent(e);
  // The mouse event SDL makes up from the same touch is not a second pointer.
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.which = SDL_TOUCH_MOUSEID;
  m.button.button = SDL_BUTTON_LEFT;
  EXPECT_FALSE(in.HandleSdlEvent(m));
  rt.StepFrames(1);
  ASSERT_EQ(in.PointerChanges().size(), 1u);
  EXPECT_EQ(in.PointerChanges()[0].pointer, 0);
  EXPECT_EQ(in.PointerChanges()[0].position, glm::vec2(200.f, 300.f));
  e.type = SDL_FINGERUP;
  in.HandleSdlEvent(e);
  rt.StepFrames(1);
  ASSERT_EQ(in.PointerChanges().size(), 1u);
  EXPECT_EQ(in.PointerChanges()[0].kind, engine::input::PointerChange::Kind::Up);
  EXPECT_TRUE(in.ActivePointers().empty());
}

TEST_F(SdlInputTest, AControllerPluggedInDrivesTheAxesAndPullingItOutReleasesThem) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    GTEST_SKIP() << "SDL controllers unavailable: " << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);  // our handle to move its sticks
  ASSERT_NE(joy, nullptr) << SDL_GetError();

  auto pump = [&] {
    SDL_Event e;
    SDL_GameControllerUpdate();
    while (SDL_PollEvent(&e)) in.HandleSdlEvent(e);
  };
  pump();
  EXPECT_EQ(in.PadCount(), 1);

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // stick pushed up
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  pump();
  rt.StepFrames(1);
  EXPECT_NEAR(in.AxisRaw("Vertical"), 1.f, 1e-3f);
  EXPECT_TRUE(in.ButtonPressed("Jump"));

  engine::LogCapture log;
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  pump();
  rt.StepFrames(1);
  EXPECT_EQ(in.PadCount(), 0);
  EXPECT_FALSE(in.ButtonHeld("Jump"));
  EXPECT_FLOAT_EQ(in.AxisRaw("Vertical"), 0.f);
  EXPECT_TRUE(log.Contains("disconnected"));
  in.OnShutdown();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
