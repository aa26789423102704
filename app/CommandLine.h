#pragma once
// The thornquill command line: every value is checked strictly (a number that does not fit,
// trailing characters, NaN, an empty folder name are errors), and the global options may
// also come after the `save` subcommand ("thornquill save export --data-dir D").
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Thornquill::App {

struct CommandLine {
  bool headless = false;
  int frames = -1;  // -1: the default of the mode
  std::uint64_t seed = 1;
  std::string dataDir;  // empty: the default data folder
  std::string contentDir;
  std::string screenshot;
  std::string startScene = "menu";
  glm::ivec2 size{1280, 720};
  bool fullscreen = false;
  std::string language;     // empty: the stored choice, else the environment's
  bool version = false;     // --version: print it and stop
  bool verbose = false;     // --verbose: debug lines in the console and the log
  bool dev = false;         // --dev: the development keys and offline test ads, in any build
  double autoplay = -1.0;   // seconds; negative: no autoplay
  std::string record;       // --record FILE: write the session to FILE as it is played
  std::string replay;       // --replay FILE: play a recorded session back
  std::uint64_t until = 0;  // --until FRAME: stop the replay after this frame (0: at its end)
  int hashEvery = 0;        // --hash-every N: print the state hash every N frames
  bool force = false;       // --force: replay a recording of another version or other content
  bool save = false;        // the `save` subcommand, with its words
  std::vector<std::string> saveArgs;
};

// Parses `args` (args[0] is the program name). Returns the exit code when the program
// should stop now: 0 after --help (printed to `out`), 2 after a one-line error on `err`.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultContentDir,
                                    CommandLine& result, std::ostream& out, std::ostream& err);

// Strict value parsers (whole text, in range); also used by the tests.
bool ParseSize(const std::string& text, glm::ivec2& out);
bool ParseSeed(const std::string& text, std::uint64_t& out);
bool ParseSeconds(const std::string& text, double max, double& out);

}  // namespace Thornquill::App
