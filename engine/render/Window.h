#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context.
//
// Offscreen mode uses SDL's "offscreen" video driver (a real GL context on Mesa's software
// rasterizer, no X server needed) with a window that is never shown; screenshots and tests
// use it.
#include <glm/vec2.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine::render {

struct WindowOptions {
  std::string title = "Thornquill";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;  // desktop fullscreen
  bool vsync = true;
  bool offscreen = false;
};

class Window {
 public:
  // The window, or nullptr with the reason in `error` (and in the log): no display, no
  // OpenGL 3.3, …
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The size in pixels of the drawable area (follows resizes).
  glm::ivec2 DrawableSize() const;
  bool IsOffscreen() const { return offscreen_; }
  bool IsFullscreen() const { return fullscreen_; }
  bool SetFullscreen(bool on);
  bool ToggleFullscreen() { return SetFullscreen(!fullscreen_); }
  bool SetVsync(bool on);
  bool Vsync() const { return vsync_; }
  void SetTitle(const std::string& title);
  // Offscreen windows have no screen: this sets the size of their drawable.
  void SetSize(int width, int height);
  void MakeCurrent();
  void Swap();

  SDL_Window* Native() const { return window_; }
  void* GLContext() const { return context_; }
  const std::string& GLVersion() const { return glVersion_; }
  const std::string& GLRenderer() const { return glRenderer_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  std::string glVersion_, glRenderer_;
};

}  // namespace engine::render
