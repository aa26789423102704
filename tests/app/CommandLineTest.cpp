/*
 * Feeds word lists to ParseCommandLine and checks three results: the exit code, the filled-in
 * CommandLine and the text written to the error stream. Parse puts the program name in front and
 * gathers the results in a Parsed, so the tests list only the words a player would type. An empty
 * exit means the line was accepted and its values can be read; 2 means it was refused. No game is
 * started here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

using Thornquill::App::CommandLine;
using Thornquill::App::ParseCommandLine;

namespace {

// An empty exit is the success case, so tests assert on it before they read line, and print err
// when it is set.
struct Parsed {
  std::optional<int> exit;
  CommandLine line;
  std::string err;
};

Parsed Parse(std::vector<std::string> words) {
  // The parser gets the program name as its first word, like argv[0].
  words.insert(words.begin(), "thornquill");
  Parsed p;
  std::ostringstream out, err;
  p.exit = ParseCommandLine(words, THORNQUILL_CONTENT_DIR, p.line, out, err);
  p.err = err.str();
  return p;
}

}  // namespace

// The table mixes malformed values with options that are refused only for the company they keep:
// --until and --force without --replay, or --seed with it. 4294967360 is 2^32 + 64, so a width
// narrowed to 32 bits before the check would come out as 64. 18446744073709551616 is 2^64, one
// more than the largest seed.
TEST(CommandLine, BadValuesAreOneLineErrorsWithExitCode2) {
  const std::vector<std::vector<std::string>> bad = {
      {"--autoplay", "nan"},
      {"--autoplay", "inf"},
      {"--autoplay", "-1"},
      {"--autoplay", "86401"},
      {"--autoplay", "5s"},
      {"--size", "4294967360x720"},
      {"--size", "1280x720junk"},
      {"--size", "1280x"},
      {"--size", " 1280x720"},
      {"--size", "+1280x720"},
      {"--size", "63x720"},
      {"--seed", "18446744073709551616"},
      {"--seed", "99999999999999999999999"},
      {"--seed", "-1"},
      {"--seed", "12abc"},
      {"--seed", ""},
      {"--frames", "99999999999"},
      {"--frames", "5x"},
      {"--data-dir", ""},
      {"--data-dir="},
      {"--screenshot", ""},
      {"--scene", "attic"},
      {"--no-such-option"},
      {"--headless", "--screenshot", "x.png"},
      {"--record", ""},
      {"--replay", ""},
      {"--record", "a.tqr", "--replay", "b.tqr"},
      {"--record", "a.tqr", "--screenshot", "x.png"},
      {"--until", "10"},
      {"--force"},
      {"--replay", "b.tqr", "--until", "0"},
      {"--replay", "b.tqr", "--until", "-3"},
      {"--replay", "b.tqr", "--until", "7x"},
      {"--replay", "b.tqr", "--seed", "4"},
      {"--replay", "b.tqr", "--autoplay", "30"},
      {"--replay", "b.tqr", "--scene", "game"},
      {"--replay", "b.tqr", "--frames", "30"},
      {"--hash-every", "0"},
  };
  for (const auto& words : bad) {
    const Parsed p = Parse(words);
    std::string shown;
    for (auto& w : words) shown += "[" + w + "] ";
    EXPECT_EQ(p.exit, 2) << shown;
    // Must come before the newline check: on an empty text find gives npos and size() - 1 wraps to
    // the same value, so that check would pass.
    ASSERT_FALSE(p.err.empty()) << shown;
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << shown << p.err;  // one line
    EXPECT_EQ(p.err.rfind("thornquill: ", 0), 0u) << shown << p.err;
  }
}

// The screenshot is accepted next to --replay, while the table above refuses it next to --record.
// The --until value is 2^64 - 1, so the frame number needs the full unsigned 64-bit range.
TEST(CommandLine, RecordAndReplayTakeTheirFileAndFrames) {
  Parsed p = Parse({"--autoplay", "120", "--record", "s.tqr", "--hash-every", "60"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.line.record, "s.tqr");
  EXPECT_EQ(p.line.hashEvery, 60);
  p = Parse({"--replay", "s.tqr", "--until", "18446744073709551615", "--screenshot", "f.png", "--force"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.line.replay, "s.tqr");
  EXPECT_EQ(p.line.until, 18446744073709551615ull);
  EXPECT_TRUE(p.line.force);
  EXPECT_EQ(p.line.screenshot, "f.png");
}

TEST(CommandLine, GoodValuesAreTakenAsWritten) {
  Parsed p = Parse({"--size", "1920X1080", "--seed", "18446744073709551615", "--autoplay", "2.5", "--frames", "0",
                    "--data-dir", "/tmp/d"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.line.size, glm::ivec2(1920, 1080));
  EXPECT_EQ(p.line.seed, 18446744073709551615ull);
  EXPECT_DOUBLE_EQ(p.line.autoplay, 2.5);
  EXPECT_TRUE(p.line.headless);  // autoplay runs headless, in the world
  EXPECT_EQ(p.line.startScene, "game");
  EXPECT_EQ(p.line.frames, 0);
  EXPECT_EQ(p.line.dataDir, "/tmp/d");
  EXPECT_FALSE(p.line.save);
  EXPECT_FALSE(p.line.dev);

  p = Parse({"--dev"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_TRUE(p.line.dev);

  // With no options the defaults show: a negative autoplay means none was asked for, and the
  // content folder is the one handed to the parser.
  p = Parse({});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.line.size, glm::ivec2(1280, 720));
  EXPECT_EQ(p.line.seed, 1u);
  EXPECT_LT(p.line.autoplay, 0.0);
  EXPECT_EQ(p.line.contentDir, THORNQUILL_CONTENT_DIR);
}

TEST(CommandLine, GlobalOptionsMayFollowTheSaveSubcommand) {
  struct Case {
    std::vector<std::string> words;
    std::string dataDir;
    std::vector<std::string> saveArgs;
  };
  // Global options are taken out wherever they stand and the remaining words keep their order:
  // import in.json --data-dir D out.dat leaves import, in.json, out.dat. After a bare -- an
  // option's name is an ordinary word.
  const Case cases[] = {
      {{"save", "export"}, "", {"export"}},
      {{"--data-dir", "D", "save", "export", "out.dat"}, "D", {"export", "out.dat"}},
      {{"save", "export", "--data-dir", "D"}, "D", {"export"}},
      {{"save", "export", "--data-dir=D"}, "D", {"export"}},
      {{"save", "import", "in.json", "--data-dir", "D", "out.dat"}, "D", {"import", "in.json", "out.dat"}},
      {{"save", "--data-dir", "D", "import", "in.json"}, "D", {"import", "in.json"}},
      {{"--seed", "3", "save", "export", "--headless"}, "", {"export"}},
      {{"save", "export", "--", "--data-dir"}, "", {"export", "--data-dir"}},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.words);
    std::string shown;
    for (auto& w : c.words) shown += "[" + w + "] ";
    ASSERT_FALSE(p.exit) << shown << p.err;
    EXPECT_TRUE(p.line.save) << shown;
    EXPECT_EQ(p.line.dataDir, c.dataDir) << shown;
    EXPECT_EQ(p.line.saveArgs, c.saveArgs) << shown;
  }
  // After `save` the values are as strict as before it.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"save", "export", "--data-dir", ""},
                                                {"save", "export", "--seed", "-5"},
                                                {"--data-dir", "A", "save", "export", "--data-dir", "B"}})
    EXPECT_EQ(Parse(words).exit, 2) << words.back();
}
