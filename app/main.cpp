// The thornquill executable: plays in a window, or headless for tests and autoplay.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/Replay.h"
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
#include "engine/ui/ClickQueue.h"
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

namespace App = Thornquill::App;

// Frames between the writes of a recording while it is made (a minute at 60 frames a second).
constexpr std::uint64_t kRecordingSaveFrames = 3600;

// What a run records or replays, set up in main before the game starts.
struct SessionFile {
  App::Recording header;                 // --record: the header and data files to write
  std::optional<App::Recording> replay;  // --replay: the recording to play
};

// Plays a recording through the runtime; in a window at the recorded pace, with the window's
// own events (but a close) set aside: only the recorded input reaches the game.
int Replay(engine::Runtime& rt, App::CommandLine& cl, const App::Recording& r, engine::GameWindow* window) {
  App::ReplayOptions options;
  options.until = cl.until;
  options.hashEvery = cl.hashEvery;
  if (window && cl.screenshot.empty()) {
    auto next = std::chrono::steady_clock::now();
    options.beforeFrame = [next](const App::ReplayFrame& f) mutable {
      for (SDL_Event e; SDL_PollEvent(&e);)
        if (e.type == SDL_QUIT) return false;
      std::this_thread::sleep_until(next);
      next = std::max(next + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(f.deltaTime)),
                      std::chrono::steady_clock::now() - std::chrono::milliseconds(100));
      return true;
    };
  }
  const App::ReplayResult result = App::PlayRecording(rt, r, options, std::cout);
  if (!cl.screenshot.empty()) {
    if (!window->SaveScreenshot(cl.screenshot)) {
      std::cerr << "thornquill: could not write " << cl.screenshot << "\n";
      rt.Quit();
      return 1;
    }
    std::printf("thornquill: wrote %s (frame %llu)\n", cl.screenshot.c_str(),
                static_cast<unsigned long long>(result.frames));
  }
  rt.Quit();
  std::printf("thornquill: replayed %llu of %zu frames; state hash %s\n",
              static_cast<unsigned long long>(result.frames), r.frames.size(), App::HashText(result.hash).c_str());
  if (result.driftFrame != 0) return 1;
  return 0;
}

// Writes what the recorder kept; 1 after a line on stderr when it cannot be written.
int SaveRecording(const App::CommandLine& cl, const App::SessionRecorder& recorder) {
  std::string why;
  if (!App::SaveRecording(cl.record, recorder.Result(), &why)) {
    std::cerr << "thornquill: --record: cannot write " << cl.record << ": " << why << "\n";
    return 1;
  }
  const auto& frames = recorder.Result().frames;
  std::printf("thornquill: recorded %zu frames to %s; state hash %s\n", frames.size(), cl.record.c_str(),
              App::HashText(frames.empty() ? 0 : frames.back().hash).c_str());
  return 0;
}

