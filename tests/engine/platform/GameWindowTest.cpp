// The game window brings the sound device, game controllers and the UI fonts with it.
// Its own program: SDL's audio driver is chosen from the environment set up here.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"

namespace {

// Reads the file as bare floats in the machine's own byte order, with no header. A file that can't
// be opened gives an empty vector, and a tail shorter than one float is dropped because its read
// fails.
std::vector<float> ReadSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  float f;
  while (in.read(reinterpret_cast<char*>(&f), sizeof f)) samples.push_back(f);
  return samples;
}

// The runtime exists from construction but the window only after Open(), so a test can attach
// joysticks or write files before the window looks for them.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    // SDL's disk driver is a real output device that writes what it plays to a file.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", soundFile.string().c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    // An offscreen window never has the keyboard focus, and SDL drops controller input
    // for windows without it unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts these calls, so this one keeps joysticks running on the test's behalf before the
    // window is opened and after it has closed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The window goes first because it was opened on the runtime, and the virtual joysticks are
    // detached only once neither of the two is left to use them.
    window.reset();
    rt.reset();
    for (int index : attached) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    ::unsetenv("SDL_AUDIODRIVER");
  }
  void Open() {
    engine::GameWindowOptions o;
    o.offscreen = true;
    o.vsync = false;
    o.fontFolder = std::filesystem::path(THORNQUILL_CONTENT_DIR) / "fonts";
    // The mappings folder is the temp folder, so a test that needs a mapping has to write it there
    // before calling Open().
    o.controllerMappingsFolder = dir.Path();
    std::string why;
    window = engine::GameWindow::Open(*rt, o, &why);
    ASSERT_TRUE(window) << "no offscreen OpenGL context: " << why;
  }
  // Events are pumped before the step, so what a test queued or pressed before the call is seen by
  // the first of these frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      rt->StepFrames(1);
    }
  }

  testing_support::TempDir dir;
  std::filesystem::path soundFile = dir / "sound.raw";
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::GameWindow> window;
  std::vector<int> attached;
};

TEST_F(GameWindowTest, TheWindowOpensTheSoundDeviceAndWhatASourcePlaysIsWrittenToIt) {
  Open();
  auto& audio = engine::audio::AudioSystem::Get();
  ASSERT_TRUE(audio.DeviceOpen()) << "a window plays its sounds";
  auto& source = rt->CreateObject("bark").AddComponent<engine::audio::AudioSource>();
  source.PlayOneShot(engine::audio::synth::Tone("bark", 440.f, 0.1f, 0.5f));
  // No frames are stepped here: the clip has to end through the device alone. The deadline turns a
  // device that never plays into a failed test instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (source.IsPlaying() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(source.IsPlaying()) << "the device's thread played the clip out";
  // Closed before the file is read, so that the samples aren't counted while the file is still
  // growing.
  audio.CloseDevice();

  const std::vector<float> samples = ReadSamples(soundFile);
  float peak = 0.f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  // 0.1 s at 48,000 frames a second is 4800 frames, and two channels make that 9600 floats. It is
  // a lower bound because the device may also write silence around the clip.
  EXPECT_GE(samples.size(), 4800u * 2u) << "at least the clip's tenth of a second";
  EXPECT_NEAR(peak, 0.5f, 0.02f);
  EXPECT_EQ(audio.CountPlays("bark"), 1);
}

TEST_F(GameWindowTest, ControllersPresentAtStartUseTheDataFolderMappingsAndLaterOnesArePluggedIn) {
  // A plain joystick SDL knows no mapping for: only the data folder's file makes it a
  // controller (button 0 is A, button 6 is Start).
  const int plain = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
  ASSERT_GE(plain, 0) << SDL_GetError();
  // Noted at once, so that TearDown detaches it even if a later ASSERT ends the test early.
  attached.push_back(plain);
  // If SDL already had a mapping, the pad would be counted without the file and the test would
  // prove nothing about it.
  ASSERT_FALSE(SDL_IsGameController(plain)) << "SDL maps this joystick by itself";
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(plain), guid, sizeof guid);
  std::string id(guid);
  id.replace(4, 4, "0000");  // the name's checksum: zero in mapping files, which match any name
  testing_support::WriteText(
      dir / "gamecontrollerdb.txt",
      "# extra mappings\n" + id +
          ",Thornquill Test Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftx:a0,lefty:a1,platform:" +
          SDL_GetPlatform() + ",\n");
  SDL_Joystick* joy = SDL_JoystickOpen(plain);  // our handle to press its buttons
  ASSERT_NE(joy, nullptr) << SDL_GetError();

  Open();
  auto& in = engine::input::Input::Get();
  EXPECT_EQ(in.PadCount(), 1) << "the pad plugged in before the window is open at once";

  // Setting the button only changes the virtual device. The pump inside Frames() carries it to the
  // input, where the file's start:b6 turns button 6 into Start, and Start in turn presses "Pause".
  SDL_JoystickSetVirtualButton(joy, 6, 1);  // Start
  Frames(1);
  EXPECT_TRUE(in.ButtonPressed("Pause"));
  EXPECT_TRUE(in.PadButtonPressed(engine::input::PadButton::Start));
  SDL_JoystickSetVirtualButton(joy, 6, 0);
  Frames(1);
  EXPECT_FALSE(in.ButtonHeld("Pause"));

  // Attached with the game controller type and the full set of axes and buttons, this one is
  // mapped by SDL itself and needs no line in the file.
  const int later = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(later, 0) << SDL_GetError();
  attached.push_back(later);
  Frames(1);
  EXPECT_EQ(in.PadCount(), 2) << "plugged in during play";

  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(plain);
  attached.erase(attached.begin());
  Frames(1);
  EXPECT_EQ(in.PadCount(), 1);
}

