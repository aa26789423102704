/*
 * Builds throwaway folder trees and checks which folder FindContent picks, which ones it tried on
 * the way, and what it says when none is there. A table drives the first test: each row wipes the
 * tree, makes just the folders it names, fills a ContentSearch and compares the answer. The other
 * two tests cover a plain file sitting where a folder is expected, and the path reported for the
 * running program.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ContentLocator.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Thornquill::App::ContentSearch;
using Thornquill::App::FindContent;

// A prefix laid out as after `cmake --install`, a source tree, and a folder passed by hand:
//   root/prefix/bin/thornquill            the program
//   root/prefix/bin/content               content carried beside the program
//   root/prefix/share/thornquill/content  installed content
//   root/src/content                      the source tree's, compiled in
//   root/mine                             --content-dir
TEST(ContentLocator, SearchesInOrderAndStopsAtTheFirstFolder) {
  testing_support::TempDir dir(false);
  const fs::path root = dir.Path();
  const std::map<std::string, fs::path> folders = {
      {"beside", root / "prefix/bin/content"},
      {"installed", root / "prefix/share/thornquill/content"},
      {"built-in", root / "src/content"},
      {"requested", root / "mine"},
  };
  struct Case {
    const char* name;
    std::set<std::string> present;  // folders that exist
    bool request;                   // --content-dir root/mine
    bool knowsExecutable;
    const char* expected;  // "" for none found
    // In search order and ending with the folder found, since the search stops there.
    std::vector<std::string> tried;
  };
  // A requested folder is tried alone, so a missing one fails even with three others present. With
  // the program unknown, the two places found relative to it drop out and only the built-in one is
  // tried.
  const Case cases[] = {
      {"all there", {"beside", "installed", "built-in"}, false, true, "beside", {"beside"}},
      {"installed prefix", {"installed", "built-in"}, false, true, "installed", {"beside", "installed"}},
      {"build tree", {"built-in"}, false, true, "built-in", {"beside", "installed", "built-in"}},
      {"nothing", {}, false, true, "", {"beside", "installed", "built-in"}},
      {"asked for", {"requested", "beside", "installed", "built-in"}, true, true, "requested", {"requested"}},
      {"asked for a missing one", {"beside", "installed", "built-in"}, true, true, "", {"requested"}},
      {"program unknown", {"beside", "installed", "built-in"}, false, false, "built-in", {"built-in"}},
  };
  for (const auto& c : cases) {
    // Folders left by the previous row would otherwise still be found.
    fs::remove_all(root);
    fs::create_directories(root / "prefix/bin");
    testing_support::WriteText(root / "prefix/bin/thornquill", "");
    for (auto& name : c.present) fs::create_directories(folders.at(name));

    ContentSearch search;
    if (c.request) search.requested = folders.at("requested");
    if (c.knowsExecutable) search.executable = root / "prefix/bin/thornquill";
    search.installedRelative = "../share/thornquill/content";
    search.builtIn = folders.at("built-in");
    const auto found = FindContent(search);

    std::vector<fs::path> tried;
    for (auto& t : c.tried) tried.push_back(folders.at(t));
    // Path equality compares spelling and does not resolve "..", so bin/../share must come back
    // already normalised to match.
    EXPECT_EQ(found.tried, tried) << c.name;
    if (*c.expected) {
      EXPECT_TRUE(found.Found()) << c.name;
      EXPECT_EQ(found.folder, folders.at(c.expected)) << c.name;
    } else {
      EXPECT_FALSE(found.Found()) << c.name;
      std::string message = "content folder not found: tried ";
      for (std::size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : "") + tried[i].string();
      EXPECT_EQ(found.NotFoundMessage(), message) << c.name;
    }
  }
}

TEST(ContentLocator, AFileNamedContentIsNoContentFolder) {
  testing_support::TempDir dir(false);
  fs::create_directories(dir / "bin");
  testing_support::WriteText(dir / "bin/content", "not a folder");
  fs::create_directories(dir / "src/content");
  // Positional: nothing requested, then executable, installedRelative and builtIn. The program
  // file is never created here; its folder is enough.
  const auto found = FindContent({{}, dir / "bin/thornquill", "../share/thornquill/content", dir / "src/content"});
  EXPECT_EQ(found.folder, dir / "src/content");
  // The file bin/content and the absent share folder both count as tried before src/content.
  EXPECT_EQ(found.tried.size(), 3u);
}

TEST(ContentLocator, KnowsTheRunningProgram) {
  const fs::path exe = Thornquill::App::RunningExecutable();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  // Tied to the test binary's name: renaming that build target breaks this check.
  EXPECT_EQ(exe.filename(), "package_content_tests");
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
}
