#pragma once
// Running a runtime in a window: the SDL window with its OpenGL context, the renderer's GL
// backend, the UI drawn through Dear ImGui over the scene, SDL events fed to the input and UI
// services, the frame-time overlay (F3) and fullscreen (F11), frames timed by the real clock.
// With the window come the sound device (the audio service's SDL output; without one the
// game plays on silently), game controllers (plugged in before or during play) and the UI
// fonts (from the content's font folder, holding every character of the language in use).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace engine {
class Runtime;
namespace render {
class Window;
}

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

  bool OverlayVisible() const { return overlay_; }
  void SetOverlayVisible(bool on) { overlay_ = on; }
  render::Window& Native() { return *window_; }
  // The pixel size the UI's glyphs were last rasterized at (0 before the first build).
  float FontPixelSize() const;

 private:
  GameWindow() = default;
  void DrawUi(glm::ivec2 size);
  bool RuntimeAlive() const;

  Runtime* rt_ = nullptr;
  render::Window* window_ = nullptr;  // owned by the runtime's window service
  GameWindowState* state_ = nullptr;   // the same service
  bool overlay_ = false;
  int overlayToken_ = 0;
  double lastTime_ = 0.0;
  bool closed_ = false;
};

}  // namespace engine
