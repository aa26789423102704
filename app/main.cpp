// The thornquill executable: plays in a window, or headless for tests and autoplay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SaveCommand.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Renderer.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

int Summarize(std::uint64_t frames) {
  auto* hub = Thornquill::Data::GameData::Instance();
  std::printf("thornquill: ran %llu frames (%.2f s of game time); gold %d, food %d\n",
              static_cast<unsigned long long>(frames), static_cast<double>(engine::Time::GameTime()),
              hub && hub->moneyData ? hub->moneyData->Money() : 0, hub && hub->moneyData ? hub->moneyData->Food() : 0);
  return 0;
}

// The game itself, once the command line is understood and the data folder is ours.
int RunGame(Thornquill::App::CommandLine& cl) {
  namespace App = Thornquill::App;
  Thornquill::Game::LoadAssets(cl.contentDir);

  engine::Runtime rt;
  App::QuitOnSignal(rt);
  std::unique_ptr<engine::GameWindow> window;
  if (!cl.screenshot.empty() || !cl.headless) {
    engine::GameWindowOptions wo;
    wo.size = cl.size;
    wo.fullscreen = cl.fullscreen;
    wo.offscreen = !cl.screenshot.empty();
    wo.fontFolder = std::filesystem::path(cl.contentDir) / "fonts";
    wo.controllerMappingsFolder = engine::Application::DataFolder();
    std::string why;
    window = engine::GameWindow::Open(rt, wo, &why);
    if (!window) {
      if (!cl.screenshot.empty()) {
        std::cerr << "thornquill: cannot render offscreen: " << why << "\n";
        return 1;
      }
      cl.headless = true;
      if (cl.frames < 0) {
        // Nobody can watch: let the animal play by itself for a minute and report.
        std::printf("thornquill: no display to play on (%s); autoplaying 60 s headless\n", why.c_str());
        cl.autoplay = 60.0;
        cl.startScene = "game";
      } else {
        std::printf("thornquill: no display to play on (%s); running headless\n", why.c_str());
      }
    }
  }
  if (cl.headless) rt.Service<engine::render::Renderer>();  // the null backend: same frame loop

  Thornquill::Game::BootOptions options{cl.contentDir, cl.seed};
  Thornquill::Game::RegisterScenes(rt, options);
  rt.Scenes().Load("boot");
  // --language holds for this run only; the settings' choice stays as stored.
  if (std::string why; !cl.language.empty() && !engine::Localization::Get().ChooseLanguage(cl.language, &why)) {
    std::cerr << "thornquill: --language: " << why << "\n";
    return 2;
  }
  rt.Scenes().Load(cl.startScene);

  // Every loop below ends early when the game quits (the quit button, a window close, a
  // quit signal): Runtime::Quit has then saved the game.
  if (!cl.screenshot.empty()) {
    const int n = cl.frames < 0 ? 30 : cl.frames;
    for (int i = 0; i < n && !rt.QuitRequested(); ++i) {
      window->PumpEvents();
      rt.StepFrames(1);
    }
    if (!window->SaveScreenshot(cl.screenshot)) {
      std::cerr << "thornquill: could not write " << cl.screenshot << "\n";
      return 1;
    }
    std::printf("thornquill: wrote %s\n", cl.screenshot.c_str());
    rt.Quit();
    return 0;
  }
  if (window) {
    int framesLeft = cl.frames;
    App::ReturnToMenuOnContentError(rt, std::cerr, [&] {
      if (framesLeft >= 0) {
        for (; framesLeft > 0 && window->PumpEvents() && !rt.QuitRequested(); --framesLeft) window->Frame();
      } else {
        window->Run();
      }
      return 0;
    });
    rt.Quit();
    return 0;
  }
  if (cl.autoplay >= 0.0) {
    auto* hubObj = rt.Scenes().Active()->Find("GameState");
    auto* models = rt.Scenes().Active()->Find("Player/Models");
    if (!hubObj || !models || models->Node().ChildCount() == 0) {
      std::cerr << "thornquill: the world has no player to play\n";
      return 1;
    }
    // Fainting reloads the world: the new world gets a new player that keeps the same counts.
    Thornquill::Game::AutoPlayDriver driver(rt);
    driver.Step(static_cast<int>(cl.autoplay * 60.0 + 0.5));
    std::printf("thornquill: autoplay %.0f s: %s\n", cl.autoplay, driver.Summary().c_str());
    rt.Quit();
    return 0;
  }
  const std::uint64_t start = engine::Time::FrameCount();
  rt.StepFrames(cl.frames < 0 ? 600 : cl.frames);
  rt.Quit();
  return Summarize(engine::Time::FrameCount() - start);
}

}  // namespace

int main(int argc, char** argv) {
  namespace App = Thornquill::App;
  App::CommandLine cl;
  // No default content folder here: FindGameContent looks beside the program, in the
  // installed share folder and in the source tree.
  if (auto code = App::ParseCommandLine(std::vector<std::string>(argv, argv + argc), "", cl, std::cout, std::cerr))
    return *code;
  if (cl.version) {
    std::printf("%s\n", App::VersionText().c_str());
    return 0;
  }
  App::StartLog(cl.verbose);
  if (cl.dev) engine::Application::SetDevelopmentBuild(true);
  if (const auto content = App::FindGameContent(cl.contentDir); content.Found()) {
    cl.contentDir = content.folder.string();
  } else {
    std::cerr << "thornquill: " << content.NotFoundMessage() << "\n";
    return 2;
  }

  if (!cl.dataDir.empty()) engine::Application::SetDataFolder(cl.dataDir);
  if (cl.save) return App::RunSaveCommand(cl.saveArgs, std::cout, std::cerr, cl.contentDir);

  App::InstallQuitSignalHandlers();
  if (auto code = App::ClaimDataFolder(std::cerr)) return *code;
  const int code = App::ExitOnContentError(std::cerr, [&] { return RunGame(cl); });
  if (const int sig = App::QuitSignal(); sig != 0 && code == 0)
    std::printf("thornquill: quit on signal %d; the game was saved\n", sig);
  return code;
}
