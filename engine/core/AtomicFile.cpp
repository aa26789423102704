/*
 * Replaces files through a flushed temporary sibling and a rename, reads regular files into memory
 * under a size cap, and deals with what earlier failures leave behind. The text overload of the
 * writer forwards to the byte one, which does the work. IsTemporaryFileOf parses the name format
 * that the writer builds, and the cleanup relies on it to choose what to delete, so the format
 * must change in both places together.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

namespace engine {
namespace {
// Reads errno when called, so callers build the message before any close or unlink, which could
// overwrite it.
std::string Errno(const char* what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}
}  // namespace

FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare name such as "save.dat" has no parent path; "." keeps the temporary file beside the
  // target, since rename cannot cross file systems.
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The error is not looked at here: if the folder is still missing, the open below fails and
  // reports it.
  fs::create_directories(dir, ec);
  std::random_device rd;
  const fs::path tmp =
      dir / (path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  // O_EXCL refuses a name that already exists, so another file or a symlink there is never written
  // through.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return {false, Errno("cannot create a temporary file for", path)};
  std::size_t off = 0;
  while (off < bytes.size()) {
    // write may take fewer bytes than asked: if 4096 of 10000 go out, off becomes 4096 and the
    // next round asks for 5904.
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      FileResult r{false, Errno("cannot write", path)};
      ::close(fd);
      ::unlink(tmp.c_str());
      return r;
    }
    off += static_cast<std::size_t>(n);
  }
  // The contents must be on disk before the rename, or a crash could leave the final name on
  // incomplete data.
  if (::fsync(fd) != 0) {
    FileResult r{false, Errno("cannot flush", path)};
    ::close(fd);
    ::unlink(tmp.c_str());
    return r;
  }
  // Some file systems report a delayed write error only at close, so the old file is still kept at
  // this point.
  if (::close(fd) != 0) {
    FileResult r{false, Errno("cannot close", path)};
    ::unlink(tmp.c_str());
    return r;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    FileResult r{false, Errno("cannot rename into", path)};
    ::unlink(tmp.c_str());
    return r;
  }
  // Make the rename itself durable.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced is not reported, because the new contents are already
  // in place.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {true, {}};
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(Errno("cannot open", path));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(Errno("cannot read", path));
  if (S_ISDIR(st.st_mode)) return fail("cannot read " + path.string() + ": it is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return fail("cannot read " + path.string() + ": it is not a regular file");
  const std::string tooBig =
      "cannot read " + path.string() + ": it is larger than " + std::to_string(kMaxReadBytes >> 20) + " MiB";
  // Checked before the reserve below, so an oversized file is refused without allocating memory
  // for it.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadBytes) return fail(tooBig);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  for (;;) {
    // Reads until end of file and not up to st_size, which can be out of date or, as under /proc,
    // zero for a file with contents.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Errno("cannot read", path));
    }
    if (n == 0) break;
    // The file may have grown since fstat.
    if (data.size() + static_cast<std::size_t>(n) > kMaxReadBytes) return fail(tooBig);
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

bool IsTemporaryFileOf(std::string_view name, std::string_view fileName) {
  // "<fileName>.tmp-<pid>-<random>", both numbers in decimal.
  const std::string prefix = std::string(fileName) + ".tmp-";
  if (fileName.empty() || name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = name.substr(prefix.size());
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  auto digits = [](std::string_view d) {
    if (d.empty() || d.size() > 20) return false;
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // For "a.sav", the name "a.sav.tmp-812-77" leaves "812-77", split into "812" and "77"; "1-2-3"
  // fails because "2-3" is not all digits.
  return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder, std::string_view fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  int removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    if (!IsTemporaryFileOf(e.path().filename().string(), fileName)) continue;
    std::error_code sec;
    // is_regular_file follows symlinks, so a link to a regular file has to be ruled out
    // separately.
    if (!e.is_regular_file(sec) || e.is_symlink(sec)) continue;
    if (fs::remove(e.path(), sec)) ++removed;
  }
  return removed;
}

std::filesystem::path MoveFileAside(const std::filesystem::path& file, std::string* error) {
  namespace fs = std::filesystem;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::error_code ec;
  fs::path target = file.string() + ".unreadable-" + stamp;
  // rename would replace an existing target, so a taken name gets "-2", then "-3". symlink_status
  // does not follow links, so even a dangling link counts as taken.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
    target = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    if (error) *error = ec.message();
    return {};
  }
  return target;
}

}  // namespace engine
