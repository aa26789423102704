/*
 * Opens an SDL window with its OpenGL context and wraps the SDL calls made on them afterwards.
 * Create keeps a fixed order, since later steps build on earlier ones: video driver, context
 * attributes, window, context, version check, vsync. When a step fails it logs the reason, passes
 * it to the caller and returns null. SDL's video is shared by the windows of the process and
 * outlives them.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/GL.h"

namespace engine::render {

namespace {
bool Fail(std::string* error, const std::string& why) {
  Log::Error("window: {}", why);
  if (error) *error = why;
  return false;
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // Owned from the start, so every early return below runs the destructor, which frees whichever
  // of context and window exist by then.
  std::unique_ptr<Window> w(new Window());
  w->offscreen_ = options.offscreen;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // SDL reads the hint when video starts, so it has to be set before that. Once video is running
    // this block is skipped, and a later window uses the driver already chosen.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Fail(error, std::string("no display could be opened (") + SDL_GetError() + ")");
      return nullptr;
    }
    // SDL's video and the GL library stay loaded for the rest of the process (the app quits
    // SDL on exit): taking them down with each window would reload the GL driver every time.
    if (SDL_GL_LoadLibrary(nullptr) != 0) Log::Warning("window: cannot preload OpenGL: {}", SDL_GetError());
  }
  // With no display SDL falls back to its offscreen driver by itself: a window nobody can see
  // is no window (unless SDL_VIDEODRIVER asks for that driver on purpose).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!options.offscreen && (driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    Fail(error, "no display to open a window on");
    return nullptr;
  }
  // SDL applies these attributes while it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the renderer marks the pixels moving shadows darkened
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen && !options.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Each side falls back by itself: 800 x 0 opens as 800 x 720.
  const int width = options.width > 0 ? options.width : 1280;
  const int height = options.height > 0 ? options.height : 720;
  w->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w->window_) {
    Fail(error, std::string("cannot create the window (") + SDL_GetError() + ")");
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    Fail(error, std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  const auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  w->glVersion_ = str(GL_VERSION);
  w->glRenderer_ = str(GL_RENDERER);
  // Both start at 0, so a context too old to know these queries leaves them there and is refused
  // below.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 3.3 gives 33 and 4.1 gives 41, which pass; 3.2 gives 32 and is refused.
  if (major * 10 + minor < 33) {
    Fail(error, "OpenGL " + w->glVersion_ + " is older than 3.3");
    return nullptr;
  }
  w->fullscreen_ = options.fullscreen && !options.offscreen;
  // Needs the context made current above, because the swap interval belongs to the current
  // context.
  w->SetVsync(options.vsync && !options.offscreen);
  Log::Info("window: {}x{} {} on {} ({})", width, height, w->offscreen_ ? "offscreen" : "on screen", w->glRenderer_,
            w->glVersion_);
  return w;
}

Window::~Window() {
  // The context goes before the window it draws to. Either may be null after a failed Create.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

// Counts pixels and not window units: on a display scaled by 2, a window 800 units wide can report
// 1600. Neither side is below 1, so a caller may divide by them for an aspect ratio.
glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  return {std::max(1, w), std::max(1, h)};
}

// The flag changes after SDL has accepted the switch, so after a failure ToggleFullscreen tries
// the same direction again.
bool Window::SetFullscreen(bool on) {
  if (offscreen_) return false;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("window: cannot switch fullscreen {}: {}", on ? "on" : "off", SDL_GetError());
    return false;
  }
  fullscreen_ = on;
  return true;
}

bool Window::SetVsync(bool on) {
  // An interval of -1 lets a late frame swap at once where plain vsync would wait for the next
  // retrace. SDL returns an error where it is unsupported, and then 1 is tried.
  if (on) {
    // Adaptive sync first, then plain vsync.
    if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0) {
      vsync_ = true;
      return true;
    }
    Log::Warning("window: vsync is not available: {}", SDL_GetError());
    vsync_ = false;
    return false;
  }
  SDL_GL_SetSwapInterval(0);
  vsync_ = false;
  return true;
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }
void Window::SetSize(int width, int height) { SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height)); }
void Window::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }
void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::render
