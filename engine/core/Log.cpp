#include "engine/core/Log.h"

#include <map>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

struct LogState {
  std::shared_ptr<spdlog::logger> console;
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
  LogState() {
    console = spdlog::stderr_color_st("thornquill");
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    console->set_level(spdlog::level::info);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  s.console->log(ToSpd(level), "{}", message);
  if (s.listeners.empty()) return;
  // A listener may remove itself while being called: iterate over a copy of the ids.
  std::vector<int> ids;
  ids.reserve(s.listeners.size());
  for (auto& [id, _] : s.listeners) ids.push_back(id);
  for (int id : ids) {
    auto it = s.listeners.find(id);
    if (it != s.listeners.end()) it->second(level, message);
  }
}

void Log::SetConsoleLevel(LogLevel level) { State().console->set_level(ToSpd(level)); }

int Log::AddListener(Listener listener) {
  auto& s = State();
  int id = s.nextId++;
  s.listeners.emplace(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) { State().listeners.erase(id); }

LogCapture::LogCapture() {
  id_ = Log::AddListener([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

int LogCapture::Count(std::string_view needle) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
