// The window's frame pacing, where its screenshots go, and its rebindable keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"

namespace {

// --- frame pacing -----------------------------------------------------------------------

TEST(FramePacing, TheShortestFrameFollowsVsyncAndTheCap) {
  // With vsync off the cap alone decides, so a 30 cap at 144 Hz gives 1/30 s, and unlimited gives
  // 0. With vsync on the cap is ignored and the limit is 1.25 times the refresh: 60 Hz gives 75
  // and 144 Hz gives 180. A refresh of 0 is treated as 60.
  struct Case {
    const char* name;
    bool vsync;
    int cap;
    int refresh;
    double expected;
  };
  const std::vector<Case> cases{
      {"vsync off, 60 cap", false, 60, 60, 1.0 / 60},
      {"vsync off, 144 cap", false, 144, 60, 1.0 / 144},
      {"vsync off, 30 cap", false, 30, 144, 1.0 / 30},
      {"vsync off, unlimited", false, engine::DisplaySettings::kUnlimited, 60, 0.0},
      {"vsync on: a backstop above the refresh", true, 30, 60, 1.0 / 75},
      {"vsync on at 144 Hz", true, engine::DisplaySettings::kUnlimited, 144, 1.0 / 180},
      {"vsync on, refresh unknown", true, 60, 0, 1.0 / 75},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(engine::MinFrameSeconds(c.vsync, c.cap, c.refresh), c.expected, 1e-12) << c.name;
}

TEST(FramePacing, QuickFramesSleepToTheCapAndLateOnesCatchUp) {
  // The pacer is handed made-up times, so nothing really sleeps. Each call gives the time at which
  // a frame's work ended, and the result is the wait until that frame is due.
  engine::FramePacer p;
  const double t = 0.01;  // a 100 fps cap
  EXPECT_DOUBLE_EQ(p.SleepSeconds(5.0, t), 0.0) << "the first frame sets the rhythm";
  // A frame that took 2 ms sleeps the other 8.
  EXPECT_NEAR(p.SleepSeconds(5.002, t), 0.008, 1e-9);
  // The next frame began at 5.010; it took 1 ms.
  EXPECT_NEAR(p.SleepSeconds(5.011, t), 0.009, 1e-9);
  // It began at 5.020 and ran 4 ms long (5.034): no sleep, and the one after is due at 5.040.
  EXPECT_DOUBLE_EQ(p.SleepSeconds(5.034, t), 0.0);
  // Due times stay on the 10 ms grid: 5.040 less 5.035 leaves 5 ms. Counting from the late frame's
  // end at 5.034 would give 9 ms and lose the time for good.
  EXPECT_NEAR(p.SleepSeconds(5.035, t), 0.005, 1e-9);
  // A stall of far more than a frame starts afresh instead of racing to catch up.
  EXPECT_DOUBLE_EQ(p.SleepSeconds(7.0, t), 0.0);
  // The rhythm now counts from 7.0, so the next frame is due at 7.010. Had the old one been kept,
  // with 5.050 next, a long run of frames would get no sleep at all.
  EXPECT_NEAR(p.SleepSeconds(7.001, t), 0.009, 1e-9);
  // No limit: never sleeps; a limit again starts a new rhythm.
  EXPECT_DOUBLE_EQ(p.SleepSeconds(7.002, 0.0), 0.0);
  // The call without a limit dropped the rhythm, so this one only sets it again, like the very
  // first call. The next frame is due at 7.013.
  EXPECT_DOUBLE_EQ(p.SleepSeconds(7.003, t), 0.0);
  EXPECT_NEAR(p.SleepSeconds(7.004, t), 0.009, 1e-9);
}

TEST(FramePacing, OverManyQuickFramesTheRateIsTheCap) {
  engine::FramePacer p;
  double now = 0.0;
  const double t = 1.0 / 60;
  for (int i = 0; i < 600; ++i) {
    now += 0.001;  // each frame's work
    now += p.SleepSeconds(now, t);
  }
  // The first frame ends at 0.001 and doesn't sleep; each of the other 599 adds exactly one
  // period, which makes about 9.984 s. If the 1 ms of work came on top of the sleep, the end would
  // be some 0.6 s later.
  EXPECT_NEAR(now, 599 * t + 0.001, 1e-6) << "600 frames in ten seconds";
}

// --- where screenshots go -----------------------------------------------------------------

TEST(ScreenshotFolder, PicturesFolderFromTheEnvironmentOrUserDirsElseTheDataFolder) {
  testing_support::TempDir dir;
  const auto home = dir / "home";
  const auto config = home / ".config";
  std::filesystem::create_directories(config);
  const auto otherConfig = dir / "xdgconfig";
  std::filesystem::create_directories(otherConfig);
  // The stream is a temporary, so the text is flushed and the file closed before the folder is
  // looked up.
  auto userDirs = [](const std::filesystem::path& folder, const std::string& text) {
    std::ofstream(folder / "user-dirs.dirs") << text;
  };
  struct Case {
    const char* name;
    // An empty env or configHome means the variable is unset, and an empty text means that file
    // isn't written at all.
    std::string env, configHome, userDirsText, otherUserDirsText;
    std::filesystem::path expected;
  };
  const std::string standard =
      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // The variable wins over the file, and a set XDG_CONFIG_HOME replaces ~/.config, as the third
  // case shows with a file in both places. $HOME is expanded and quotes are optional. A pictures
  // folder gets a Thornquill subfolder, while the fallback is plain "screenshots" in the data
  // folder.
  const std::vector<Case> cases{
      {"XDG_PICTURES_DIR set", "/srv/pics", "", standard, "", "/srv/pics/Thornquill"},
      {"unset: user-dirs.dirs in ~/.config", "", "", standard, "", home / "Bilder" / "Thornquill"},
      {"unset: user-dirs.dirs in XDG_CONFIG_HOME", "", otherConfig.string(), standard,
       "XDG_PICTURES_DIR=\"/mnt/shots\"\n", "/mnt/shots/Thornquill"},
      {"an absolute path in the file", "", "", "XDG_PICTURES_DIR=/data/p\n", "", "/data/p/Thornquill"},
      {"the file names no pictures folder", "", "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "",
       dir / "data" / "screenshots"},
      {"pictures turned off (the home folder)", "", "", "XDG_PICTURES_DIR=\"$HOME/\"\n", "",
       dir / "data" / "screenshots"},
      {"commented out", "", "", "# XDG_PICTURES_DIR=\"$HOME/P\"\n", "", dir / "data" / "screenshots"},
      {"no file", "", "", "", "", dir / "data" / "screenshots"},
      {"a relative XDG_PICTURES_DIR is no folder", "pics", "", "", "", dir / "data" / "screenshots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote; removing a file that isn't there is no error.
    std::filesystem::remove(config / "user-dirs.dirs");
    std::filesystem::remove(otherConfig / "user-dirs.dirs");
    if (!c.userDirsText.empty()) userDirs(config, c.userDirsText);
    if (!c.otherUserDirsText.empty()) userDirs(otherConfig, c.otherUserDirsText);
    // The places are filled in by hand, so the real home folder and environment of the machine
    // can't change the result.
    engine::ScreenshotPlaces places{c.env, home.string(), c.configHome, dir / "data"};
    EXPECT_EQ(engine::ScreenshotFolder(places).lexically_normal(), c.expected.lexically_normal());
  }
}

TEST(ScreenshotFolder, FromTheEnvironmentReadsXdgPicturesDir) {
  testing_support::TempDir dir;
  ::setenv("XDG_PICTURES_DIR", (dir / "pictures").c_str(), 1);
  EXPECT_EQ(engine::ScreenshotFolder(engine::ScreenshotPlaces::FromEnvironment()), dir / "pictures" / "Thornquill");
  ::unsetenv("XDG_PICTURES_DIR");
  const auto places = engine::ScreenshotPlaces::FromEnvironment();
  EXPECT_TRUE(places.picturesDir.empty());
  // The folder was never passed in: the check relies on a TempDir making itself the data folder,
  // as does the screenshot test without a pictures folder below.
  EXPECT_EQ(places.dataFolder, dir.Path()) << "the test's data folder";
}

TEST(ScreenshotPath, NamedByTheLocalTimeAndNeverOverwriting) {
  testing_support::TempDir dir;
  std::tm when{};
  // tm counts years from 1900 and months from 0, so month 2 is March, the 03 in the file name.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 3;
  // Leaves it to mktime to work out whether summer time applies. As mktime reads local time and
  // the name is written in local time, the digits come out the same in every time zone.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  const auto first = engine::ScreenshotPath(dir.Path(), t);
  EXPECT_EQ(first, dir / "thornquill-20260307-090503.png");
  // Occupies the first name, so a second picture within the same second has to move on to "-2".
  std::ofstream(first) << "x";
  EXPECT_EQ(engine::ScreenshotPath(dir.Path(), t), dir / "thornquill-20260307-090503-2.png");
}

// --- the window's own keys, offscreen -----------------------------------------------------

class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    engine::GameWindowOptions o;
    o.offscreen = true;
    o.audio = false;
    o.size = {320, 200};
    o.fontFolder = std::filesystem::path(THORNQUILL_CONTENT_DIR) / "fonts";
    std::string why;
    window = engine::GameWindow::Open(*rt, o, &why);
    ASSERT_TRUE(window) << "no offscreen OpenGL context: " << why;
  }
  void TearDown() override {
    // The window is closed before the runtime it was opened on.
    window.reset();
    rt.reset();
    ::unsetenv("XDG_PICTURES_DIR");
  }
  // Feeds the key straight to the input, without SDL events. The second frame lets the release be
  // seen, so pressing the same key again counts as a new press.
  void Press(engine::input::Key k) {
    auto& in = engine::input::Input::Get();
    in.KeyDown(k);
    window->Frame();
    in.KeyUp(k);
    window->Frame();
  }

  // Declared first, so the folder is there before the runtime is built and outlives both it and
  // the window.
  testing_support::TempDir dir;
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::GameWindow> window;
};

// A PNG starts with an eight-byte signature whose second to fourth bytes spell "PNG". A missing
// file or one under eight bytes fails the read and gives false.
bool IsPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  return in && std::string(magic + 1, 3) == "PNG";
}

