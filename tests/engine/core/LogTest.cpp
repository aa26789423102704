/*
 * Tests the log file and the crash log through what they leave on disk. The file tests open a log
 * in a temporary folder, write through the static Log functions, close it and read the lines back,
 * covering the default path, levels, appending, rotation and a folder that cannot be made. The
 * crash tests fork a child that opens a log, installs the handler and dies of a signal, after
 * which the parent inspects the exit status, the log and the child's stderr. Log settings are
 * shared by the whole process, so guard objects restore them after a test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/CrashLog.h"
#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using testing_support::ReadText;
using testing_support::TempDir;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value. A second one would otherwise save the
    // test's own value as the original.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // nullopt stands for a variable that was not set, which the destructor must tell apart from
      // one set to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Leaves the log as the other tests expect it: no file, Info on the console.
struct LogReset {
  ~LogReset() {
    Log::CloseFile();
    Log::SetLevel(LogLevel::Info);
  }
};

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(LogFile, DefaultPathFollowsXdgStateHome) {
  struct Case {
    // A null pointer removes the variable, while "" sets it to empty. Both must lead to the folder
    // under HOME.
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/state", "/home/fox", "/tmp/state/thornquill/thornquill.log"},
      {"/tmp/state/", "/home/fox", "/tmp/state/thornquill/thornquill.log"},
      {nullptr, "/home/fox", "/home/fox/.local/state/thornquill/thornquill.log"},
      {"", "/home/fox", "/home/fox/.local/state/thornquill/thornquill.log"},
      // The XDG rules ignore a relative folder.
      {"relative/state", "/home/fox", "/home/fox/.local/state/thornquill/thornquill.log"},
  };
  for (auto& c : cases) {
    EnvGuard env;
    env.Set("XDG_STATE_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(Log::DefaultFilePath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(LogFile, WritesLinesAtItsLevelIntoTheStateFolder) {
  TempDir dir(false);
  EnvGuard env;
  env.Set("XDG_STATE_HOME", dir.Path().c_str());
  // Declared after dir, so it is destroyed first and the log file is closed before dir's
  // destructor runs.
  LogReset reset;
  const fs::path file = Log::DefaultFilePath();
  // The folder must be absent here, or the test would not show that OpenFile creates it.
  ASSERT_FALSE(fs::exists(file.parent_path()));

  ASSERT_TRUE(Log::OpenFile(file, "thornquill 9.9.9"));
  EXPECT_EQ(Log::FilePath(), file);
  Log::Info("the fox woke up at {}", 7);
  Log::Debug("a debug line nobody asked for");
  Log::SetLevel(LogLevel::Debug);
  Log::Debug("a debug line for --verbose");
  Log::Warning("a warning");
  Log::CloseFile();
  Log::Info("after closing");

  const auto lines = Lines(file);
  // Four lines remain: the header, the info line, the second debug line and the warning. The first
  // debug line came before the level was lowered, and the last info line after the file was
  // closed. Stopping here on a mismatch protects the indexing below.
  ASSERT_EQ(lines.size(), 4u) << ReadText(file);
  EXPECT_NE(lines[0].find("log opened by thornquill 9.9.9 (process "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("[info] the fox woke up at 7"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("[debug] a debug line for --verbose"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("[warning] a warning"), std::string::npos) << lines[3];
  EXPECT_TRUE(Log::FilePath().empty());
}

TEST(LogFile, AppendsAcrossRuns) {
  TempDir dir(false);
  LogReset reset;
  const fs::path file = dir / "thornquill.log";
  ASSERT_TRUE(Log::OpenFile(file));
  Log::Info("first run");
  // Opening again without closing stands for a second run. The file must gain a second header and
  // keep the first run's text.
  ASSERT_TRUE(Log::OpenFile(file));
  Log::Info("second run");
  Log::CloseFile();
  const std::string text = ReadText(file);
  EXPECT_EQ(Count(text, "---- log opened"), 2) << text;
  EXPECT_LT(text.find("first run"), text.find("second run")) << text;
}

TEST(LogFile, RotatesPastItsSizeAndKeepsThreeFiles) {
  TempDir dir(false);
  LogReset reset;
  const fs::path file = dir / "logs" / "thornquill.log";
  constexpr std::size_t kMax = 4096;
  // The 3 counts the current file as well, so at most thornquill.log, .1 and .2 may exist.
  ASSERT_TRUE(Log::OpenFile(file, {}, kMax, 3));
  Log::SetConsoleLevel(LogLevel::Error);  // the file still takes Info
  const std::string padding(80, '.');
  constexpr int kLines = 400;  // about 45 KiB: rotates many times
  // Each message is 90 characters before any prefix, so 400 of them take at least 36000 bytes.
  // Three files of 4096 hold 12288, so the oldest lines have to be dropped. The four-digit padding
  // lets the numbers be read back at a fixed width.
  for (int i = 0; i < kLines; ++i) Log::Info("line {:04} {}", i, padding);
  Log::CloseFile();

  const fs::path older1 = dir / "logs" / "thornquill.1.log";
  const fs::path older2 = dir / "logs" / "thornquill.2.log";
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(fs::exists(older1));
  ASSERT_TRUE(fs::exists(older2));
  EXPECT_FALSE(fs::exists(dir / "logs" / "thornquill.3.log"));
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir / "logs")) {
    ++files;
    EXPECT_LE(fs::file_size(e.path()), kMax) << e.path();
  }
  EXPECT_EQ(files, 3u);

  // Newest last: each file's lines come straight after the older file's.
  auto numbers = [](const fs::path& p) {
    std::vector<int> n;
    for (auto& l : Lines(p)) {
      auto at = l.find("line ");
      if (at != std::string::npos) n.push_back(std::stoi(l.substr(at + 5, 4)));
    }
    return n;
  };
  const auto n2 = numbers(older2), n1 = numbers(older1), n0 = numbers(file);
  ASSERT_FALSE(n2.empty());
  ASSERT_FALSE(n1.empty());
  ASSERT_FALSE(n0.empty());
  EXPECT_EQ(n0.back(), kLines - 1);
  // The numbers must run on across the file boundary: if the older file ends with 367, this one
  // starts with 368. A gap would mean that a line was lost during rotation, a repeat that one was
  // written twice.
  EXPECT_EQ(n1.back() + 1, n0.front());
  EXPECT_EQ(n2.back() + 1, n1.front());
  for (const auto* n : {&n0, &n1, &n2})
    for (std::size_t i = 1; i < n->size(); ++i) EXPECT_EQ((*n)[i], (*n)[i - 1] + 1);
}

TEST(LogFile, AFolderThatCannotBeMadeIsOneLineOnStderrAndLoggingGoesOn) {
  TempDir dir(false);
  LogReset reset;
  testing_support::WriteText(dir / "blocker", "a file where the folder should be");
  const fs::path file = dir / "blocker" / "thornquill" / "thornquill.log";

  // Only the OpenFile call is captured, so the count of one line break belongs to its message
  // alone.
  testing::internal::CaptureStderr();
  const bool opened = Log::OpenFile(file);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_EQ(Count(err, "\n"), 1) << err;
  EXPECT_NE(err.find("cannot create the log folder " + file.parent_path().string()), std::string::npos) << err;
  EXPECT_TRUE(Log::FilePath().empty());

  engine::LogCapture capture;
  Log::Warning("still logging");
  EXPECT_TRUE(capture.Contains("still logging"));
}

// The child process dies of the signal; the parent reads what it left in the log.
struct Crash {
  int signal;
  const char* name;
  void (*die)();
  // True where the processor reports a bad memory access instead of the process sending itself the
  // signal. Only then does the header carry an address.
  bool realFault = false;
};

void RaiseSegv() { raise(SIGSEGV); }
void RaiseFpe() { raise(SIGFPE); }
void RaiseIll() { raise(SIGILL); }
void RaiseBus() { raise(SIGBUS); }
void Abort() { std::abort(); }
// Global because the die functions take no arguments. The child inherits the mapping at the same
// address, so the parent knows which address to expect in the log.
void* g_noAccessPage = nullptr;
// volatile keeps the compiler from dropping a write whose result nobody reads.
void TouchProtectedPage() { *static_cast<volatile int*>(g_noAccessPage) = 1; }

TEST(CrashLog, AFatalSignalWritesABacktraceIntoTheLogAndEndsTheProcessWithIt) {
  g_noAccessPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(g_noAccessPage, MAP_FAILED);
  const Crash crashes[] = {
      {SIGSEGV, "SIGSEGV", &TouchProtectedPage, true},
      {SIGSEGV, "SIGSEGV", &RaiseSegv},
      {SIGABRT, "SIGABRT", &Abort},
      {SIGFPE, "SIGFPE", &RaiseFpe},
      {SIGILL, "SIGILL", &RaiseIll},
      {SIGBUS, "SIGBUS", &RaiseBus},
  };
  for (auto& c : crashes) {
    TempDir dir(false);
    const fs::path file = dir / "state" / "thornquill.log";
    const fs::path err = dir / "stderr.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A core size limit of zero keeps these deliberate crashes from leaving core files behind.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, STDERR_FILENO);
      // Exit status 3 means the log could not be opened, and 4 below that the child survived its
      // signal. _exit skips the exit handlers and destructors copied from the parent, which must
      // not run twice.
      if (!Log::OpenFile(file)) _exit(3);
      Log::Info("the last line before the crash");
      // Has to follow OpenFile, since FilePath is empty while no log is open.
      engine::CrashLog::Install(Log::FilePath());
      c.die();
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must really die of the signal. A handler that wrote its backtrace and then exited
    // normally would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;

    const auto lines = Lines(file);
    const std::string text = ReadText(file);
    // The line count serves as "not found", because no valid index reaches it.
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(std::string("[crash] fatal signal ") + c.name, 0) == 0) header = i;
    ASSERT_LT(header, lines.size()) << c.name << ":\n" << text;
    EXPECT_LT(text.find("the last line before the crash"), text.find("[crash] fatal signal")) << text;
    // Frames of this very program follow the header: "path(symbol+offset)[address]".
    int frames = 0;
    // Counting stops at the next "[crash]" line, which closes the backtrace. A line counts as a
    // frame when it holds both this program's name and a hexadecimal address.
    for (std::size_t i = header + 1; i < lines.size() && lines[i].rfind("[crash]", 0) != 0; ++i)
      if (lines[i].find("engine_log_tests") != std::string::npos && lines[i].find("[0x") != std::string::npos) ++frames;
    EXPECT_GE(frames, 2) << c.name << ":\n" << text;
    EXPECT_EQ(lines.back(), "[crash] end of backtrace") << text;
    EXPECT_NE(ReadText(err).find("the backtrace is in " + file.string()), std::string::npos) << ReadText(err);
    if (c.realFault) {
      // The real fault names the address it touched.
      char address[32];
      // The header is searched for this exact text, so the crash handler has to write addresses
      // the way %p does.
      std::snprintf(address, sizeof address, "%p", g_noAccessPage);
      EXPECT_NE(lines[header].find(std::string(" at address ") + address), std::string::npos) << lines[header];
    } else {
      // A signal that was sent touched no address.
      EXPECT_EQ(lines[header].find(" at address"), std::string::npos) << lines[header];
    }
  }
  munmap(g_noAccessPage, 4096);
}

TEST(CrashLog, LeavesTheQuitSignalsToOthers) {
  struct sigaction mine {};
  // A harmless handler with an address of its own, so that any replacement by Install shows up in
  // the comparison below.
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  struct sigaction before[3];
  const int quits[] = {SIGTERM, SIGINT, SIGHUP};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sigaction(quits[i], &mine, &before[i]), 0);
  engine::CrashLog::Install({});
  for (int sig : quits) {
    struct sigaction now {};
    // With a null new action sigaction only reports the current one and changes nothing.
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, mine.sa_handler) << sig;
  }
  struct sigaction segv {};
  sigaction(SIGSEGV, nullptr, &segv);
  // SA_SIGINFO selects the handler form that receives the signal's details, among them the address
  // of a fault.
  EXPECT_TRUE(segv.sa_flags & SA_SIGINFO);
  engine::CrashLog::Uninstall();
  for (int i = 0; i < 3; ++i) sigaction(quits[i], &before[i], nullptr);
}
