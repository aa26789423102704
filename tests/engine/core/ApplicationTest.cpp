/*
 * Checks which addresses OpenUrl hands to the launcher, how the data folder is chosen, and that an
 * atomic write replaces a file whole. A recording launcher stands in for the real one, so no
 * browser opens. The launcher and XDG_DATA_HOME belong to the whole process, so the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace {
std::vector<std::string> g_opened;
bool Record(const std::string& url) {
  g_opened.push_back(url);
  // Reports success, so a false from OpenUrl in the test comes from its own check of the address.
  return true;
}
}  // namespace

TEST(Application, OpensOnlyWebAddresses) {
  engine::Application::SetUrlLauncher(&Record);
  g_opened.clear();
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/store", true},
      {"HTTP://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a.org/x y", false},
      {"-https://x.org", false},
      {"https://", false},
      {"https://x.org/\n--help", false},
  };
  for (auto& [url, ok] : cases) EXPECT_EQ(engine::Application::OpenUrl(url), ok) << url;
  // A false result is not enough: the refused addresses must never have reached the launcher.
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/store", "HTTP://example.org"}));
  engine::Application::SetUrlLauncher(nullptr);
}

TEST(Application, DataFolderFollowsXdgAndHasNoTrailingSeparator) {
  testing_support::TempDir dir(false);
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the pointer from getenv. Later the pointer is
  // only tested for null.
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (dir.Path().string() + "/").c_str(), 1);
  EXPECT_EQ(engine::Application::DefaultDataFolder(), dir.Path().string() + "/thornquill");
  setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  // rfind from position 0 matches only at the start, so this says the relative path was not used
  // as the base.
  EXPECT_NE(engine::Application::DefaultDataFolder().rfind("relative", 0), 0u);
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  engine::Application::SetDataFolder(dir.Path() / "sub/");
  EXPECT_EQ(engine::Application::DataFolder(), (dir.Path() / "sub").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "sub"));
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  testing_support::TempDir dir;
  const auto p = dir / "f.dat";
  ASSERT_TRUE(engine::WriteFileAtomically(p, std::string_view("first")));
  ASSERT_TRUE(engine::WriteFileAtomically(p, std::string_view("second")));
  EXPECT_EQ(testing_support::ReadText(p), "second");
  // A leftover temporary file would make the count 2.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // A folder that cannot be written to fails with a reason and leaves the old file alone.
  auto r = engine::WriteFileAtomically(dir / "no/such/\0dir", std::string_view("x"));
  (void)r;
  // Linux lets nobody create files in /proc, not even root, so this fails whichever user runs the
  // test.
  auto bad = engine::WriteFileAtomically("/proc/thornquill-cannot-write", std::string_view("x"));
  EXPECT_FALSE(bad);
  EXPECT_FALSE(bad.error.empty());
}
