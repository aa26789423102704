/*
 * Keeps the process-wide application state: the data folder and the lock on it, the development
 * flag and the way web addresses are opened. The static methods share one state object without a
 * mutex of its own. The data folder is chosen on first use unless SetDataFolder came earlier, and
 * locking goes through DataFolder, so the folder is created before the lock file is opened in it.
 */
#include "engine/core/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {
namespace {

struct AppState {
  std::string dataFolder;
  std::string reportedFolder;  // the folder whose creation failed and was reported
  // -1 while no lock is held; otherwise the open descriptor that keeps the lock on lockedFolder.
  int lockFd = -1;
  std::string lockedFolder;
#ifdef NDEBUG
  bool dev = false;
#else
  bool dev = true;
#endif
  Application::UrlLauncher launcher = nullptr;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
AppState& S() {
  static AppState s;
  return s;
}

// Leaves a lone "/" as it is, since the root would otherwise become an empty path.
std::string StripTrailingSeparators(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// True means only that the launcher process started, not that a page was shown.
bool SpawnXdgOpen(const std::string& url) {
  pid_t pid = 0;
  char arg0[] = "xdg-open";
  std::string copy = url;
  char* argv[] = {arg0, copy.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from /dev/null, so it cannot take input from the game's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warning("Cannot open {}: xdg-open could not be started", url);
    return false;
  }
  // Never wait for the browser; earlier launchers that have finished are reaped here.
  static std::vector<pid_t> children;
  children.push_back(pid);
  // waitpid gives 0 for a child still running, which stays listed; a reaped child or an error
  // drops the entry.
  std::erase_if(children, [](pid_t p) {
    int st = 0;
    return waitpid(p, &st, WNOHANG) != 0;
  });
  return true;
}

}  // namespace

std::string Application::DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over and HOME is tried next.
  if (xdg && *xdg == '/') return StripTrailingSeparators(xdg) + "/thornquill";
  const char* home = std::getenv("HOME");
  if (home && *home) return StripTrailingSeparators(std::string(home) + "/.local/share/thornquill");
  return StripTrailingSeparators(std::filesystem::temp_directory_path().string() + "/thornquill");
}

const std::string& Application::DataFolder() {
  auto& s = S();
  if (s.dataFolder.empty()) s.dataFolder = DefaultDataFolder();
  std::error_code ec;
  std::filesystem::create_directories(s.dataFolder, ec);
  // Asked for at every save and preferences write: a folder that cannot be made is
  // reported once.
  if (ec && s.reportedFolder != s.dataFolder) {
    Log::Warning("Cannot create the data folder {}: {}", s.dataFolder, ec.message());
    s.reportedFolder = s.dataFolder;
  }
  // After a success the note is cleared, so a later failure of the same folder is logged again.
  if (!ec && s.reportedFolder == s.dataFolder) s.reportedFolder.clear();
  return s.dataFolder;
}

// The new lock is taken before the old one is released, so a failed attempt leaves the earlier
// lock in place.
Application::FolderLock Application::LockDataFolder(std::string* error) {
  auto& s = S();
  const std::string folder = DataFolder();
  // A second open of the same file would conflict with this process's own flock and report the
  // folder as in use.
  if (s.lockFd >= 0 && s.lockedFolder == folder) return FolderLock::kLocked;
  const std::string path = folder + "/" + kLockFileName;
  // O_CLOEXEC: a browser started by OpenUrl must not inherit (and so keep) the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return FolderLock::kFailed;
  }
  int rc = 0;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first because close may change errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      if (error) *error = "the data folder " + folder + " is in use by another thornquill";
      return FolderLock::kInUse;
    }
    if (error) *error = "cannot lock " + path + ": " + std::strerror(err);
    return FolderLock::kFailed;
  }
  UnlockDataFolder();
  s.lockFd = fd;
  s.lockedFolder = folder;
  return FolderLock::kLocked;
}

void Application::UnlockDataFolder() {
  auto& s = S();
  if (s.lockFd < 0) return;
  ::close(s.lockFd);  // closing the last descriptor releases the lock
  s.lockFd = -1;
  s.lockedFolder.clear();
}

void Application::SetDataFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(folder, ec);
  // Made absolute now, so a later change of working directory does not move the folder.
  // "/a/b/../c/" becomes "/a/c".
  S().dataFolder = StripTrailingSeparators((ec ? folder : abs).lexically_normal().string());
}

bool Application::IsDevelopmentBuild() { return S().dev; }
void Application::SetDevelopmentBuild(bool dev) { S().dev = dev; }

bool Application::IsOpenableUrl(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
  }
  return true;
}

bool Application::OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning("Refused to open '{}': only http and https addresses are opened", url);
    return false;
  }
  const std::string u(url);
  // A launcher that was set replaces xdg-open entirely, but still receives only addresses that
  // passed the check above.
  if (S().launcher) return S().launcher(u);
  return SpawnXdgOpen(u);
}

void Application::SetUrlLauncher(UrlLauncher launcher) { S().launcher = launcher; }

}  // namespace engine
