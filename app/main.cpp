// The thornquill executable: plays in a window, or headless for tests and autoplay.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Boot.h"
#include "thornquill/Utils/ContentReader.h"
#include "app/SaveCommand.h"

#ifndef THORNQUILL_CONTENT_DIR
#define THORNQUILL_CONTENT_DIR "content"
#endif

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int RunHeadless(engine::Runtime& rt, int frames) {
  rt.StepFrames(frames);
  rt.Quit();
  auto* hub = Thornquill::Data::GameData::Instance();
  std::printf("thornquill: ran %d frames (%.2f s of game time); gold %d, food %d\n", frames,
              static_cast<double>(engine::Time::GameTime()), hub && hub->moneyData ? hub->moneyData->Money() : 0,
              hub && hub->moneyData ? hub->moneyData->Food() : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Thornquill: live the life of a wild animal in a small open world.", "thornquill"};
  bool headless = false;
  int frames = 600;
  std::uint64_t seed = 1;
  std::string dataDir;
  std::string contentDir = THORNQUILL_CONTENT_DIR;
  app.add_flag("--headless", headless, "Run without a window (fixed frame time, deterministic)");
  app.add_option("--frames", frames, "Frames to run headless")->check(CLI::Range(0, 100000000));
  app.add_option("--seed", seed, "Random seed of the run");
  app.add_option("--data-dir", dataDir, "Folder for the save file and preferences (default: $XDG_DATA_HOME/thornquill)");
  app.add_option("--content-dir", contentDir, "Folder of the game's authored content")->check(CLI::ExistingDirectory);
  auto* save = app.add_subcommand("save", "Export a save file as JSON or import one: save export [FILE] | save import JSON_FILE [FILE]");
  save->prefix_command();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    std::cerr << "thornquill: " << what << " (see thornquill --help)\n";
    return 2;
  }

  if (!dataDir.empty()) engine::Application::SetDataFolder(dataDir);
  if (save->parsed()) return Thornquill::App::RunSaveCommand(save->remaining(), std::cout, std::cerr);

  try {
    Thornquill::Game::LoadAssets(contentDir);
  } catch (const Thornquill::Utils::ContentError& e) {
    std::cerr << "thornquill: the game's content is damaged: " << e.what() << "\n";
    return 2;
  }

  engine::Runtime rt;
  Thornquill::Game::BootOptions options{contentDir, seed};
  Thornquill::Game::RegisterScenes(rt, options);
  rt.Scenes().Load("boot");
  rt.Scenes().Load("menu");

  if (!headless && !HasDisplay()) {
    std::printf("thornquill: no display found, running headless\n");
    headless = true;
  }
  if (!headless) {
    std::printf("thornquill: the windowed game is not built yet; running headless\n");
  }
  return RunHeadless(rt, frames);
}
