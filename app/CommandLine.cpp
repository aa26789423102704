/*
 * Turns the program's argument words into a checked CommandLine. CLI11 fills a local copy directly
 * for options it can convert itself, while values needing stricter rules first land as text in
 * Texts and are parsed afterwards. When `save` is present, the words after it are split and the
 * line is parsed a second time with the global options in front. Checks on single values come
 * next, then the checks on combinations, which read an empty string as "not given". The caller's
 * result is written only once all of them have passed.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <sstream>

namespace Thornquill::App {
namespace {

constexpr int kBadInput = 2;
// One day in seconds, 24 * 60 * 60. The error text of --autoplay spells the number out, so the two
// must change together.
constexpr double kMaxAutoplaySeconds = 86400.0;

// Accepts a number only when from_chars consumes the whole text: "12x" stops at the x, so ptr
// falls short of end. Leading spaces, a plus sign and values too large for T fail as well. For
// "12x" `out` has already been set to 12 when false comes back, so callers that must keep their
// old value parse into a local.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Raw words of the options that go through the strict parsers. CLI11 keeps references to these
// strings, so the object must live as long as the app that parses into it.
struct Texts {
  std::string seed, size, autoplay, until;
};

void DefineOptions(CLI::App& app, CommandLine& c, Texts& t) {
  app.add_flag("--headless", c.headless, "Run without a window (fixed frame time, deterministic)");
  // The range starts at 0, so the default of -1 cannot be typed and keeps meaning "not given".
  app.add_option("--frames", c.frames, "Frames to run (headless default 600; in a window: until closed)")
      ->check(CLI::Range(0, 100000000));
  app.add_option("--seed", t.seed, "Random seed of the run (0 to 18446744073709551615)");
  app.add_option("--data-dir", c.dataDir,
                 "Folder for the save file and preferences (default: $XDG_DATA_HOME/thornquill)");
  app.add_option("--content-dir", c.contentDir,
                 "Folder of the game's authored content (default: content/ beside the program, "
                 "then ../share/thornquill/content from it, then the source tree's)");
  app.add_option("--language", c.language,
                 "Language of the texts for this run, e.g. en or de (default: the settings' choice, else $LANG)");
  app.add_flag("--version", c.version, "Print the version and exit");
  app.add_flag("--verbose", c.verbose, "Log debug lines too (console and log file)");
  app.add_flag("--dev", c.dev, "Development mode: F9 faints, F10 wins a practice mission, test ads");
  app.add_option("--screenshot", c.screenshot,
                 "Render offscreen (no display needed) and write the last frame to this PNG file");
  app.add_option("--scene", c.startScene, "Scene to start in: menu or game")->check(CLI::IsMember({"menu", "game"}));
  app.add_option("--size", t.size, "Window or screenshot size, WxH (default 1280x720)");
  app.add_flag("--fullscreen", c.fullscreen, "Start in fullscreen (F11 toggles)");
  app.add_option("--autoplay", t.autoplay,
                 "Headless: play this many seconds of game time as a simple player would, then print a summary");
  app.add_option("--record", c.record,
                 "Write the session to this file as it is played (in the window, or with --autoplay): the seed, "
                 "the version, the save it starts from and every frame's input and time");
  app.add_option("--replay", c.replay,
                 "Play a recorded session back (in a window, or with --headless); the player's data folder is left "
                 "alone");
  app.add_option("--until", t.until, "With --replay: stop after this frame (with --screenshot: render it)");
  // Zero is refused here because hashEvery uses it for "print no hashes".
  app.add_option("--hash-every", c.hashEvery, "Print the state hash of the game every N frames")
      ->check(CLI::Range(1, 100000000));
  app.add_flag("--force", c.force, "With --replay: play a recording made by another version or with other content");
}

// Splits the words after `save` into the global options among them (with their values)
// and the words of the subcommand itself.
void SplitSaveWords(const CLI::App& app, const std::vector<std::string>& words, std::vector<std::string>& globals,
                    std::vector<std::string>& own) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--") {  // everything after belongs to the subcommand
      own.insert(own.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      return;
    }
    const CLI::Option* opt = nullptr;
    // The name is looked up without its value, so "--seed=5" finds --seed. An unknown name gives
    // null instead of an exception and the word stays with the subcommand, as does --help.
    if (w.size() > 2 && w.compare(0, 2, "--") == 0) opt = app.get_option_no_throw(w.substr(0, w.find('=')));
    if (!opt || w == "--help") {
      own.push_back(w);
      continue;
    }
    globals.push_back(w);
    // Flags expect no value, so the next word is not theirs. "--data-dir D" moves two words,
    // "--data-dir=D" only one. An option at the very end moves alone, which leaves the missing
    // value to be reported by the second parse.
    if (opt->get_expected_min() > 0 && w.find('=') == std::string::npos && i + 1 < words.size())
      globals.push_back(words[++i]);
  }
}

}  // namespace

// Splits at the first x, so "1280x720" gives "1280" and "720", while "1x2x3" leaves "2x3" and
// fails. Both sides go into locals, which leaves `out` untouched unless the whole size is
// accepted.
bool ParseSize(const std::string& text, glm::ivec2& out) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ParseWhole(std::string_view(text).substr(0, x), w) || !ParseWhole(std::string_view(text).substr(x + 1), h))
    return false;
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
  out = {w, h};
  return true;
}

bool ParseSeed(const std::string& text, std::uint64_t& out) { return ParseWhole(std::string_view(text), out); }

// from_chars reads "nan" and "inf" as valid doubles, and NaN would slip through both range
// comparisons, hence the isfinite test. Zero and `max` themselves are accepted.
bool ParseSeconds(const std::string& text, double max, double& out) {
  double v = 0.0;
  if (!ParseWhole(std::string_view(text), v) || !std::isfinite(v) || v < 0.0 || v > max) return false;
  out = v;
  return true;
}

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultContentDir,
                                    CommandLine& result, std::ostream& out, std::ostream& err) {
  CommandLine c;
  c.contentDir = defaultContentDir;
  Texts t;
  CLI::App app{"Thornquill: live the life of a wild animal in a small open world.", "thornquill"};
  DefineOptions(app, c, t);
  auto* save = app.add_subcommand(
      "save", "Export a save file as JSON or import one: save export [FILE] | save import JSON_FILE [FILE]");
  // Lets the subcommand collect words it does not know in remaining() instead of failing on them;
  // SplitSaveWords depends on that.
  save->prefix_command();

  auto parse = [&](std::vector<std::string> words) -> std::optional<int> {
    std::vector<std::string> reversed(words.rbegin(),
                                      words.rend() - 1);  // CLI11 takes them last first, without the name
    // The two help classes derive from ParseError, so they must be caught before it, or --help
    // would end as bad input.
    try {
      app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
      err << "thornquill: " << e.what() << " (see thornquill --help)\n";
      return kBadInput;
    }
    return std::nullopt;
  };
  // The parse lambda drops the first word through rend() - 1, which needs at least one word to be
  // there.
  std::vector<std::string> words = args.empty() ? std::vector<std::string>{"thornquill"} : args;
  if (auto code = parse(words)) return code;
  if (save->parsed()) {
    const std::vector<std::string> after = save->remaining();
    std::vector<std::string> globals, own;
    SplitSaveWords(app, after, globals, own);
    // For "thornquill save export --data-dir D" there are five words, three of them after `save`,
    // so saveAt is 5 - 3 - 1 = 1. The second parse then sees "thornquill --data-dir D save", and
    // "export" is kept in `own`.
    if (!globals.empty()) {
      // Parse again with the global options moved in front of `save`.
      const std::size_t saveAt = words.size() - after.size() - 1;
      std::vector<std::string> again(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(saveAt));
      again.insert(again.end(), globals.begin(), globals.end());
      again.push_back(words[saveAt]);
      if (auto code = parse(again)) return code;
    }
    c.save = true;
    c.saveArgs = own;
  }

  auto bad = [&](const char* message) {
    err << "thornquill: " << message << "\n";
    return kBadInput;
  };
  // count() tells an option given with an empty value from one not given at all, so an empty
  // --seed is an error and not a silent default.
  if (app.count("--seed") && !ParseSeed(t.seed, c.seed))
    return bad("--seed must be a whole number from 0 to 18446744073709551615");
  if (app.count("--size") && !ParseSize(t.size, c.size))
    return bad("--size must look like 1280x720 (64 to 8192 each way)");
  if (app.count("--autoplay") && !ParseSeconds(t.autoplay, kMaxAutoplaySeconds, c.autoplay))
    return bad("--autoplay must be a number of seconds from 0 to 86400");
  if (app.count("--data-dir") && c.dataDir.empty()) return bad("--data-dir must name a folder (it is empty)");
  if (app.count("--screenshot") && c.screenshot.empty()) return bad("--screenshot must name a PNG file (it is empty)");
  // Frame numbers start at 1, and 0 already stands for playing to the end.
  if (app.count("--until") && (!ParseWhole(std::string_view(t.until), c.until) || c.until == 0))
    return bad("--until must be a frame number from 1 on");
  if (app.count("--record") && c.record.empty()) return bad("--record must name a file (it is empty)");
  if (app.count("--replay") && c.replay.empty()) return bad("--replay must name a file (it is empty)");
  if (!c.record.empty() && !c.replay.empty()) return bad("--record and --replay do not go together");
  if (!c.record.empty() && !c.screenshot.empty())
    return bad("--record records a session played in the window or with --autoplay; leave out --screenshot");
  if (c.replay.empty() && (app.count("--until") || c.force)) return bad("--until and --force go with --replay");
  if (!c.replay.empty() &&
      (app.count("--autoplay") || app.count("--seed") || app.count("--scene") || app.count("--frames")))
    return bad(
        "--replay takes the seed, the scene and the frames from the file; leave out --autoplay, --seed, "
        "--scene and --frames");
  // Zero seconds still counts as autoplay. This has to run before the --screenshot check below,
  // which thereby also refuses --autoplay together with --screenshot.
  if (c.autoplay >= 0.0) {
    c.headless = true;
    c.startScene = "game";
  }
  if (!c.screenshot.empty() && c.headless) return bad("--screenshot renders offscreen by itself; leave out --headless");
  result = std::move(c);
  return std::nullopt;
}

}  // namespace Thornquill::App
