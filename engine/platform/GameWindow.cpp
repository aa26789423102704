#include "engine/platform/GameWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <filesystem>

#include "engine/audio/AudioSystem.h"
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
  bool imgui = false;
  ui::UiFonts fonts;
  std::uint64_t localeRevision = ~std::uint64_t{0};
  float largestText = 0.f;
  ~GameWindowState() override {
    if (imgui) {
      window->MakeCurrent();
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
  }
};

namespace {

double Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

ui::FontFaces FindFaces(const std::filesystem::path& folder) {
  ui::FontFaces faces = ui::UiFonts::FindFaces(folder);
  if (!folder.empty())
    for (const char* f : {ui::UiFonts::kRegularFile, ui::UiFonts::kBoldFile}) {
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
  if (uploadTexture) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(Runtime& rt, const GameWindowOptions& options, std::string* error) {
  render::WindowOptions wo;
  wo.title = options.title;
  wo.width = options.size.x;
  wo.height = options.size.y;
  wo.fullscreen = options.fullscreen;
  wo.vsync = options.vsync;
  wo.offscreen = options.offscreen;
  auto window = render::Window::Create(wo, error);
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
  input::Input::Get().SetScreenSize({static_cast<float>(size.x), static_cast<float>(size.y)});

  if (options.audio) rt.Service<audio::AudioSystem>().OpenDevice();
  input::Input::Get().StartControllers(options.controllerMappingsFolder);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
  holder.fonts.SetFaces(FindFaces(options.fontFolder));
  RefreshFonts(rt, holder, false);
  ImGui_ImplSDL2_InitForOpenGL(gw->window_->Native(), gw->window_->GLContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  ImGui_ImplOpenGL3_CreateDeviceObjects();  // the font texture exists from now on
  holder.imgui = true;
  GameWindow* self = gw.get();
  gw->overlayToken_ = render::Renderer::Of(rt).AddOverlay([self](glm::ivec2 s) { self->DrawUi(s); });
  gw->lastTime_ = Now();
  return gw;
}

bool GameWindow::RuntimeAlive() const { return rt_ && Runtime::TryCurrent() == rt_; }

GameWindow::~GameWindow() {
  // The overlay draws through this handle: take it away while the runtime is still there.
  if (RuntimeAlive())
    if (auto* r = rt_->FindService<render::Renderer>()) r->RemoveOverlay(overlayToken_);
}

float GameWindow::FontPixelSize() const { return RuntimeAlive() && state_ ? state_->fonts.PixelSize() : 0.f; }

void GameWindow::DrawUi(glm::ivec2 size) {
  RefreshFonts(*rt_, *state_, true);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ui::DrawOptions opts;
  const ui::UiFonts& fonts = state_->fonts;
  opts.defaultFont = fonts.Bold();
  opts.fontResolver = [&fonts](const ui::Font& f) -> ImFont* { return f.name == "Regular" ? fonts.Regular() : nullptr; };
  opts.largestTextSize = &state_->largestText;
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const glm::vec2 screen(static_cast<float>(size.x), static_cast<float>(size.y));
  if (auto* cam = render::Renderer::Of(*rt_).MainCamera()) {
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.f;
    ui::DrawWorldTexts(*rt_, list, cam->ProjectionMatrix(aspect) * cam->ViewMatrix(), screen, opts);
  }
  ui::DrawCanvases(*rt_, list, screen, opts);
  if (overlay_) {
    const std::string line = render::FrameStatsText(render::Renderer::Of(*rt_).Stats());
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    fg->AddRectFilled({8, 8}, {8 + 9.f * static_cast<float>(line.size()), 30}, IM_COL32(0, 0, 0, 160));
    fg->AddText({14, 12}, IM_COL32(255, 255, 255, 255), line.c_str());
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool GameWindow::PumpEvents() {
  SDL_Event e;
  auto& in = input::Input::Get();
  auto& uis = ui::UISystem::Get();
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) closed_ = true;
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      if (e.key.keysym.sym == SDLK_F3) overlay_ = !overlay_;
      if (e.key.keysym.sym == SDLK_F11) window_->ToggleFullscreen();
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      const glm::ivec2 s = window_->DrawableSize();
      in.SetScreenSize({static_cast<float>(s.x), static_cast<float>(s.y)});
    }
    // The game hears of its own window going to the background (to pause, say).
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_->Native())) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: in.WindowFocusLost(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: in.WindowFocusGained(); break;
        default: break;
      }
    }
    in.HandleSdlEvent(e);
    uis.HandleSdlEvent(e);
  }
  return !closed_;
}

void GameWindow::Frame() {
  const double now = Now();
  const float dt = static_cast<float>(std::clamp(now - lastTime_, 0.0, 0.1));
  lastTime_ = now;
  rt_->Frame(dt);
}

void GameWindow::Run() {
  lastTime_ = Now();
  while (PumpEvents() && !rt_->QuitRequested()) Frame();
}

bool GameWindow::SaveScreenshot(const std::filesystem::path& path) { return render::Renderer::Of(*rt_).SaveScreenshot(path); }

}  // namespace engine
