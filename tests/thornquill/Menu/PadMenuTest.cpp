// The main menu as the game builds it, in a real offscreen window, played with a game
// controller plugged in while the menu is up and pulled out again (SDL's virtual joysticks).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/GameWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"

namespace {

class PadMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    // An offscreen window never has the keyboard focus, and SDL drops controller input
    // for windows without it unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    joystickUp = true;
    engine::PrefsStore::Reload();
    engine::GameWindowOptions o;
    o.offscreen = true;
    o.vsync = false;
    o.audio = false;
    o.fontFolder = std::filesystem::path(THORNQUILL_CONTENT_DIR) / "fonts";
    o.controllerMappingsFolder = data.Path();
    std::string why;
    window = engine::GameWindow::Open(*rt, o, &why);
    if (!window) GTEST_SKIP() << "no offscreen OpenGL context: " << why;
    Thornquill::Game::RegisterScenes(*rt, {THORNQUILL_CONTENT_DIR, 1});
    rt->Scenes().Load("boot");
    rt->Scenes().Load("menu");
    Frames(3);
    ASSERT_EQ(rt->Scenes().Active()->Name(), "menu");
  }
  void TearDown() override {
    Unplug();
    window.reset();
    rt.reset();
    if (joystickUp) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    engine::PrefsStore::Reload();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      rt->StepFrames(1);
    }
  }
  void PlugIn() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(device);  // our handle to press its buttons
    ASSERT_NE(pad, nullptr) << SDL_GetError();
  }
  void Unplug() {
    if (pad) SDL_JoystickClose(pad);
    pad = nullptr;
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    device = -1;
  }
  // For a virtual controller the button numbers are SDL's controller buttons.
  void Hold(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0), 0) << SDL_GetError();
    Frames(1);
  }
  void Press(SDL_GameControllerButton b) {
    Hold(b, true);
    Hold(b, false);
  }
  std::string SelectedName() const {
    auto* s = engine::ui::UISystem::Get().Selected();
    return s ? s->Owner().Name() : "";
  }
  bool SettingsShown() {
    auto* o = rt->Scenes().Active()->Find("MenuCanvas/SettingsPanel");
    return o && o->ActiveInHierarchy();
  }

  testing_support::TempDir data;
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::GameWindow> window;
  bool joystickUp = false;
  int device = -1;
  SDL_Joystick* pad = nullptr;
};

TEST_F(PadMenu, APadPluggedInDuringTheMenuOpensAndClosesTheSettingsAndCanBePulledOut) {
  auto& in = engine::input::Input::Get();
  auto& ui = engine::ui::UISystem::Get();
  ASSERT_EQ(in.PadCount(), 0);
  ASSERT_EQ(ui.Selected(), nullptr) << "no focus before the player navigates";
  ASSERT_FALSE(SettingsShown());

  PlugIn();
  Frames(1);
  ASSERT_EQ(in.PadCount(), 1) << "plugged in while the menu is up";

  // Down the menu until the settings button has the focus.
  for (int i = 0; i < 6 && SelectedName() != "SettingsButton"; ++i) {
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(ui.Selected(), nullptr) << "the D-pad focuses a widget";
  }
  ASSERT_EQ(SelectedName(), "SettingsButton");
  EXPECT_FALSE(SettingsShown()) << "moving the focus opens nothing";
  EXPECT_EQ(rt->Scenes().Active()->Name(), "menu") << "moving the focus started no game";

  Press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(SettingsShown()) << "A clicks the focused settings button";
  EXPECT_EQ(rt->Scenes().Active()->Name(), "menu");

  Press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(SettingsShown()) << "B goes back: the settings close";
  EXPECT_EQ(rt->Scenes().Active()->Name(), "menu") << "back from the settings stays on the menu";
  Frames(2);
  EXPECT_FALSE(SettingsShown());

  // Pulled out with the D-pad held: nothing stays held and the menu goes on.
  Hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  ASSERT_TRUE(in.PadButtonHeld(engine::input::PadButton::DpadDown));
  const std::string focusBefore = SelectedName();
  Unplug();
  Frames(1);
  EXPECT_EQ(in.PadCount(), 0) << "pulled out";
  EXPECT_FALSE(in.PadButtonHeld(engine::input::PadButton::DpadDown)) << "a pulled-out pad holds nothing";
  Frames(10);
  EXPECT_EQ(in.PadCount(), 0);
  ASSERT_EQ(rt->Scenes().Active()->Name(), "menu") << "the game runs on without the pad";
  EXPECT_EQ(SelectedName(), focusBefore) << "the focus moves no further";

  // The menu still answers the keyboard: up to the settings button, Enter opens them again.
  auto key = [&](engine::input::Key k) {
    in.KeyDown(k);
    Frames(1);
    in.KeyUp(k);
    Frames(1);
  };
  for (int i = 0; i < 6 && SelectedName() != "SettingsButton"; ++i) key(engine::input::Key::Up);
  ASSERT_EQ(SelectedName(), "SettingsButton");
  key(engine::input::Key::Return);
  EXPECT_TRUE(SettingsShown()) << "the menu still answers after the pad is gone";
}

}  // namespace