// The game itself, once the command line is understood and the data folder is ours.
int RunGame(App::CommandLine& cl, SessionFile& session) {
  Thornquill::Game::LoadAssets(cl.contentDir);

  engine::Runtime rt;
  App::QuitOnSignal(rt);
  // First among the services, in a recorded run and in its replay alike: the clicks of a
  // player program are made at the same point of the frame in both.
  rt.Service<engine::ui::ClickQueue>();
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
      if (session.replay) {
        std::printf("thornquill: no display to play on (%s); replaying headless\n", why.c_str());
      } else if (cl.frames < 0) {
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
  if (session.replay) return Replay(rt, cl, *session.replay, window.get());
  std::unique_ptr<App::SessionRecorder> recorder;
  if (!cl.record.empty()) {
    session.header.startScene = cl.startScene;
    session.header.autoplay = cl.autoplay >= 0.0;
    recorder =
        std::make_unique<App::SessionRecorder>(rt, session.header, cl.hashEvery, &std::cout, session.header.autoplay);
  }
  // After each frame: the recorder takes the state hash, and every minute of frames the file
  // is written again whole, so a session that ends in a crash is kept up to its last minute.
  auto frameDone = [&] {
    if (!recorder) return;
    recorder->FrameDone();
    if (recorder->Frames() % kRecordingSaveFrames == 0) {
      if (std::string why; !App::SaveRecording(cl.record, recorder->Result(), &why))
        engine::Log::Warning("--record: cannot write {}: {}", cl.record, why);
    }
  };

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
        for (; framesLeft > 0 && window->PumpEvents() && !rt.QuitRequested(); --framesLeft) {
          window->Frame();
          frameDone();
        }
      } else if (recorder) {
        while (window->PumpEvents() && !rt.QuitRequested()) {
          window->Frame();
          frameDone();
        }
      } else {
        window->Run();
      }
      return 0;
    });
    rt.Quit();
    return recorder ? SaveRecording(cl, *recorder) : 0;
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
    const int frames = static_cast<int>(cl.autoplay * 60.0 + 0.5);
    if (recorder) {
      for (int i = 0; i < frames && !rt.QuitRequested(); ++i) {
        driver.Step(1);
        frameDone();
      }
    } else {
      driver.Step(frames);
    }
    std::printf("thornquill: autoplay %.0f s: %s\n", cl.autoplay, driver.Summary().c_str());
    rt.Quit();
    return recorder ? SaveRecording(cl, *recorder) : 0;
  }
  const std::uint64_t start = engine::Time::FrameCount();
  const int frames = cl.frames < 0 ? 600 : cl.frames;
  for (int i = 0; i < frames && !rt.QuitRequested(); ++i) {
    rt.StepFrames(1);
    frameDone();
  }
  rt.Quit();
  const int code = Summarize(engine::Time::FrameCount() - start);
  return recorder && code == 0 ? SaveRecording(cl, *recorder) : code;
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

  SessionFile session;
  std::unique_ptr<App::ReplayDataFolder> replayFolder;
  if (!cl.replay.empty()) {
    std::string why;
    session.replay = App::LoadRecording(cl.replay, &why);
    if (!session.replay) {
      std::cerr << "thornquill: replay " << cl.replay << ": " << why << "\n";
      return 2;
    }
    const App::Recording& r = *session.replay;
    if (const std::string refusal = App::RefusalOf(r, App::VersionText(), App::HashContentFolder(cl.contentDir));
        !refusal.empty()) {
      if (!cl.force) {
        std::cerr << "thornquill: replay " << cl.replay << ": " << refusal << "\n";
        return 2;
      }
      std::cerr << "thornquill: replay " << cl.replay << ": " << refusal << "; playing it as asked\n";
    }
    // The replay plays in a folder of its own, made from the save it started with: the
    // player's data folder is never touched.
    replayFolder = std::make_unique<App::ReplayDataFolder>(r.dataFiles);
    if (replayFolder->Path().empty() || !replayFolder->Error().empty()) {
      std::cerr << "thornquill: replay " << cl.replay << ": " << replayFolder->Error() << "\n";
      return 1;
    }
    cl.dataDir = replayFolder->Path().string();
    cl.seed = r.seed;
    cl.startScene = r.startScene;
    cl.size = r.size;
    if (cl.language.empty()) cl.language = r.language;
  }
  if (!cl.dataDir.empty()) engine::Application::SetDataFolder(cl.dataDir);
  if (cl.save) return App::RunSaveCommand(cl.saveArgs, std::cout, std::cerr, cl.contentDir);

  App::InstallQuitSignalHandlers();
  if (auto code = App::ClaimDataFolder(std::cerr)) return *code;
  if (!cl.record.empty()) {
    App::Recording& h = session.header;
    h.version = App::VersionText();
    h.contentHash = App::HashContentFolder(cl.contentDir);
    h.seed = cl.seed;
    h.startScene = cl.startScene;
    h.autoplay = cl.autoplay >= 0.0;
    h.size = cl.size;
    h.language = cl.language;
    h.dataFiles = App::ReadCarriedDataFiles(engine::Application::DataFolder());
    // Written once before the game starts, so a file that cannot be written is said now,
    // not after the session was played.
    if (std::string why; !App::SaveRecording(cl.record, h, &why)) {
      std::cerr << "thornquill: --record: cannot write " << cl.record << ": " << why << "\n";
      return 2;
    }
  }
  const int code = App::ExitOnContentError(std::cerr, [&] { return RunGame(cl, session); });
  if (const int sig = App::QuitSignal(); sig != 0 && code == 0)
    std::printf("thornquill: quit on signal %d; the game was saved\n", sig);
  return code;
}
