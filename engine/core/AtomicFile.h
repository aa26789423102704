#pragma once
// Writing a file so that a crash or a full disk never leaves a half-written file in place:
// the bytes go to a temporary file in the same folder ("<name>.tmp-<pid>-<random>"), are
// flushed to disk, and the temporary file is renamed over the old one.
// Reading is bounded: only a regular file is read (a folder, a FIFO or a device is an
// error, and opening never blocks), and only up to kMaxReadBytes.
#include <cstddef>
#include <cstdint>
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

// The largest file ReadWholeFile reads; a bigger one is an error.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;  // 64 MiB

FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The whole file, or nothing with the reason (one line naming the file) in `error` when it
// does not exist, is not a regular file, is larger than kMaxReadBytes or cannot be read.
// Never throws for a bad file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

// Whether `name` is one of the temporary files WriteFileAtomically makes for `fileName`.
bool IsTemporaryFileOf(std::string_view name, std::string_view fileName);
// Removes the temporary files that a crash during WriteFileAtomically(folder / fileName)
// left behind: only regular files in `folder` itself named like IsTemporaryFileOf. Returns
// how many were removed. Call it only when no other process may be writing there.
int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder, std::string_view fileName);

// Renames a file (or anything else at that path) that cannot be read to
// "<name>.unreadable-<UTC time>" beside it, so what is in it can still be recovered.
// Returns the new path, or empty (with the reason in `error`) when it could not be moved.
std::filesystem::path MoveFileAside(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace engine
