// The UI font atlas built on the CPU (no window): which characters it holds, what it logs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/locale/Localization.h"
#include "engine/ui/UiFonts.h"
#include "tests/support/TempDir.h"

using engine::ui::UiFonts;

namespace {

const std::filesystem::path kFonts = std::filesystem::path(THORNQUILL_CONTENT_DIR) / "fonts";

// The ranges are a flat list of inclusive first/last pairs ended by a zero. The i + 1 bound keeps
// the loop from reading past a list that has no terminator or an odd length.
bool InRanges(const std::vector<std::uint32_t>& ranges, char32_t c) {
  for (std::size_t i = 0; i + 1 < ranges.size() && ranges[i] != 0; i += 2)
    if (c >= ranges[i] && c <= ranges[i + 1]) return true;
  return false;
}

class UiFontsTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  engine::Runtime rt;
  ImGuiContext* ctx = ImGui::CreateContext();
  ~UiFontsTest() override { ImGui::DestroyContext(ctx); }
  // Looks the atlas up in the current ImGui context, so repeated builds within one test work on
  // the same atlas.
  ImFontAtlas& Atlas() { return *ImGui::GetIO().Fonts; }
};

TEST_F(UiFontsTest, TheFacesComeFromTheContentFolder) {
  const auto faces = UiFonts::FindFaces(kFonts);
  EXPECT_EQ(faces.regular, kFonts / "DejaVuSans.ttf");
  EXPECT_EQ(faces.bold, kFonts / "DejaVuSans-Bold.ttf");
}

TEST_F(UiFontsTest, TheGlyphRangesHoldEveryCharacterOfTheLanguageTable) {
  testing_support::WriteText(dir / "en.json", R"({"language": "en", "texts": {"a": "Loading…", "b": "Grüße"}})");
  testing_support::WriteText(dir / "ru.json", R"({"language": "ru", "texts": {"a": "Загрузка…"}})");
  auto& loc = rt.AddService<engine::Localization>(dir.Path(), "ru");
  UiFonts fonts;
  fonts.SetTexts(loc.Texts());
  const auto ranges = fonts.GlyphRanges();
  // The active language is Russian, yet ü and ß occur only in en.json, so the texts must span more
  // than the active table. A occurs in neither file and has to be covered regardless.
  for (char32_t c : {U'…', U'ü', U'ß', U'З', U'A'}) EXPECT_TRUE(InRanges(ranges, c)) << static_cast<std::uint32_t>(c);
  // Ж is Cyrillic like З, so this fails if the whole block is taken instead of the characters in
  // use.
  EXPECT_FALSE(InRanges(ranges, U'Ж')) << "no text uses it";

  fonts.SetFaces(UiFonts::FindFaces(kFonts));
  ASSERT_TRUE(fonts.Build(Atlas()));
  for (char32_t c : {U'…', U'ü', U'З'})
    EXPECT_NE(fonts.Bold()->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<std::uint32_t>(c);
  EXPECT_FALSE(fonts.NeedsBuild());

  // A new language brings new characters: the atlas must be built again.
  testing_support::WriteText(dir / "el.json", R"({"language": "el", "texts": {"a": "Φόρτωση"}})");
  ASSERT_TRUE(loc.SetLanguage("el"));
  fonts.SetTexts(loc.Texts());
  // None of the Greek letters were in the earlier texts, so the atlas just built no longer covers
  // what is needed.
  EXPECT_TRUE(fonts.NeedsBuild());
  fonts.Build(Atlas());
  EXPECT_NE(fonts.Bold()->FindGlyphNoFallback(static_cast<ImWchar>(U'Φ')), nullptr);
}

TEST_F(UiFontsTest, ACharacterTheFontLacksIsLoggedOnce) {
  UiFonts fonts;
  fonts.SetFaces(UiFonts::FindFaces(kFonts));
  fonts.SetTexts({"漢字 and 漢", "plain"});
  engine::LogCapture log;
  fonts.Build(Atlas());
  // Asking for a larger size makes the second Build do real work, which must not repeat the
  // messages of the first.
  fonts.RequestPixelSize(100.f);
  fonts.Build(Atlas());
  // 漢 stands twice in the text and is rasterized in two builds, but yields one message. With the
  // one for 字 that makes the two lines that name the font file.
  EXPECT_EQ(log.Count("U+6F22"), 1);
  EXPECT_EQ(log.Count("U+5B57"), 1);
  EXPECT_EQ(log.Count("DejaVuSans-Bold.ttf"), 2) << "the message names the font file";
  EXPECT_EQ(log.Count("U+0061"), 0);
}

TEST_F(UiFontsTest, GlyphsAreRasterizedAsLargeAsTheUiDrawsThemWithinALimit) {
  UiFonts fonts;
  fonts.SetFaces(UiFonts::FindFaces(kFonts));
  fonts.Build(Atlas());
  EXPECT_EQ(fonts.PixelSize(), UiFonts::kDefaultPixelSize);
  fonts.RequestPixelSize(40.f);
  EXPECT_FALSE(fonts.NeedsBuild()) << "smaller texts need no new atlas";
  fonts.RequestPixelSize(101.f);
  ASSERT_TRUE(fonts.NeedsBuild());
  fonts.Build(Atlas());
  EXPECT_GE(fonts.PixelSize(), 101.f);
  EXPECT_GE(fonts.Bold()->FontSize, 101.f);
  // Far over the limit: the request is cut to kMaxPixelSize, not refused, so the size still grows
  // from the previous build.
  fonts.RequestPixelSize(5000.f);
  fonts.Build(Atlas());
  EXPECT_EQ(fonts.PixelSize(), UiFonts::kMaxPixelSize);
}

TEST_F(UiFontsTest, AFontFileThatIsNoFontIsReportedAndTheOtherFaceServes) {
  testing_support::WriteText(dir / "DejaVuSans-Bold.ttf", "not a font");
  std::filesystem::copy_file(kFonts / "DejaVuSans.ttf", dir / "DejaVuSans.ttf");
  UiFonts fonts;
  fonts.SetFaces(UiFonts::FindFaces(dir.Path()));
  engine::LogCapture log;
  // One usable face is enough for Build to succeed; the broken one costs a log message.
  EXPECT_TRUE(fonts.Build(Atlas()));
  EXPECT_EQ(log.Count("DejaVuSans-Bold.ttf"), 1);
  // Checked first because two null fonts would also compare equal below.
  ASSERT_NE(fonts.Bold(), nullptr);
  EXPECT_EQ(fonts.Bold(), fonts.Regular());
}

}  // namespace
