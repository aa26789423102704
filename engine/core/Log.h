#pragma once
// The engine's log: every diagnostic of the engine and the game goes through here.
// Backed by spdlog; tests can listen to what is logged through a LogCapture. Lines go to the
// console (stderr) and, once OpenFile was called, to a rotating log file too.
#include <spdlog/fmt/fmt.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);

  template <class... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
  }

  // Lowest level that reaches the console (the listeners get everything).
  static void SetConsoleLevel(LogLevel level);
  // Lowest level that reaches the console and the log file (Info unless --verbose asks for Debug).
  static void SetLevel(LogLevel level);

  static constexpr std::size_t kDefaultFileBytes = 1024 * 1024;
  static constexpr std::size_t kDefaultFilesKept = 3;
  // $XDG_STATE_HOME/thornquill/thornquill.log (an absolute XDG_STATE_HOME only), else
  // ~/.local/state/thornquill/thornquill.log.
  static std::filesystem::path DefaultFilePath();
  // From now on every line is also appended to `file` (its folder is created). When the file
  // would grow past maxBytes it is renamed thornquill.1.log (the older ones move up by one)
  // and a new one is started; filesKept files are kept in all, the oldest is dropped. If the
  // folder or the file cannot be made, one line says so on stderr, logging goes on to the
  // console only, and the result is false. Replaces a log file opened before. The file gets a
  // first line of its own naming `opener` (e.g. the program and its version) and the process.
  static bool OpenFile(const std::filesystem::path& file, std::string_view opener = {},
                       std::size_t maxBytes = kDefaultFileBytes, std::size_t filesKept = kDefaultFilesKept);
  static void CloseFile();
  // The open log file, or empty.
  static std::filesystem::path FilePath();

  using Listener = std::function<void(LogLevel, std::string_view)>;
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

// Records every line logged while it lives; for tests ("logs once", "logs the path").
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines_; }
  // Number of lines containing `needle`.
  int Count(std::string_view needle) const;
  bool Contains(std::string_view needle) const { return Count(needle) > 0; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int id_;
};

}  // namespace engine
