#pragma once
// The engine's log: every diagnostic of the engine and the game goes through here.
// Backed by spdlog; tests can listen to what is logged through a LogCapture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/fmt/fmt.h>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);

  template <class... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }

  // Lowest level that reaches the console (the listeners get everything).
  static void SetConsoleLevel(LogLevel level);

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
