/*
 * Checks that preferences come back from the file with their values and types, and that damage
 * costs no more than the entries it touches. PrefsStore is static, so the tests share its state; a
 * TempDir declared first gives each test its own folder for the file. Tests write through the
 * setters or put raw text at FilePath, then read back, using Reload where the value has to come
 * from the file and not from memory.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "tests/support/TempDir.h"

using engine::PrefsStore;

TEST(Prefs, ValuesSurviveARestartWithTheirTypes) {
  testing_support::TempDir dir;
  PrefsStore::SetInt("indQual", 3);
  PrefsStore::SetFloat("volume", 0.25f);
  PrefsStore::SetString("sndState", "Off");
  PrefsStore::Reload();  // as if the game started again
  EXPECT_EQ(PrefsStore::GetInt("indQual"), 3);
  EXPECT_FLOAT_EQ(PrefsStore::GetFloat("volume"), 0.25f);
  EXPECT_EQ(PrefsStore::GetString("sndState"), "Off");
  // A key read as another type gives the fallback.
  EXPECT_EQ(PrefsStore::GetInt("sndState", -1), -1);
  EXPECT_EQ(PrefsStore::GetString("missing", "dflt"), "dflt");
  EXPECT_TRUE(PrefsStore::HasKey("volume"));
  PrefsStore::DeleteKey("volume");
  // Without this reload the check below would pass even if the deletion had never reached the
  // file.
  PrefsStore::Reload();
  EXPECT_FALSE(PrefsStore::HasKey("volume"));
  PrefsStore::DeleteAll();
  PrefsStore::Reload();
  EXPECT_FALSE(PrefsStore::HasKey("indQual"));
  EXPECT_FALSE(PrefsStore::HasKey("sndState"));
}

TEST(Prefs, ADamagedFileReadsAsEmptyWithAWarning) {
  // The fourth text is valid JSON, but its entry is a bare number where an object is expected.
  const char* damaged[] = {"", "{", "[1,2]", "{\"a\": 5}", "\x01\x02\xff garbage"};
  for (const char* text : damaged) {
    testing_support::TempDir dir;
    testing_support::WriteText(PrefsStore::FilePath(), text);
    // Has to exist before the first read, because that read loads the file and logs the warning.
    engine::LogCapture log;
    EXPECT_FALSE(PrefsStore::HasKey("a")) << text;
    EXPECT_TRUE(log.Contains("damaged") || log.Contains("could not")) << text;
    // The next write replaces the damaged file with a good one.
    PrefsStore::SetInt("b", 1);
    PrefsStore::Reload();
    EXPECT_EQ(PrefsStore::GetInt("b"), 1);
  }
}

TEST(Prefs, AGoodEntryNextToADamagedOneIsKept) {
  testing_support::TempDir dir;
  testing_support::WriteText(PrefsStore::FilePath(),
                             R"({"good": {"i": 4}, "bad": {"i": "x"}, "big": {"i": 99999999999}})");
  engine::LogCapture log;
  EXPECT_EQ(PrefsStore::GetInt("good"), 4);
  EXPECT_FALSE(PrefsStore::HasKey("bad"));
  // 99999999999 does not fit in 32 bits, so the entry is dropped like the wrongly typed one, which
  // makes two skipped.
  EXPECT_FALSE(PrefsStore::HasKey("big"));
  EXPECT_EQ(log.Count("skipped"), 2);
}