// Returns void because ASSERT_EQ can only be used in such a function. SDL copies the event into
// its queue, so the local may go out of scope; a result of 1 means it was queued, 0 that a filter
// dropped it.
void PushWindowEvent(Uint32 windowId, Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId;
  e.window.event = event;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST_F(GameWindowTest, LosingTheFocusOrBeingMinimisedIsReportedForOneFrame) {
  Open();
  auto& in = engine::input::Input::Get();
  const Uint32 id = SDL_GetWindowID(window->Native().Native());
  ASSERT_NE(id, 0u);
  // Lets the window's own opening events pass, so they aren't mistaken for the ones pushed below.
  Frames(2);
  ASSERT_FALSE(in.FocusLostThisFrame());
  struct Case {
    Uint32 window;
    Uint8 event;
    bool reported;
  };
  // Both ways of losing the focus count. The id 1000 higher stands for some other window, whose
  // events must be ignored, and a move of our own window must leave the focus alone.
  for (Case c : {Case{id, SDL_WINDOWEVENT_FOCUS_LOST, true}, Case{id, SDL_WINDOWEVENT_MINIMIZED, true},
                 Case{id + 1000, SDL_WINDOWEVENT_FOCUS_LOST, false}, Case{id, SDL_WINDOWEVENT_MOVED, false}}) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << ", event " << int(c.event));
    PushWindowEvent(c.window, c.event);
    Frames(1);
    EXPECT_EQ(in.FocusLostThisFrame(), c.reported);
    EXPECT_EQ(in.WindowHasFocus(), !c.reported);
    Frames(1);
    EXPECT_FALSE(in.FocusLostThisFrame()) << "one frame only";
    // Gives the focus back so that each case starts from the same state. Without it the last two
    // cases, which expect the focus to be held, would still see the loss from the minimised case.
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_TRUE(in.WindowHasFocus());
    EXPECT_FALSE(in.FocusLostThisFrame());
  }
}

TEST_F(GameWindowTest, TheFontsHoldTheLanguagesCharactersAndGrowForLargeTexts) {
  testing_support::WriteText(
      dir / "en.json", R"({"language": "en", "texts": {"wait": "Loading…", "hello": "Grüße, Привет", "odd": "漢"}})");
  Open();
  rt->Service<engine::Localization>().SetFolder(dir.Path());
  // Capturing starts before the frames run, as the count below expects the missing character to be
  // logged during them.
  engine::LogCapture log;
  Frames(2);
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  ASSERT_NE(font, nullptr);
  EXPECT_NE(std::string(font->ConfigData->Name).find("DejaVuSans-Bold.ttf"), std::string::npos);
  // These are the ellipsis, ü and П from the three kinds of text above. The lookup without
  // fallback matters: the plain one would return a substitute glyph and hide a missing character.
  for (ImWchar c : {ImWchar(0x2026), ImWchar(0xFC), ImWchar(0x41F)})
    EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
  EXPECT_EQ(log.Count("U+6F22"), 1) << "a character the font lacks is named once";

  const float before = window->FontPixelSize();
  auto& canvasObject = rt->CreateObject("Canvas");
  canvasObject.AddComponent<engine::ui::Canvas>();
  auto& title = canvasObject.CreateChild("Title");
  title.AddComponent<engine::ui::RectNode>().SetSizeDelta({1000.f, 200.f});
  auto& text = title.AddComponent<engine::ui::Text>();
  text.SetText("Loading…");
  // Taken from the current size, so the text is too large for the font whatever size the window
  // started with.
  text.SetFontSize(before + 60.f);
  Frames(2);
  EXPECT_GE(window->FontPixelSize(), before + 60.f) << "large texts are rasterized large";
  // Still one: growing the font must not name the same missing character again.
  EXPECT_EQ(log.Count("U+6F22"), 1);
}

}  // namespace
