// The real thornquill executable, run headless on a temporary data folder: quitting on a
// signal, one game per data folder, what a crash mid-save left behind, and data files or
// folders that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/SaveDataFormat.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

namespace {

// A started thornquill; its standard output and error go to one file.
class Game {
 public:
  Game(std::vector<std::string> args, const fs::path& output) : output_(output) {
    args.insert(args.begin(), THORNQUILL_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // A clean environment for the display: the game must not open a window here.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "HOME=" + output.parent_path().string()};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Game() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  // The exit status; a run that has not ended after a long while (a hang) is killed and
  // counts as failed.
  int Wait() {
    if (pid_ <= 0) return -1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        ADD_FAILURE() << "thornquill hung";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  // Waits until the game holds the lock of its data folder (it is then running: its quit
  // signals are handled from before it takes the lock). False if it ended first.
  bool WaitUntilItHoldsTheDataFolder() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < giveUp) {
      std::ifstream locks("/proc/locks");
      std::string line;
      while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string n, kind, mode, access, pid;
        in >> n >> kind >> mode >> access >> pid;
        if (kind == "FLOCK" && pid == std::to_string(pid_)) return true;
      }
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string Output() const { return ReadText(output_); }

 private:
  fs::path output_;
  pid_t pid_ = -1;
};

int CountLines(const std::string& text, const std::string& needle) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.find(needle) != std::string::npos;
  return n;
}

std::vector<std::string> Headless(const fs::path& data, const char* frames = "2") {
  return {"--headless", "--frames", frames, "--data-dir", data.string(), "--content-dir", THORNQUILL_CONTENT_DIR};
}

bool IsReadableSave(const fs::path& p) {
  std::string error;
  auto bytes = engine::ReadWholeFile(p, &error);
  if (!bytes) return false;
  try {
    return Thornquill::Data::ReadSaveBytes(*bytes).size() == 7;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TEST(Executable, AQuitSignalSavesLikeANormalQuit) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir(false);
    const fs::path data = dir / "data";
    Game game(Headless(data, "100000000"), dir / "out.txt");
    ASSERT_TRUE(game.WaitUntilItHoldsTheDataFolder()) << game.Output();
    ASSERT_FALSE(fs::exists(data / "fernhollow.dat"));  // nothing saved yet
    ASSERT_EQ(::kill(game.Pid(), sig), 0);
    EXPECT_EQ(game.Wait(), 0) << "signal " << sig << "\n" << game.Output();
    EXPECT_TRUE(IsReadableSave(data / "fernhollow.dat")) << "signal " << sig;
    EXPECT_EQ(CountLines(game.Output(), "quit on signal " + std::to_string(sig)), 1) << game.Output();
  }
}

TEST(Executable, ASecondGameOnTheSameDataFolderSaysItIsInUse) {
  TempDir dir(false);
  const fs::path data = dir / "data";
  Game first(Headless(data, "100000000"), dir / "first.txt");
  ASSERT_TRUE(first.WaitUntilItHoldsTheDataFolder()) << first.Output();
  {
    Game second(Headless(data), dir / "second.txt");
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_EQ(CountLines(second.Output(), "is in use"), 1) << second.Output();
    EXPECT_NE(second.Output().find(data.string()), std::string::npos) << second.Output();
  }
  // Another folder is free.
  Game elsewhere(Headless(dir / "other"), dir / "elsewhere.txt");
  EXPECT_EQ(elsewhere.Wait(), 0) << elsewhere.Output();
  // A game that crashed never blocks the next one.
  ASSERT_EQ(::kill(first.Pid(), SIGKILL), 0);
  EXPECT_EQ(first.Wait(), 128 + SIGKILL);
  Game after(Headless(data), dir / "after.txt");
  EXPECT_EQ(after.Wait(), 0) << after.Output();
  EXPECT_TRUE(IsReadableSave(data / "fernhollow.dat"));
}

TEST(Executable, TemporaryFilesLeftByACrashMidSaveAreRemovedAtStart) {
  TempDir dir(false);
  const fs::path data = dir / "data";
  fs::create_directories(data / "sub");
  const char* leftovers[] = {"fernhollow.dat.tmp-4242-17", "prefs.json.tmp-4243-18"};
  const char* kept[] = {"notes.txt.tmp-1-2", "fernhollow.dat.tmp-x", "sub/fernhollow.dat.tmp-1-2",
                        "fernhollow.dat.bak"};
  for (const char* n : leftovers) WriteText(data / n, "half a save");
  for (const char* n : kept) WriteText(data / n, "mine");
  Game game(Headless(data), dir / "out.txt");
  ASSERT_EQ(game.Wait(), 0) << game.Output();
  for (const char* n : leftovers) EXPECT_FALSE(fs::exists(data / n)) << n;
  for (const char* n : kept) EXPECT_EQ(ReadText(data / n), "mine") << n;
  EXPECT_TRUE(IsReadableSave(data / "fernhollow.dat"));
}

TEST(Executable, AnUnreadableSaveOrPrefsFileNeverStopsTheGame) {
  struct Case {
    const char* file;
    const char* kind;
  };
  const Case cases[] = {
      {"fernhollow.dat", "folder"}, {"fernhollow.dat", "fifo"}, {"prefs.json", "folder"}, {"prefs.json", "fifo"}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.file) + " as a " + c.kind;
    TempDir dir(false);
    const fs::path data = dir / "data";
    fs::create_directories(data);
    if (std::string(c.kind) == "folder") {
      fs::create_directory(data / c.file);
      WriteText(data / c.file / "inside", "kept");
    } else {
      ASSERT_EQ(::mkfifo((data / c.file).c_str(), 0644), 0);
    }
    Game game(Headless(data), dir / "out.txt");
    ASSERT_EQ(game.Wait(), 0) << what << "\n" << game.Output();
    const std::string out = game.Output();
    // One line says why: the save component names the kind of file, the prefs the reader's reason.
    const std::string why = std::string(c.file) == "fernhollow.dat" ? (data / c.file).string() + " is a"
                                                                    : (data / c.file).string() + ": it is";
    EXPECT_EQ(CountLines(out, why), 1) << what << "\n" << out;
    // The quit saved the game; an unreadable save file was first kept aside.
    EXPECT_TRUE(IsReadableSave(data / "fernhollow.dat")) << what;
    if (std::string(c.file) == "fernhollow.dat") {
      int aside = 0;
      for (auto& e : fs::directory_iterator(data))
        aside += e.path().filename().string().rfind("fernhollow.dat.unreadable-", 0) == 0;
      EXPECT_EQ(aside, 1) << what;
    }
  }
}

TEST(Executable, ADataFolderThatIsAFileIsReportedOnce) {
  TempDir dir(false);
  WriteText(dir / "data", "a file");
  Game game(Headless(dir / "data", "30"), dir / "out.txt");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  EXPECT_EQ(CountLines(game.Output(), "Cannot create the data folder"), 1) << game.Output();
  EXPECT_EQ(ReadText(dir / "data"), "a file");
}

// --language picks the texts of one run; a language without a table is refused, naming the
// ones there are, before anything is played.
TEST(Executable, LanguageOptionChoosesATableOrNamesTheAvailableOnes) {
  struct Case {
    const char* code;
    int exit;
    const char* says;
  };
  const Case cases[] = {{"de", 0, "ran 2 frames"}, {"en", 0, "ran 2 frames"}, {"xx", 2, "available: de, en"}};
  for (const Case& c : cases) {
    TempDir dir(false);
    std::vector<std::string> args = Headless(dir / "data");
    args.push_back("--language");
    args.push_back(c.code);
    Game game(args, dir / "out.txt");
    EXPECT_EQ(game.Wait(), c.exit) << c.code << "\n" << game.Output();
    EXPECT_EQ(CountLines(game.Output(), c.says), 1) << c.code << "\n" << game.Output();
  }
}
