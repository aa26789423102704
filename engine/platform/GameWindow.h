#pragma once
// Running a runtime in a window: the SDL window with its OpenGL context, the renderer's GL
// backend, the UI drawn through Dear ImGui over the scene, SDL events fed to the input and UI
// services, the frame-time overlay (F3) and fullscreen (F11), frames timed by the real clock.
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
};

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

  // Handles pending window events; false once the window was closed.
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

 private:
  GameWindow() = default;
  void DrawUi(glm::ivec2 size);
  bool RuntimeAlive() const;

  Runtime* rt_ = nullptr;
  render::Window* window_ = nullptr;  // owned by the runtime's window service
  bool overlay_ = false;
  int overlayToken_ = 0;
  double lastTime_ = 0.0;
  bool closed_ = false;
};

}  // namespace engine
