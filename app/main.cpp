// The thornquill executable: plays in a window, or headless for tests and autoplay.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/SaveCommand.h"
#include "app/Startup.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Renderer.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Utils/ContentReader.h"

#ifndef THORNQUILL_CONTENT_DIR
#define THORNQUILL_CONTENT_DIR "content"
#endif

namespace {

int Summarize(int frames) {
  auto* hub = Thornquill::Data::GameData::Instance();
  std::printf("thornquill: ran %d frames (%.2f s of game time); gold %d, food %d\n", frames,
              static_cast<double>(engine::Time::GameTime()), hub && hub->moneyData ? hub->moneyData->Money() : 0,
              hub && hub->moneyData ? hub->moneyData->Food() : 0);
  return 0;
}

bool ParseSize(const std::string& s, glm::ivec2& out) {
  int w = 0, h = 0;
  char x = 0;
  if (std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
  out = {w, h};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Thornquill: live the life of a wild animal in a small open world.", "thornquill"};
  bool headless = false;
  int frames = -1;
  std::uint64_t seed = 1;
  std::string dataDir;
  std::string contentDir;
  bool showVersion = false;
  bool verbose = false;
  std::string screenshot;
  std::string startScene = "menu";
  std::string size = "1280x720";
  bool fullscreen = false;
  double autoplay = -1.0;
  app.add_flag("--headless", headless, "Run without a window (fixed frame time, deterministic)");
  app.add_option("--frames", frames, "Frames to run (headless default 600; in a window: until closed)")
      ->check(CLI::Range(0, 100000000));
  app.add_option("--seed", seed, "Random seed of the run");
  app.add_option("--data-dir", dataDir, "Folder for the save file and preferences (default: $XDG_DATA_HOME/thornquill)");
  app.add_option("--content-dir", contentDir, "Folder of the game's authored content (default: content/ beside the program, "
                 "then ../share/thornquill/content from it, then the source tree's)");
  app.add_flag("--version", showVersion, "Print the version and exit");
  app.add_flag("--verbose", verbose, "Log debug lines too (console and log file)");
  app.add_option("--screenshot", screenshot, "Render offscreen (no display needed) and write the last frame to this PNG file");
  app.add_option("--scene", startScene, "Scene to start in: menu or game")->check(CLI::IsMember({"menu", "game"}));
  app.add_option("--size", size, "Window or screenshot size, WxH (default 1280x720)");
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (F11 toggles)");
  app.add_option("--autoplay", autoplay, "Headless: play this many seconds of game time as a simple player would, then print a summary")
      ->check(CLI::Range(0.0, 86400.0));
  auto* save = app.add_subcommand("save", "Export a save file as JSON or import one: save export [FILE] | save import JSON_FILE [FILE]");
  save->prefix_command();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "thornquill: " << e.what() << " (see thornquill --help)\n";
    return 2;
  }
  if (showVersion) {
    std::printf("%s\n", Thornquill::App::VersionText().c_str());
    return 0;
  }
  Thornquill::App::StartLog(verbose);
  if (const auto content = Thornquill::App::FindGameContent(contentDir); content.Found()) {
    contentDir = content.folder.string();
  } else {
    std::cerr << "thornquill: " << content.NotFoundMessage() << "\n";
    return 2;
  }
  glm::ivec2 windowSize{1280, 720};
  if (!ParseSize(size, windowSize)) {
    std::cerr << "thornquill: --size must look like 1280x720 (64 to 8192 each way)\n";
    return 2;
  }
  if (autoplay >= 0.0) {
    headless = true;
    startScene = "game";
  }
  if (!screenshot.empty() && headless) {
    std::cerr << "thornquill: --screenshot renders offscreen by itself; leave out --headless\n";
    return 2;
  }

  if (!dataDir.empty()) engine::Application::SetDataFolder(dataDir);
  if (save->parsed()) return Thornquill::App::RunSaveCommand(save->remaining(), std::cout, std::cerr, contentDir);

  try {
    Thornquill::Game::LoadAssets(contentDir);
  } catch (const Thornquill::Utils::ContentError& e) {
    std::cerr << "thornquill: the game's content is damaged: " << e.what() << "\n";
    return 2;
  }

  engine::Runtime rt;
  std::unique_ptr<engine::GameWindow> window;
  if (!screenshot.empty() || !headless) {
    engine::GameWindowOptions wo;
    wo.size = windowSize;
    wo.fullscreen = fullscreen;
    wo.offscreen = !screenshot.empty();
    std::string why;
    window = engine::GameWindow::Open(rt, wo, &why);
    if (!window) {
      if (!screenshot.empty()) {
        std::cerr << "thornquill: cannot render offscreen: " << why << "\n";
        return 1;
      }
      headless = true;
      if (frames < 0) {
        // Nobody can watch: let the animal play by itself for a minute and report.
        std::printf("thornquill: no display to play on (%s); autoplaying 60 s headless\n", why.c_str());
        autoplay = 60.0;
        startScene = "game";
      } else {
        std::printf("thornquill: no display to play on (%s); running headless\n", why.c_str());
      }
    }
  }
  if (headless) rt.Service<engine::render::Renderer>();  // the null backend: same frame loop

  Thornquill::Game::BootOptions options{contentDir, seed};
  try {
    Thornquill::Game::RegisterScenes(rt, options);
    rt.Scenes().Load("boot");
    rt.Scenes().Load(startScene);
  } catch (const Thornquill::Utils::ContentError& e) {
    std::cerr << "thornquill: the game's content is damaged: " << e.what() << "\n";
    return 2;
  }

  if (!screenshot.empty()) {
    const int n = frames < 0 ? 30 : frames;
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      rt.StepFrames(1);
    }
    if (!window->SaveScreenshot(screenshot)) {
      std::cerr << "thornquill: could not write " << screenshot << "\n";
      return 1;
    }
    std::printf("thornquill: wrote %s\n", screenshot.c_str());
    rt.Quit();
    return 0;
  }
  if (window) {
    if (frames >= 0) {
      for (int i = 0; i < frames && window->PumpEvents() && !rt.QuitRequested(); ++i) window->Frame();
    } else {
      window->Run();
    }
    rt.Quit();
    return 0;
  }
  if (autoplay >= 0.0) {
    auto* hubObj = rt.Scenes().Active()->Find("GameState");
    auto* models = rt.Scenes().Active()->Find("Player/Models");
    if (!hubObj || !models || models->Node().ChildCount() == 0) {
      std::cerr << "thornquill: the world has no player to play\n";
      return 1;
    }
    // Fainting reloads the world: the new world gets a new player that keeps the same counts.
    Thornquill::Game::AutoPlayDriver driver(rt);
    driver.Step(static_cast<int>(autoplay * 60.0 + 0.5));
    std::printf("thornquill: autoplay %.0f s: %s\n", autoplay, driver.Summary().c_str());
    rt.Quit();
    return 0;
  }
  const int n = frames < 0 ? 600 : frames;
  rt.StepFrames(n);
  rt.Quit();
  return Summarize(n);
}
