/*
 * Keeps the preferences in one process-wide map that is filled on first use and written back whole
 * after a change. Getters, setters and deletes go through EnsureLoaded first, which reads the file
 * when nothing is loaded yet or when the data folder has changed. The setters and deletes then
 * edit the map and call Persist. Nothing here takes a lock, so calls must not overlap across
 * threads.
 */
#include "engine/core/PrefsStore.h"

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {

PrefsStore::State& PrefsStore::S() {
  static State s;
  return s;
}

std::filesystem::path PrefsStore::FilePath() { return std::filesystem::path(Application::DataFolder()) / kFileName; }

// Also drops the unreadable mark and the last reported write error, so the same failure is logged
// again after a reload.
void PrefsStore::Reload() { S() = State{}; }

void PrefsStore::EnsureLoaded() {
  auto& s = S();
  if (s.loaded && s.folder == Application::DataFolder()) return;
  s.values.clear();
  // Set before the read, so a missing or damaged file is not tried again on each access.
  s.loaded = true;
  s.folder = Application::DataFolder();
  const auto path = FilePath();
  std::error_code ec;
  // No file is the normal first start: the map stays empty and nothing is logged.
  if (!std::filesystem::exists(path, ec)) return;
  std::string err;
  auto bytes = ReadWholeFile(path, &err);
  if (!bytes) {
    // Like a damaged file, except that the next write first moves it aside: a folder or
    // a FIFO cannot be replaced by a rename, and what is in it may still be wanted.
    Log::Warning("Preferences could not be read ({}); starting with none", err);
    s.unreadable = true;
    return;
  }
  // Each entry is {"i": int} / {"f": float} / {"s": string}, so the type survives.
  nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  // The parse runs with exceptions off, so broken JSON arrives as a discarded value.
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Warning("Preferences file {} is damaged; starting with none", path.string());
    return;
  }
  for (auto& [key, v] : doc.items()) {
    if (!v.is_object() || v.size() != 1) {
      Log::Warning("Preferences file {}: entry '{}' is damaged and was skipped", path.string(), key);
      continue;
    }
    if (v.contains("i") && v["i"].is_number_integer()) {
      const auto n = v["i"].get<long long>();
      // Read as 64 bits first: 3000000000 fails this test and reaches the warning below instead of
      // being cut to a wrong int.
      if (n >= INT32_MIN && n <= INT32_MAX) {
        s.values[key] = static_cast<int>(n);
        continue;
      }
    } else if (v.contains("f") && v["f"].is_number()) {
      // is_number also accepts whole numbers, so {"f": 2} loads as 2.0.
      s.values[key] = v["f"].get<float>();
      continue;
    } else if (v.contains("s") && v["s"].is_string()) {
      s.values[key] = v["s"].get<std::string>();
      continue;
    }
    Log::Warning("Preferences file {}: entry '{}' is damaged and was skipped", path.string(), key);
  }
}

void PrefsStore::Persist() {
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [key, v] : S().values) {
    if (auto* i = std::get_if<int>(&v))
      doc[key] = {{"i", *i}};
    else if (auto* f = std::get_if<float>(&v))
      doc[key] = {{"f", *f}};
    else
      doc[key] = {{"s", std::get<std::string>(v)}};
  }
  auto& s = S();
  const auto path = FilePath();
  if (s.unreadable) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to nothing still counts as present and is
    // moved aside. If the path is free by now, there is nothing to keep.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      s.unreadable = false;
    } else {
      std::string error;
      const auto aside = MoveFileAside(path, &error);
      // The write is given up but the mark stays set, so the next change tries the move again; the
      // values remain in memory.
      if (aside.empty()) {
        ReportWriteError("the unreadable " + path.string() + " could not be moved aside (" + error + ")");
        return;
      }
      Log::Warning("The unreadable preferences file was kept as {}", aside.string());
      s.unreadable = false;
    }
  }
  // The replace handler swaps invalid UTF-8 in a string for the replacement character, where the
  // default would throw.
  const auto r = WriteFileAtomically(path, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!r) {
    ReportWriteError(r.error);
    return;
  }
  // After a good write the same error counts as new and is reported again.
  s.lastWriteError.clear();
}

void PrefsStore::ReportWriteError(const std::string& error) {
  // Every change writes the file: the same failure is reported once, not at every change.
  auto& s = S();
  if (error == s.lastWriteError) return;
  s.lastWriteError = error;
  Log::Error("Preferences could not be saved: {}", error);
}

int PrefsStore::GetInt(std::string_view key, int fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  // A value stored under another type gives the fallback; nothing is converted.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float PrefsStore::GetFloat(std::string_view key, float fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return std::string(fallback);
  if (auto* str = std::get_if<std::string>(&it->second)) return *str;
  return std::string(fallback);
}

void PrefsStore::SetInt(std::string_view key, int value) {
  EnsureLoaded();
  // Replaces the type along with the value: a key that held a string holds an int from here on.
  S().values.insert_or_assign(std::string(key), value);
  Persist();
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  EnsureLoaded();
  S().values.insert_or_assign(std::string(key), value);
  Persist();
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  EnsureLoaded();
  S().values.insert_or_assign(std::string(key), std::string(value));
  Persist();
}

bool PrefsStore::HasKey(std::string_view key) {
  EnsureLoaded();
  return S().values.find(key) != S().values.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return;
  S().values.erase(it);
  Persist();
}

void PrefsStore::DeleteAll() {
  EnsureLoaded();
  S().values.clear();
  // The file stays and then holds an empty object.
  Persist();
}

}  // namespace engine
