/*
 * Opens the game window, connects the runtime's services to it and runs the main loop. Window,
 * fonts and ImGui belong to a runtime service, while the GameWindow that Open returns is a handle
 * whose two callbacks, the frame hook and the UI overlay, its destructor takes away again. Run
 * alternates PumpEvents, which feeds events to ImGui and the input service, with Frame, which runs
 * the runtime for one frame and then sleeps off what is left of its time. Changes to fullscreen
 * and vsync go through DisplaySettings and reach the window in WindowFrame. Helpers choose the
 * frame limit, the fonts and the place for screenshots.
 */
#include "engine/platform/GameWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Draw.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiFonts.h"

namespace engine {

// Holds the window and the UI's drawing state for the runtime. Added before the renderer, so
// the runtime destroys it after the renderer: the GL context outlives everything drawn with it.
struct GameWindowState : RuntimeService {
  std::unique_ptr<render::Window> window;
  // Set once both ImGui backends are up, so the destructor shuts down only what was started.
  bool imgui = false;
  ui::UiFonts fonts;
  // Starts at the largest value so that the first revision seen counts as new and its texts are
  // loaded.
  std::uint64_t localeRevision = ~std::uint64_t{0};
  // Written while texts are drawn and read by RefreshFonts in the next DrawUi, so a larger text
  // gets its sharper font one frame later.
  float largestText = 0.f;
  // The window's part of each frame (set while a GameWindow handle lives).
  std::function<void()> onFrame;
  void OnFrame() override {
    if (onFrame) onFrame();
  }
  ~GameWindowState() override {
    if (imgui) {
      // The backend deletes its GL objects in whichever context is current, so this must be the
      // window's. The backends also have to go before the ImGui context they are registered in.
      window->MakeCurrent();
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
  }
};

namespace {

// Seconds since an arbitrary start; only differences between two calls mean anything.
double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

ui::FontFaces FindFaces(const std::filesystem::path& folder) {
  ui::FontFaces faces = ui::UiFonts::FindFaces(folder);
  if (!folder.empty())
    for (const char* f : {ui::UiFonts::kRegularFile, ui::UiFonts::kBoldFile}) {
      // With an error code the check does not throw; a folder that cannot be read counts as
      // lacking the file.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(folder / f, ec))
        Log::Warning("The font folder {} has no {}; using the system's copy if there is one", folder.string(), f);
    }
  return faces;
}

// The fonts hold the texts of the language in use, at the largest size drawn so far: build
// them again (and their texture) when either grew.
void RefreshFonts(Runtime& rt, GameWindowState& state, bool uploadTexture) {
  if (auto* loc = rt.FindService<Localization>(); loc && loc->Revision() != state.localeRevision) {
    state.fonts.SetTexts(loc->Texts());
    state.localeRevision = loc->Revision();
  }
  state.fonts.RequestPixelSize(state.largestText);
  if (!state.fonts.NeedsBuild()) return;
  ImGuiIO& io = ImGui::GetIO();
  state.fonts.Build(*io.Fonts);
  io.FontDefault = state.fonts.Small();  // the overlay's small text
  // Open passes false because the OpenGL backend does not exist yet; the texture is then made by
  // CreateDeviceObjects.
  if (uploadTexture) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

// Gives 0 when the rate is unknown, which MinFrameSeconds takes as 60.
int RefreshRate(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// The XDG_PICTURES_DIR of a user-dirs.dirs file: XDG_PICTURES_DIR="$HOME/Pictures" or an
// absolute path; empty when the file has none.
std::string PicturesFromUserDirs(const std::filesystem::path& file, const std::string& home) {
  // A file that cannot be opened yields no lines, so the result is empty, as for one without the
  // entry.
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    if (line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(start + kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\t')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home "/home/me", "$HOME/Pictures" becomes "/home/me/Pictures". If the home folder is
    // unknown the line is skipped and an earlier match stays.
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    found = value;  // the last line wins, as for the shell that reads the file
  }
  return found;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Appending an empty part gives both paths a trailing slash, so "/home/me" equals "/home/me/".
  // Only the text is compared, links are not followed, and an empty b matches nothing.
  return !b.empty() && a.lexically_normal() / "" == b.lexically_normal() / "";
}

}  // namespace

double MinFrameSeconds(bool vsync, int frameCap, int refreshHz) {
  // With vsync the swap does the waiting, and this limit only catches swaps that do not block. It
  // lies 25% above the refresh rate so as not to interfere: 60 Hz gives 1/75 s, about 13.3 ms
  // against 16.7. The frame cap plays no part here.
  if (vsync) return 1.0 / (1.25 * (refreshHz > 0 ? refreshHz : 60));
  return frameCap > 0 ? 1.0 / frameCap : 0.0;
}

double FramePacer::SleepSeconds(double now, double minFrameSeconds) {
  // Written this way round so that NaN also means no limit. Dropping the anchor makes a later
  // limit start from a fresh time.
  if (!(minFrameSeconds > 0.0)) {
    anchored_ = false;
    return 0.0;
  }
  if (!anchored_) {
    anchored_ = true;
    frameStart_ = now;
    return 0.0;
  }
  // Frames are timed from the planned start, not the actual one, so sleep errors do not add up.
  // With 10 ms frames anchored at 0, a call at 4 ms returns 6 ms and plans the next start at 10.
  const double target = frameStart_ + minFrameSeconds;
  if (now < target) {
    frameStart_ = target;
    return target - now;
  }
  // A delay shorter than one frame is made up: at 21 ms for a target of 20, the plan stays at 20
  // and the next target is 30. After a longer one, say at 45 ms, timing restarts from now, so no
  // burst of short frames follows.
  frameStart_ = now - target < minFrameSeconds ? target : now;
  return 0.0;
}

ScreenshotPlaces ScreenshotPlaces::FromEnvironment() {
  ScreenshotPlaces p;
  auto env = [](const char* name) {
    // getenv returns null for an unset variable, which is treated like an empty one.
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  p.picturesDir = env("XDG_PICTURES_DIR");
  p.home = env("HOME");
  p.configHome = env("XDG_CONFIG_HOME");
  p.dataFolder = Application::DataFolder();
  return p;
}

std::filesystem::path ScreenshotFolder(const ScreenshotPlaces& places) {
  std::filesystem::path pictures = places.picturesDir;
  // The environment variable comes first, then the user-dirs file in the config folder, which
  // itself falls back to ".config" in the home folder. Relative paths are ignored, as they would
  // depend on the working directory.
  if (pictures.empty() || !pictures.is_absolute()) {
    std::filesystem::path config = places.configHome;
    if (config.empty() || !config.is_absolute())
      config = places.home.empty() ? std::filesystem::path() : std::filesystem::path(places.home) / ".config";
    pictures = config.empty() ? std::filesystem::path()
                              : std::filesystem::path(PicturesFromUserDirs(config / "user-dirs.dirs", places.home));
  }
  // A pictures folder set to the home folder means "none" (xdg-user-dirs' way to turn one off).
  if (!pictures.empty() && pictures.is_absolute() && !SameFolder(pictures, places.home)) return pictures / "Thornquill";
  // Reached when no usable pictures folder was found.
  return places.dataFolder / "screenshots";
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("thornquill-") + stamp;
  std::filesystem::path path = folder / (base + ".png");
  std::error_code ec;
  // The stamp only resolves seconds, so a second picture within the same second gets "-2", the
  // next "-3". The search ends at "-999", which is returned even if it is taken. A failed check
  // counts as a free name.
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
    path = folder / (base + "-" + std::to_string(n) + ".png");
  return path;
}

std::unique_ptr<GameWindow> GameWindow::Open(Runtime& rt, const GameWindowOptions& options, std::string* error) {
  render::WindowOptions wo;
  wo.title = options.title;
  wo.width = options.size.x;
  wo.height = options.size.y;
  wo.fullscreen = options.fullscreen;
  wo.vsync = options.vsync;
  wo.offscreen = options.offscreen;
  auto window = render::Window::Create(wo, error);
  // Nothing has been added to the runtime yet, so a failed open leaves it as it was.
  if (!window) return nullptr;
  std::unique_ptr<GameWindow> gw(new GameWindow());
  gw->rt_ = &rt;
  auto& holder = rt.AddService<GameWindowState>();
  holder.window = std::move(window);
  gw->window_ = holder.window.get();
  gw->state_ = &holder;
  rt.AddService<render::Renderer>(render::MakeGLBackend(*gw->window_));
  rt.Service<input::Input>();
  rt.Service<ui::UISystem>();
  const glm::ivec2 size = gw->window_->DrawableSize();
  // Input needs the size now, since a resize event may not come until the player changes the
  // window.
  input::Input::Get().SetScreenSize({static_cast<float>(size.x), static_cast<float>(size.y)});

  if (options.audio) rt.Service<audio::AudioSystem>().OpenDevice();
  input::Input::Get().StartControllers(options.controllerMappingsFolder);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
  holder.fonts.SetFaces(FindFaces(options.fontFolder));
  // Builds the atlas before the backend starts, so its first texture already holds the right
  // glyphs.
  RefreshFonts(rt, holder, false);
  ImGui_ImplSDL2_InitForOpenGL(gw->window_->Native(), gw->window_->GLContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  ImGui_ImplOpenGL3_CreateDeviceObjects();  // the font texture exists from now on
  holder.imgui = true;
  // The callbacks keep this raw pointer. It stays good when the unique_ptr is moved, but the
  // destructor must remove them before the object goes.
  GameWindow* self = gw.get();
  gw->overlayToken_ = render::Renderer::Of(rt).AddOverlay([self](glm::ivec2 s) { self->DrawUi(s); });
  auto& display = rt.Service<DisplaySettings>();
  // Taken from the window rather than the options, in case fullscreen was not granted. The applied
  // values start out equal to the settings, so the first frame changes nothing by itself.
  display.SetFullscreen(gw->window_->IsFullscreen());
  display.SetVsync(options.vsync);
  gw->appliedFullscreen_ = display.Fullscreen();
  gw->appliedVsync_ = display.Vsync();
  holder.onFrame = [self] { self->WindowFrame(); };
  gw->lastTime_ = Now();
  return gw;
}

// Compares pointers only, so it can be asked after the runtime is gone; rt_ and state_ may be
// followed only if it holds.
bool GameWindow::RuntimeAlive() const { return rt_ && Runtime::TryCurrent() == rt_; }

GameWindow::~GameWindow() {
  // The overlay draws through this handle: take it away while the runtime is still there.
  if (RuntimeAlive()) {
    if (auto* r = rt_->FindService<render::Renderer>()) r->RemoveOverlay(overlayToken_);
    if (auto* s = rt_->FindService<GameWindowState>(); s == state_) s->onFrame = nullptr;
  }
}

void GameWindow::WindowFrame() {
  auto& in = input::Input::Get();
  auto& display = rt_->Service<DisplaySettings>();
  if (in.ButtonPressed("FrameTimeOverlay")) overlay_ = !overlay_;
  // The key changes the setting, not the window, so other users of DisplaySettings see the same
  // value; ApplyDisplaySettings below carries it out in this same frame.
  if (in.ButtonPressed("Fullscreen")) display.SetFullscreen(!display.Fullscreen());
  if (in.ButtonPressed("Screenshot")) TakeScreenshot();
  ApplyDisplaySettings();
}

void GameWindow::ApplyDisplaySettings() {
  auto& display = rt_->Service<DisplaySettings>();
  // Offscreen windows have no screen to fill nor a refresh to wait for.
  if (display.Fullscreen() != appliedFullscreen_) {
    // Recorded for offscreen windows too, or the difference would be found again in every frame.
    appliedFullscreen_ = display.Fullscreen();
    if (!window_->IsOffscreen()) window_->SetFullscreen(appliedFullscreen_);
  }
  if (display.Vsync() != appliedVsync_) {
    appliedVsync_ = display.Vsync();
    if (!window_->IsOffscreen()) window_->SetVsync(appliedVsync_);
  }
}

// The returned path names a file that does not exist yet; the picture is taken with the next
// frame.
std::filesystem::path GameWindow::TakeScreenshot() {
  const std::filesystem::path path =
      ScreenshotPath(ScreenshotFolder(ScreenshotPlaces::FromEnvironment()), std::time(nullptr));
  Log::Info("screenshot: the next frame goes to {}", path.string());
  render::Renderer::Of(*rt_).RequestScreenshot(path);
  return path;
}

// These setters only change the settings; the window follows at the next WindowFrame, and the
// frame cap is read at the end of Frame.
void GameWindow::SetFullscreen(bool on) { rt_->Service<DisplaySettings>().SetFullscreen(on); }
void GameWindow::SetVsync(bool on) { rt_->Service<DisplaySettings>().SetVsync(on); }
void GameWindow::SetFrameCap(int fps) { rt_->Service<DisplaySettings>().SetFrameCap(fps); }

float GameWindow::FontPixelSize() const { return RuntimeAlive() && state_ ? state_->fonts.PixelSize() : 0.f; }

void GameWindow::DrawUi(glm::ivec2 size) {
  // Must come before NewFrame, because ImGui locks the font atlas from there until Render.
  RefreshFonts(*rt_, *state_, true);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ui::DrawOptions opts;
  const ui::UiFonts& fonts = state_->fonts;
  opts.defaultFont = fonts.Bold();
  opts.fontResolver = [&fonts](const ui::Font& f) -> ImFont* {
    return f.name == "Regular" ? fonts.Regular() : nullptr;
  };
  opts.largestTextSize = &state_->largestText;
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const glm::vec2 screen(static_cast<float>(size.x), static_cast<float>(size.y));
  // World texts go into the same list as the canvases but first, so the canvases cover them.
  // Without a main camera they are left out.
  if (auto* cam = render::Renderer::Of(*rt_).MainCamera()) {
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.f;
    // Texts in the world are hidden by what stands in front of them, as the world is.
    ui::DrawOptions worldOpts = opts;
    render::Renderer* renderer = &render::Renderer::Of(*rt_);
    worldOpts.sceneDepth = [renderer](glm::vec2 at, float& d) { return renderer->SceneDepthAt(at, d); };
    ui::DrawWorldTexts(*rt_, list, renderer->ViewProjectionOf(*cam, aspect), screen, worldOpts);
  }
  ui::DrawCanvases(*rt_, list, screen, opts);
  if (overlay_) {
    const std::string line = render::FrameStatsText(render::Renderer::Of(*rt_).Stats());
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    // The box width is an estimate of 9 pixels per character, not a measurement: 40 characters
    // reach to x = 368.
    fg->AddRectFilled({8, 8}, {8 + 9.f * static_cast<float>(line.size()), 30}, IM_COL32(0, 0, 0, 160));
    fg->AddText({14, 12}, IM_COL32(255, 255, 255, 255), line.c_str());
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool GameWindow::PumpEvents() {
  SDL_Event e;
  auto& in = input::Input::Get();
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    // Only noted here, so the events still waiting are handled before the loop ends.
    if (e.type == SDL_QUIT) closed_ = true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      // Asks for the size in pixels, which on high-density screens can differ from the window size
      // in the event.
      const glm::ivec2 s = window_->DrawableSize();
      in.SetScreenSize({static_cast<float>(s.x), static_cast<float>(s.y)});
    }
    // The game hears of its own window going to the background (to pause, say).
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_->Native())) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          in.WindowFocusLost();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          in.WindowFocusGained();
          break;
        default:
          break;
      }
    }
    in.HandleSdlEvent(e);
  }
  return !closed_;
}

void GameWindow::Frame() {
  const double now = Now();
  // A long stall, such as 2 s spent loading, reaches the game as 0.1 s, so nothing jumps too far
  // in one frame.
  const float dt = static_cast<float>(std::clamp(now - lastTime_, 0.0, 0.1));
  lastTime_ = now;
  rt_->Frame(dt);
  if (window_->IsOffscreen()) return;  // nobody watches: as fast as it goes
  const auto* display = rt_->FindService<DisplaySettings>();
  // Read after the frame, so changes made during it count at once. The refresh rate is asked for
  // each time, as the window may have moved to another display.
  const double minFrame = MinFrameSeconds(window_->Vsync(), display ? display->FrameCap() : DisplaySettings::kUnlimited,
                                          RefreshRate(window_->Native()));
  // Takes the time anew, since the frame's own work has to be subtracted from the wait.
  const double sleep = pacer_.SleepSeconds(Now(), minFrame);
  if (sleep > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
}

void GameWindow::Run() {
  // Leaves the time between Open and Run out of the first frame.
  lastTime_ = Now();
  while (PumpEvents() && !rt_->QuitRequested()) Frame();
}

bool GameWindow::SaveScreenshot(const std::filesystem::path& path) {
  return render::Renderer::Of(*rt_).SaveScreenshot(path);
}

}  // namespace engine
