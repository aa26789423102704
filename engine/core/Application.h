#pragma once
// Facts about the running application: where the player's data lives, its identifier,
// whether this is a development build, and opening web pages.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Application {
 public:
  static constexpr const char* kIdentifier = "org.thornquill.game";

  // The persistent data folder, without a trailing separator. Default:
  // $XDG_DATA_HOME/thornquill, or ~/.local/share/thornquill. Created on first use.
  static const std::string& DataFolder();
  // Overrides the data folder (the --data-dir option, tests).
  static void SetDataFolder(const std::filesystem::path& folder);
  static std::string DefaultDataFolder();

  // One game at a time per data folder: a lock file in it, held with flock until the
  // process ends (or UnlockDataFolder), so a lock left by a crash never blocks.
  static constexpr const char* kLockFileName = "thornquill.lock";
  enum class FolderLock {
    kLocked,  // this process holds the lock
    kInUse,   // another process holds it
    kFailed,  // no lock could be taken (the folder cannot be made or written); see error
  };
  static FolderLock LockDataFolder(std::string* error = nullptr);
  static void UnlockDataFolder();

  static std::string Identifier() { return kIdentifier; }
  static bool IsDevelopmentBuild();
  static void SetDevelopmentBuild(bool dev);

  // Opens an http or https address in the user's browser (xdg-open, started directly,
  // never through a shell). Anything else is refused with a warning. Returns whether the
  // browser was started.
  static bool OpenUrl(std::string_view url);
  // Whether OpenUrl would accept the address.
  static bool IsOpenableUrl(std::string_view url);
  // Tests replace the launcher to see what would be opened.
  using UrlLauncher = bool (*)(const std::string& url);
  static void SetUrlLauncher(UrlLauncher launcher);
};

}  // namespace engine
