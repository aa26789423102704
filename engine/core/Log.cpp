/*
 * Passes each message to a spdlog logger and then to the registered listeners, all held in one
 * state object built on first use. The console and file sinks filter by level, while listeners get
 * every message. OpenFile adds the file sink to the logger and CloseFile takes it out again; the
 * console sink stays throughout. The sinks are spdlog's single-threaded kind and the state has no
 * lock, so calls must not overlap between threads.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace engine {
namespace {

// One logger with two sinks: the console always, the rotating file once it is opened. The
// logger lets everything through; each sink keeps its own lowest level.
struct LogState {
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::sinks::stderr_color_sink_st> console;
  std::shared_ptr<spdlog::sinks::rotating_file_sink_st> file;
  std::filesystem::path filePath;
  // Kept apart from the sink so that a level set while no file is open applies to the next one
  // opened.
  spdlog::level::level_enum fileLevel = spdlog::level::info;
  std::map<int, Log::Listener> listeners;
  // Only counts up, so the id of a removed listener is not handed out again.
  int nextId = 1;
  LogState() {
    console = std::make_shared<spdlog::sinks::stderr_color_sink_st>();
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    console->set_level(spdlog::level::info);
    logger = std::make_shared<spdlog::logger>("thornquill", console);
    logger->set_level(spdlog::level::trace);
    // A crash must not lose the lines before it: the file is written through line by line.
    logger->flush_on(spdlog::level::trace);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  // The message is an argument and not the format string, so braces in it are printed as they
  // stand.
  s.logger->log(ToSpd(level), "{}", message);
  if (s.listeners.empty()) return;
  // A listener may remove itself while being called: iterate over a copy of the ids.
  std::vector<int> ids;
  ids.reserve(s.listeners.size());
  for (auto& [id, _] : s.listeners) ids.push_back(id);
  for (int id : ids) {
    // Looking the id up again skips a listener that an earlier one removed; one added during the
    // loop is not in ids and first hears the next message.
    auto it = s.listeners.find(id);
    if (it != s.listeners.end()) it->second(level, message);
  }
}

void Log::SetConsoleLevel(LogLevel level) { State().console->set_level(ToSpd(level)); }

void Log::SetLevel(LogLevel level) {
  auto& s = State();
  s.console->set_level(ToSpd(level));
  s.fileLevel = ToSpd(level);
  if (s.file) s.file->set_level(s.fileLevel);
}

std::filesystem::path Log::DefaultFilePath() {
  std::filesystem::path state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg && *xdg == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    // With neither variable usable, the log goes under the system's temporary folder.
    state = std::filesystem::temp_directory_path();
  }
  return (state / "thornquill" / "thornquill.log").lexically_normal();
}

bool Log::OpenFile(const std::filesystem::path& file, std::string_view opener, std::size_t maxBytes,
                   std::size_t filesKept) {
  // Done before anything can fail, so after a failed open the previous file is closed too and
  // FilePath is empty.
  CloseFile();
  auto& s = State();
  std::error_code ec;
  const auto folder = file.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "thornquill: cannot create the log folder %s (%s); logging to the console only\n",
                 folder.string().c_str(), ec.message().c_str());
    return false;
  }
  // The sink's constructor throws when the file cannot be opened; s.file then stays unset and the
  // logger keeps only its console sink. With filesKept 3, spdlog is given 2: the current file plus
  // two renamed ones.
  try {
    // spdlog counts the renamed files only; the current one comes on top.
    s.file = std::make_shared<spdlog::sinks::rotating_file_sink_st>(file.string(), maxBytes > 0 ? maxBytes : 1,
                                                                    filesKept > 1 ? filesKept - 1 : 0);
  } catch (const spdlog::spdlog_ex& e) {
    std::fprintf(stderr, "thornquill: cannot open the log file %s (%s); logging to the console only\n",
                 file.string().c_str(), e.what());
    return false;
  }
  s.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
  s.file->set_level(s.fileLevel);
  s.logger->sinks().push_back(s.file);
  s.filePath = file;
  // Runs append to the same file: each one starts with a line of its own.
  s.file->log(spdlog::details::log_msg("thornquill", spdlog::level::info,
                                       fmt::format("---- log opened{}{} (process {})", opener.empty() ? "" : " by ",
                                                   opener, static_cast<long>(getpid()))));
  // The line above went straight to the sink, so the console and the listeners do not get it, and
  // the logger's flush_on does not cover it.
  s.file->flush();
  return true;
}

void Log::CloseFile() {
  auto& s = State();
  if (!s.file) return;
  s.file->flush();
  auto& sinks = s.logger->sinks();
  // The logger holds its own reference to the sink, so both this one and s.file must go before the
  // file is closed.
  std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(s.file));
  s.file.reset();
  s.filePath.clear();
}

std::filesystem::path Log::FilePath() { return State().filePath; }

int Log::AddListener(Listener listener) {
  auto& s = State();
  int id = s.nextId++;
  s.listeners.emplace(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) { State().listeners.erase(id); }

LogCapture::LogCapture() {
  // The callback holds this object's address, which is why copying is deleted and the destructor
  // removes the listener before lines_ goes away.
  id_ = Log::AddListener([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

// A line counts once however often it contains the needle, and an empty needle matches every line.
int LogCapture::Count(std::string_view needle) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
