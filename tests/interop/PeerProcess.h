/*
 * Exchanges data with a child process through three fixed-name files in the caller's work
 * directory, so no pipe can fill and block either side. The input is written, the child is forked
 * and waited for, and only then are both outputs read whole. Runs that share a work directory
 * overwrite each other's files, so they must follow one another.
 */
#pragma once
// Runs the C# save peer under Mono (no shell): stdin from a string, stdout and stderr kept.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace save_peer {

// exitCode stays -1 when the fork or wait fails or a signal ends the child; 126 means a redirect
// file did not open, 127 that execv failed.
struct PeerResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline PeerResult RunPeer(const std::string& mono, const std::string& peerExe, const std::vector<std::string>& args,
                          const std::string& input, const std::filesystem::path& workDir) {
  const auto inPath = workDir / "peer-stdin.txt";
  const auto outPath = workDir / "peer-stdout.txt";
  const auto errPath = workDir / "peer-stderr.txt";
  {
    // The inner scope closes and flushes the file before the fork, so the child sees the whole
    // input.
    std::ofstream f(inPath, std::ios::binary);
    f << input;
  }
  std::vector<std::string> argv = {mono, peerExe};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers aim into argv's strings, so argv must not change from here on; execv needs the
  // closing null.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  PeerResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = Slurp(outPath);
  r.err = Slurp(errPath);
  return r;
}

}  // namespace save_peer
