#pragma once
// The persistent key-value store for small settings (sound on/off, quality, tutorial
// flags…). Int, float and string values by key, kept in "prefs.json" in the data folder.
// Every change is written at once, safely (temporary file + rename); a damaged file reads
// as empty with a warning in the log. A file that cannot be read at all (a folder, a FIFO,
// a read error) also reads as empty with a warning, and the next write first moves it aside
// to "prefs.json.unreadable-<UTC time>".
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.json";

  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0.f);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Forgets what is in memory; the next access reads the file again (a new data folder,
  // a restart in tests).
  static void Reload();
  static std::filesystem::path FilePath();

 private:
  using Value = std::variant<int, float, std::string>;
  struct State {
    bool loaded = false;
    std::string folder;
    std::map<std::string, Value, std::less<>> values;
    bool unreadable = false;     // the file there could not be read: moved aside before writing
    std::string lastWriteError;  // reported already; empty after a good write
  };
  static State& S();
  static void EnsureLoaded();
  static void Persist();
  static void ReportWriteError(const std::string& error);
};

}  // namespace engine