// With the error code a missing folder gives an empty list instead of an exception, which the
// check that F12 wrote nothing needs. The order of the files is unspecified.
std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path());
  return out;
}

TEST_F(WindowKeysTest, F12WritesAPngOfTheFrameIntoThePicturesFolder) {
  ::setenv("XDG_PICTURES_DIR", (dir / "pictures").c_str(), 1);
  Press(engine::input::Key::F12);
  // The variable was set after the window opened and the test never made this folder, so the key
  // press itself must look up the place and create it.
  const auto files = Files(dir / "pictures" / "Thornquill");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("thornquill-", 0), 0u) << files[0];
  EXPECT_EQ(files[0].extension(), ".png");
  EXPECT_TRUE(IsPng(files[0]));
  EXPECT_GT(std::filesystem::file_size(files[0]), 100u);
}

// XDG_CONFIG_HOME points at a folder that doesn't exist, so the user-dirs.dirs of whoever runs the
// test can't supply a pictures folder.
TEST_F(WindowKeysTest, WithoutAPicturesFolderScreenshotsGoToTheDataFolder) {
  ::unsetenv("XDG_PICTURES_DIR");
  ::setenv("XDG_CONFIG_HOME", (dir / "no-config").c_str(), 1);
  ASSERT_TRUE(engine::input::Input::Get().RebindButton("Screenshot", {engine::input::Key::F5}));
  Press(engine::input::Key::F12);
  EXPECT_TRUE(Files(dir / "screenshots").empty()) << "F12 is no longer the key";
  Press(engine::input::Key::F5);
  ::unsetenv("XDG_CONFIG_HOME");
  const auto files = Files(dir / "screenshots");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(IsPng(files[0]));
}

TEST_F(WindowKeysTest, TheOverlayAndFullscreenKeysAreInputButtons) {
  auto& in = engine::input::Input::Get();
  Press(engine::input::Key::F3);
  EXPECT_TRUE(window->OverlayVisible());
  // Each press of the bound key flips the overlay. F3 has turned it on, so after rebinding, F3
  // must leave it on and O must turn it off.
  ASSERT_TRUE(in.RebindButton("FrameTimeOverlay", {engine::input::Key::O}));
  Press(engine::input::Key::F3);
  EXPECT_TRUE(window->OverlayVisible()) << "F3 is no longer the key";
  Press(engine::input::Key::O);
  EXPECT_FALSE(window->OverlayVisible());
  auto& display = engine::DisplaySettings::Get();
  EXPECT_FALSE(display.Fullscreen());
  Press(engine::input::Key::F11);
  EXPECT_TRUE(display.Fullscreen()) << "asked for (an offscreen window has no screen to fill)";
  // The window's setters are read back through DisplaySettings, which shows that both work on the
  // same settings.
  window->SetFrameCap(144);
  EXPECT_EQ(display.FrameCap(), 144);
  window->SetVsync(false);
  EXPECT_FALSE(display.Vsync());
}

}  // namespace
