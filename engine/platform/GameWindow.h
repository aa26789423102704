#pragma once
// Running a runtime in a window: the SDL window with its OpenGL context, the renderer's GL
// backend, the UI drawn through Dear ImGui over the scene, SDL events fed to the input and UI
// services, the frame-time overlay (F3), fullscreen (F11) and screenshots (F12) — the input
// buttons "FrameTimeOverlay", "Fullscreen" and "Screenshot", so they can be rebound — frames
// timed by the real clock and paced by the display settings (vsync, frame cap).
// With the window come the sound device (the audio service's SDL output; without one the
// game plays on silently), game controllers (plugged in before or during play) and the UI
// fonts (from the content's font folder, holding every character of the language in use).
#include <ctime>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace engine {
namespace render {
class Window;
}

// The player's display choices: fullscreen, vsync and the frame cap. The game sets them
// (headless they are only kept); a window applies them during each frame. Opening a window
// sets them to the window's options.
class DisplaySettings : public RuntimeService {
 public:
  static constexpr int kUnlimited = 0;
  static constexpr int kDefaultFrameCap = 60;
  // The current runtime's settings (created on first use).
  static DisplaySettings& Get() { return Runtime::Current().Service<DisplaySettings>(); }

  bool Fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on) { fullscreen_ = on; }
  bool Vsync() const { return vsync_; }
  void SetVsync(bool on) { vsync_ = on; }
  // Frames per second the window loop holds itself to while vsync is off (or refused by the
  // driver); kUnlimited (or any value below 1) for none.
  int FrameCap() const { return frameCap_; }
  void SetFrameCap(int fps) { frameCap_ = fps > 0 ? fps : kUnlimited; }

 private:
  bool fullscreen_ = false;
  bool vsync_ = true;
  int frameCap_ = kDefaultFrameCap;
};

// Frame pacing. The shortest a frame may take, in seconds (0: no limit): with vsync off, one
// over the frame cap; with vsync on, a backstop a quarter above the display's refresh rate
// (60 Hz when unknown) — a working vsync already waits longer than that in the buffer swap,
// so the backstop only holds back a driver that ignores vsync, instead of letting the game
// run a core flat out.
double MinFrameSeconds(bool vsync, int frameCap, int refreshHz);

// Keeps frames at least a minimum apart on average: told when each frame ends, it answers how
// long to sleep before the next one begins. A frame that ends late by less than a frame
// shortens the next wait, so the rate holds; one later than that starts the rhythm afresh.
class FramePacer {
 public:
  double SleepSeconds(double now, double minFrameSeconds);

 private:
  double frameStart_ = 0.0;
  bool anchored_ = false;
};

// Where screenshots go: <pictures>/Thornquill, where <pictures> is $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset); else (no
// pictures folder, or one that is the home folder itself) <data folder>/screenshots.
struct ScreenshotPlaces {
  std::string picturesDir;  // $XDG_PICTURES_DIR
  std::string home;         // $HOME
  std::string configHome;   // $XDG_CONFIG_HOME
  std::filesystem::path dataFolder;
  // From the environment and engine::Application's data folder.
  static ScreenshotPlaces FromEnvironment();
};
std::filesystem::path ScreenshotFolder(const ScreenshotPlaces& places);
// thornquill-YYYYMMDD-HHMMSS.png in local time; with -2, -3… when that file is already in `folder`.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when);

struct GameWindowOptions {
  std::string title = "Thornquill";
  glm::ivec2 size{1280, 720};
  bool fullscreen = false;
  bool vsync = true;
  // A hidden offscreen window (SDL's offscreen driver: a real GL context without a display).
  bool offscreen = false;
  // The folder of the UI's font files (DejaVuSans.ttf, DejaVuSans-Bold.ttf: the content's
  // fonts/ folder). Empty, or a face missing there: the system's copy of the same font if it
  // has one, else ImGui's small built-in font. Texts draw in the bold face; a text whose
  // font name is "Regular" in the regular one.
  std::filesystem::path fontFolder;
  // The folder that may hold a gamecontrollerdb.txt of extra controller mappings (the data
  // folder); empty: SDL's own mappings only.
  std::filesystem::path controllerMappingsFolder;
  // Opens the audio service's output device.
  bool audio = true;
};

struct GameWindowState;

class GameWindow {
 public:
  // Opens the window and adds the GL renderer, input and UI services to `rt`. Returns nullptr
  // (with the reason in `error`) when no window can be opened. Call before building scenes.
  // The window itself belongs to the runtime (it must outlive the renderer that draws into
  // it), so this handle and the runtime may be destroyed in either order.
  static std::unique_ptr<GameWindow> Open(Runtime& rt, const GameWindowOptions& options, std::string* error = nullptr);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Handles pending window events; false once the window was closed. The window losing the
  // keyboard focus or being minimised reaches the input service (Input::FocusLostThisFrame).
  bool PumpEvents();
  // One frame of real time since the previous one (at most 0.1 s, so a stall is no leap).
  void Frame();
  // Runs frames until the window closes or the runtime asks to quit.
  void Run();
  // Writes the last presented picture (or a fresh capture) to a PNG file.
  bool SaveScreenshot(const std::filesystem::path& path);
  // The player's screenshot (the "Screenshot" input button, F12): the frame being drawn goes
  // to ScreenshotPath(ScreenshotFolder(...), now) as it is presented (the renderer logs the
  // path). Returns that path.
  std::filesystem::path TakeScreenshot();

  // The display settings of the window's runtime (DisplaySettings::Get() there).
  void SetFullscreen(bool on);
  void SetVsync(bool on);
  void SetFrameCap(int fps);

  bool OverlayVisible() const { return overlay_; }
  void SetOverlayVisible(bool on) { overlay_ = on; }
  render::Window& Native() { return *window_; }
  // The pixel size the UI's glyphs were last rasterized at (0 before the first build).
  float FontPixelSize() const;

 private:
  GameWindow() = default;
  void DrawUi(glm::ivec2 size);
  bool RuntimeAlive() const;
  // During each frame, after input: the window's own buttons (overlay, fullscreen,
  // screenshot) and any changed display settings.
  void WindowFrame();
  void ApplyDisplaySettings();

  Runtime* rt_ = nullptr;
  render::Window* window_ = nullptr;  // owned by the runtime's window service
  GameWindowState* state_ = nullptr;  // the same service
  bool overlay_ = false;
  int overlayToken_ = 0;
  double lastTime_ = 0.0;
  bool closed_ = false;
  bool appliedFullscreen_ = false;
  bool appliedVsync_ = false;
  FramePacer pacer_;
};

}  // namespace engine
