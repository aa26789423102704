#include "engine/core/CrashLog.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

// Everything the handler reads is set up beforehand: it calls only async-signal-safe
// functions (open, write, close, sigaction, sigprocmask, raise) and backtrace(), whose
// library is loaded at install time so that it need not allocate then.
char g_path[4096];
bool g_installed = false;
struct sigaction g_previous[kFatalSignals.size()];
alignas(16) char g_altStack[64 * 1024];

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    case SIGFPE:
      return "SIGFPE (arithmetic error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    default:
      return "unknown";
  }
}

void Put(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void PutHex(int fd, std::uintptr_t v) {
  char buf[2 + 2 * sizeof v + 1];
  char* p = buf + sizeof buf;
  *--p = '\0';
  do {
    *--p = "0123456789abcdef"[v & 0xf];
    v >>= 4;
  } while (v != 0);
  *--p = 'x';
  *--p = '0';
  Put(fd, p);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  int fd = g_path[0] != '\0' ? open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  const int out = fd >= 0 ? fd : STDERR_FILENO;
  Put(out, "[crash] fatal signal ");
  Put(out, SignalName(sig));
  // Only a fault the kernel found has an address; a signal sent by kill() or raise() has none.
  if (info && info->si_code > 0 && sig != SIGABRT) {
    Put(out, " at address ");
    PutHex(out, reinterpret_cast<std::uintptr_t>(info->si_addr));
  }
  Put(out, "; backtrace:\n");
  void* frames[128];
  const int n = backtrace(frames, static_cast<int>(std::size(frames)));
  backtrace_symbols_fd(frames, n, out);
  Put(out, "[crash] end of backtrace\n");
  if (fd >= 0) {
    close(fd);
    Put(STDERR_FILENO, "thornquill: fatal signal ");
    Put(STDERR_FILENO, SignalName(sig));
    Put(STDERR_FILENO, "; the backtrace is in ");
    Put(STDERR_FILENO, g_path);
    Put(STDERR_FILENO, "\n");
  }
  // Die of the same signal as without the handler, so the parent sees what happened.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // A fault comes back on return and now takes the default action.
  errno = savedErrno;
}

}  // namespace

void CrashLog::Install(const std::filesystem::path& logFile) {
  const std::string path = logFile.string();
  if (path.size() < sizeof g_path) {
    std::memcpy(g_path, path.c_str(), path.size() + 1);
  } else {
    g_path[0] = '\0';
  }
  if (g_installed) return;

  void* warm[4];
  backtrace(warm, 4);

  // A stack overflow leaves no stack for the handler: give it one of its own.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
  }

  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &sa, &g_previous[i]);
  g_installed = true;
}

void CrashLog::Uninstall() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  g_installed = false;
  g_path[0] = '\0';
}

}  // namespace engine
