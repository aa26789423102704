/*
 * Handles what surrounds a run's frame loop. A signal handler stores the signal's number in an
 * atomic flag; a runtime service polls it at frame start and asks the runtime to quit, and the
 * caller can read it afterwards. The other functions claim the data folder before a run, and turn
 * a content error thrown out of a run into an exit code or a return to the menu.
 */
#include "app/Session.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Utils/ContentReader.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::App {
namespace {

// 0 means no signal yet. Nothing here resets it, so the number is still there after the run.
std::atomic<int> g_quitSignal{0};
// With a lock inside, a handler that interrupted the lock's holder on the same thread would wait
// forever.
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only stores, since logging or saving is not allowed in a signal handler. Relaxed order is
// enough: no other data is handed over with the flag.
extern "C" void OnQuitSignal(int sig) { g_quitSignal.store(sig, std::memory_order_relaxed); }

class QuitOnSignalService : public engine::RuntimeService {
 public:
  explicit QuitOnSignalService(engine::Runtime& rt) : rt_(rt) {}
  void OnFrameStart() override {
    // The flag stays set, so the second test keeps later frames from logging and quitting again.
    if (g_quitSignal.load(std::memory_order_relaxed) != 0 && !rt_.QuitRequested()) {
      engine::Log::Info("Quitting on signal {}", g_quitSignal.load());
      rt_.Quit();
    }
  }

 private:
  engine::Runtime& rt_;
};

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = &OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  // The reset is per signal: after one SIGINT the next takes the default action, but a first
  // SIGTERM is still caught and replaces the stored number.
  sa.sa_flags = SA_RESETHAND | SA_RESTART;  // the second signal is not caught
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int QuitSignal() { return g_quitSignal.load(std::memory_order_relaxed); }

void QuitOnSignal(engine::Runtime& runtime) { runtime.AddService<QuitOnSignalService>(runtime); }

// nullopt means go on, even when the folder could not be locked. The cleanup needs the lock:
// without it a temporary file might belong to another game's save in progress.
std::optional<int> ClaimDataFolder(std::ostream& err) {
  namespace fs = std::filesystem;
  std::string why;
  switch (engine::Application::LockDataFolder(&why)) {
    case engine::Application::FolderLock::kInUse:
      err << "thornquill: " << why << "\n";
      return 2;
    case engine::Application::FolderLock::kFailed: {
      // A folder that cannot be made was reported already; nothing can be saved there anyway.
      std::error_code ec;
      if (fs::is_directory(engine::Application::DataFolder(), ec))
        engine::Log::Warning("The data folder cannot be locked: {}", why);
      return std::nullopt;
    }
    case engine::Application::FolderLock::kLocked:
      break;
  }
  // Only this process writes here now: temporary files found are left from a crash.
  const fs::path folder = engine::Application::DataFolder();
  const std::string saveName = fs::path(Data::SaveData::savePath).filename().string();
  int removed = 0;
  for (const std::string& name : {saveName, std::string(engine::PrefsStore::kFileName)})
    removed += engine::RemoveLeftoverTemporaryFiles(folder, name);
  if (removed > 0)
    engine::Log::Info("Removed {} temporary file(s) left by an interrupted save in {}", removed, folder.string());
  return std::nullopt;
}

int ExitOnContentError(std::ostream& err, const std::function<int()>& run) {
  try {
    return run();
  } catch (const Utils::ContentError& e) {
    err << "thornquill: the game's content is damaged: " << e.what() << "\n";
    return 2;
  }
}

// `run` is called anew after each caught error, so what it captures carries over, such as the
// count of frames left in main.
int ReturnToMenuOnContentError(engine::Runtime& runtime, std::ostream& err, const std::function<int()>& run) {
  for (;;) {
    try {
      return run();
    } catch (const Utils::ContentError& e) {
      const std::string what = e.what();
      err << "thornquill: the game's content is damaged: " << what << "; back to the menu\n";
      engine::Log::Error("The game's content is damaged: {}; back to the menu", what);
      engine::Time::SetTimeScale(1.f);  // the failed scene may have paused the clock
      runtime.Scenes().Load("menu");    // a damaged menu throws on: nothing left to go back to
      engine::Scene* menu = runtime.Scenes().Active();
      engine::SceneObject* canvas = menu ? menu->Find("MenuCanvas") : nullptr;
      // Without the canvas the message has no place, so the first error goes on to the caller.
      if (!canvas) throw;
      Utils::MakeText(*canvas, "ContentProblem", {{0.5f, 0.f}, {0, 60}, {1700, 90}},
                      engine::Localization::Get().Format("contentDamaged", {what}), 30.f, {1.f, 0.55f, 0.45f, 1.f});
    }
  }
}

}  // namespace Thornquill::App
