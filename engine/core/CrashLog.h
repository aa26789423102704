#pragma once
// When the program dies of a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS), writes
// the signal and a backtrace into the log file, says where on stderr, then lets the signal end
// the program as it would have without us (default action: a core dump where enabled).
// Only the fatal signals are taken; SIGTERM, SIGINT and SIGHUP are left to whoever quits on them.
#include <filesystem>

namespace engine {

class CrashLog {
 public:
  // Installs the handlers. The backtrace goes to `logFile` (appended; normally Log::FilePath()),
  // or to stderr when it is empty or cannot be opened at the time of the crash. Calling it
  // again only changes the file.
  static void Install(const std::filesystem::path& logFile);
  // Puts the default actions back.
  static void Uninstall();
};

}  // namespace engine
