#pragma once
// Writing a file so that a crash or a full disk never leaves a half-written file in place:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the old one.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileResult {
  bool ok = false;
  std::string error;  // what went wrong, for the log
  explicit operator bool() const { return ok; }
};

FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The whole file, or nothing (with the reason in `error`) if it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine
