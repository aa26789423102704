/*
 * Checks file reading, leftover sweeping, preferences recovery, data folder reporting and folder
 * locking against real files in a temporary folder. The tests plant awkward file system objects,
 * such as fifos, folders, sparse files and symlinks, call the engine, and then compare results,
 * captured log lines and what is left on disk. The data folder is state that engine::Application
 * keeps between calls, so a test that points it at something unusable has to put a good one back
 * before it ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

namespace {

// resize_file extends the empty file without writing data, so even a file one byte over the read
// limit is quick to make and needs hardly any disk where sparse files are supported.
void MakeSparseFile(const fs::path& p, std::uintmax_t size) {
  WriteText(p, "");
  fs::resize_file(p, size);
}

}  // namespace

TEST(AtomicFile, ReadsOnlyRegularFilesUpToTheLimitAndNeverThrows) {
  TempDir dir;
  // The explicit length keeps the zero byte inside the text. Without it the string would end at
  // "ab" and the size would be 2, not 4.
  WriteText(dir / "good.dat", std::string("ab\0c", 4));
  fs::create_directory(dir / "folder.dat");
  ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0644), 0);
  // These two files pin the boundary: exactly the limit is still read, one byte more is refused.
  MakeSparseFile(dir / "limit.dat", engine::kMaxReadBytes);
  MakeSparseFile(dir / "big.dat", engine::kMaxReadBytes + 1);

  struct Case {
    fs::path path;
    bool readable;
    std::size_t size;
    const char* why;  // part of the error
  };
  const Case cases[] = {
      {dir / "good.dat", true, 4, ""},
      {dir / "limit.dat", true, engine::kMaxReadBytes, ""},
      {dir / "missing.dat", false, 0, "No such file"},
      {dir / "folder.dat", false, 0, "folder"},
      {dir / "fifo.dat", false, 0, "not a regular file"},  // and opening it does not wait for a writer
      {"/dev/zero", false, 0, "not a regular file"},       // endless
      {dir / "big.dat", false, 0, "larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto bytes = engine::ReadWholeFile(c.path, &error);
    ASSERT_EQ(bytes.has_value(), c.readable) << c.path << ": " << error;
    if (c.readable) {
      EXPECT_EQ(bytes->size(), c.size) << c.path;
      continue;
    }
    // A failure must name the path and the reason, and hold no line break, so that it stays a
    // single line in a log.
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(AtomicFile, RemovesOnlyItsOwnLeftoverTemporaryFiles) {
  TempDir dir;
  // Two of these names are the target followed by ".tmp-", digits, a dash and digits. The rest
  // miss by one detail each, such as a letter for the second number, a missing number, or extra
  // text before or after.
  const char* names[] = {"fernhollow.dat",          "fernhollow.dat.tmp-4242-99",
                         "fernhollow.dat.tmp-1-2",  "fernhollow.dat.tmp-12-x",
                         "fernhollow.dat.tmp-12",   "fernhollow.dat.tmp--3",
                         "xfernhollow.dat.tmp-1-2", "fernhollow.dat.tmp-1-2.keep",
                         "prefs.json.tmp-7-8",      "notes.txt"};
  for (const char* n : names) WriteText(dir / n, "x");
  fs::create_directory(dir / "fernhollow.dat.tmp-5-5");  // not a file
  fs::create_directory(dir / "sub");
  WriteText(dir / "sub" / "fernhollow.dat.tmp-1-2", "x");  // not in the folder itself
  fs::create_symlink(dir / "notes.txt", dir / "fernhollow.dat.tmp-6-6");

  // The count is 2, from "-4242-99" and "-1-2". The "-5-5" folder and the "-6-6" symlink have
  // matching names but are not regular files, so they stay and are not counted.
  EXPECT_EQ(engine::RemoveLeftoverTemporaryFiles(dir.Path(), "fernhollow.dat"), 2);
  EXPECT_FALSE(fs::exists(dir / "fernhollow.dat.tmp-4242-99"));
  EXPECT_FALSE(fs::exists(dir / "fernhollow.dat.tmp-1-2"));
  for (const char* kept : {"fernhollow.dat", "fernhollow.dat.tmp-12-x", "fernhollow.dat.tmp-12",
                           "fernhollow.dat.tmp--3", "xfernhollow.dat.tmp-1-2", "fernhollow.dat.tmp-1-2.keep",
                           "prefs.json.tmp-7-8", "notes.txt", "fernhollow.dat.tmp-5-5", "sub/fernhollow.dat.tmp-1-2"})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  // fs::exists would follow the link and answer for notes.txt, so the link itself is asked about.
  EXPECT_TRUE(fs::is_symlink(dir / "fernhollow.dat.tmp-6-6"));
  EXPECT_EQ(engine::RemoveLeftoverTemporaryFiles(dir.Path(), "prefs.json"), 1);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp-7-8"));
  EXPECT_EQ(ReadText(dir / "notes.txt"), "x");
}

TEST(AtomicFile, TheTemporaryFileOfAnInterruptedWriteIsRecognised) {
  // A write cut short where the rename would happen: the target is a folder that is not
  // empty, so the rename fails after the temporary file was written, flushed and closed.
  // Watching the folder while writing is not possible here, so the name is checked from
  // the format the writer documents: "<name>.tmp-<pid>-<random>".
  TempDir dir;
  fs::create_directories(dir / "fernhollow.dat" / "inside");
  EXPECT_FALSE(engine::WriteFileAtomically(dir / "fernhollow.dat", std::string_view("x")));
  for (auto& e : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename(), "fernhollow.dat");  // cleaned up itself
  // The second number is above 2147483647, so a recogniser that read it into a signed 32-bit
  // integer would miss such a name.
  const std::string own = "fernhollow.dat.tmp-" + std::to_string(::getpid()) + "-3141592653";
  EXPECT_TRUE(engine::IsTemporaryFileOf(own, "fernhollow.dat"));
  EXPECT_FALSE(engine::IsTemporaryFileOf(own, "prefs.json"));
  EXPECT_FALSE(engine::IsTemporaryFileOf("fernhollow.dat", "fernhollow.dat"));
}

TEST(Prefs, AnUnreadableFileReadsAsEmptyAndIsMovedAsideByTheNextWrite) {
  for (const char* kind : {"folder", "fifo"}) {
    TempDir dir;
    // This path has to lie inside dir, because the loop at the end looks there for the file moved
    // aside.
    const fs::path path = engine::PrefsStore::FilePath();
    if (std::string(kind) == "folder") {
      fs::create_directory(path);
      WriteText(path / "kept.txt", "still here");
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    // The capture must exist before the first lookup, which is where the read failure gets logged.
    engine::LogCapture log;
    EXPECT_FALSE(engine::PrefsStore::HasKey("sndState")) << kind;
    EXPECT_EQ(log.Count("Preferences could not be read"), 1) << kind;
    engine::PrefsStore::SetString("sndState", "Off");
    EXPECT_EQ(log.Count("kept as"), 1) << kind;
    EXPECT_TRUE(fs::is_regular_file(path)) << kind;
    // Without a reload the value could come from memory and prove nothing about the file just
    // written.
    engine::PrefsStore::Reload();
    EXPECT_EQ(engine::PrefsStore::GetString("sndState"), "Off") << kind;
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir.Path())) {
      // rfind with position 0 can match at the very start only, which makes it a prefix test.
      if (e.path().filename().string().rfind("prefs.json.unreadable-", 0) != 0) continue;
      ++aside;
      if (std::string(kind) == "folder")
        EXPECT_EQ(ReadText(e.path() / "kept.txt"), "still here");
      else
        EXPECT_TRUE(fs::is_fifo(e.path()));
    }
    EXPECT_EQ(aside, 1) << kind;
  }
}

TEST(Application, ADataFolderThatIsAFileIsReportedOnce) {
  TempDir dir(false);
  WriteText(dir / "file", "not a folder");
  engine::Application::SetDataFolder(dir / "file");
  engine::PrefsStore::Reload();
  engine::LogCapture log;
  // Each round stores a new value, so no write can be skipped as unchanged, yet twenty failures
  // give one line of each kind.
  for (int i = 0; i < 20; ++i) engine::PrefsStore::SetInt("indQual", i);
  EXPECT_EQ(log.Count("Cannot create the data folder"), 1);
  EXPECT_EQ(log.Count("Preferences could not be saved"), 1);
  // Another folder that cannot be made is reported in its turn.
  engine::Application::SetDataFolder(dir / "file" / "sub");
  (void)engine::Application::DataFolder();
  (void)engine::Application::DataFolder();
  // The capture still holds the first report, so 2 means one new line for the two calls above.
  EXPECT_EQ(log.Count("Cannot create the data folder"), 2);
  EXPECT_EQ(ReadText(dir / "file"), "not a folder");
  TempDir reset;  // a good data folder for the tests that follow
}

TEST(Application, TheDataFolderLockIsHeldByOneHolderAtATime) {
  TempDir dir;
  const fs::path lockPath = fs::path(engine::Application::DataFolder()) / engine::Application::kLockFileName;
  // Another holder: a separate open of the lock file conflicts with flock as a second
  // process would.
  auto otherTakes = [&] {
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
    // lock.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    // LOCK_NB is essential: both holders live in this one thread, so a waiting call would never
    // return.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    // -1 means the lock is held elsewhere. Otherwise the caller gets the open descriptor and has
    // to close it to let go.
    return -1;
  };
  std::string error;
  ASSERT_EQ(engine::Application::LockDataFolder(&error), engine::Application::FolderLock::kLocked) << error;
  // Simply opening and locking the file once more would clash with our own first open, so a
  // repeated call has to notice that the lock is already held.
  EXPECT_EQ(engine::Application::LockDataFolder(), engine::Application::FolderLock::kLocked);  // again: still ours
  EXPECT_EQ(otherTakes(), -1);
  engine::Application::UnlockDataFolder();
  const int other = otherTakes();
  ASSERT_GE(other, 0);
  EXPECT_EQ(engine::Application::LockDataFolder(&error), engine::Application::FolderLock::kInUse);
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  ::close(other);  // as when the other process ends, however it ends
  EXPECT_EQ(engine::Application::LockDataFolder(), engine::Application::FolderLock::kLocked);
  engine::Application::UnlockDataFolder();
}
