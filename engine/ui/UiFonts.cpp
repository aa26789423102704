/*
 * Gathers the characters and pixel size the UI needs and rasterizes the faces into an ImGui atlas.
 * The setters only record what is wanted; NeedsBuild compares that with the last build, and Build
 * carries it out and updates the record. Characters() feeds the glyph ranges, the size limit and
 * the record of built characters, so the three agree. More characters mean a lower size limit,
 * since all glyphs share one texture.
 */
#include "engine/ui/UiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine::ui {
namespace {

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "the glyph ranges are kept as 16-bit characters");
// The largest character a 16-bit ImWchar can hold. Higher ones never enter the atlas and are only
// reported by Build.
constexpr char32_t kMaxAtlasChar = 0xFFFF;

// Where Debian's fonts-dejavu-core puts the same faces (for callers without a font folder).
const std::filesystem::path kSystemFonts = "/usr/share/fonts/truetype/dejavu";

// Glyph count × pixel size² the atlas may hold for both faces together (about a 2048 × 2048
// texture once packed).
constexpr double kAtlasBudget = 12.0e6;

std::filesystem::path Existing(const std::filesystem::path& folder, const char* file) {
  if (folder.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p = folder / file;
  // The error_code overload makes a folder that cannot be read count as a missing file instead of
  // throwing.
  return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path{};
}

// Encodes one character for the log. U+20AC takes the three-byte branch and gives E2 82 AC.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The face's bytes in memory ImGui may own, or nullptr (and an error naming the file) when
// the file cannot be read or is no TrueType font.
void* ReadFace(const std::filesystem::path& path, int& size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) bytes.clear();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
  stbtt_fontinfo info;
  // Checked here because ImGui asserts on font data it cannot parse, while a bad file should only
  // cost its face.
  if (bytes.empty() || offset < 0 || !stbtt_InitFont(&info, data, offset)) {
    Log::Error("The font file {} cannot be read as a TrueType font; the UI does without it", path.string());
    return nullptr;
  }
  size = static_cast<int>(bytes.size());
  // The atlas takes ownership of this block and releases it with ImGui's allocator, so it must
  // come from MemAlloc and the caller must not free it.
  void* owned = ImGui::MemAlloc(bytes.size());
  std::memcpy(owned, bytes.data(), bytes.size());
  return owned;
}

}  // namespace

FontFaces UiFonts::FindFaces(const std::filesystem::path& folder) {
  FontFaces f;
  f.regular = Existing(folder, kRegularFile);
  f.bold = Existing(folder, kBoldFile);
  // Each face falls back by itself, so the two may come from different folders.
  if (f.regular.empty()) f.regular = Existing(kSystemFonts, kRegularFile);
  if (f.bold.empty()) f.bold = Existing(kSystemFonts, kBoldFile);
  return f;
}

void UiFonts::SetFaces(FontFaces faces) {
  faces_ = std::move(faces);
  facesChanged_ = true;
}

void UiFonts::SetTexts(const std::vector<std::string>& texts) {
  // Dropping characters does not cause a rebuild: NeedsBuild looks only for missing ones.
  textChars_.clear();
  for (const std::string& t : texts) AddText(t);
}

void UiFonts::AddText(std::string_view utf8) {
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    if (n <= 0) break;
    p += n;
    // Control characters have no glyph to draw. Malformed bytes decode to the invalid mark,
    // U+FFFD, and are skipped; the base set holds that character anyway.
    if (c >= 0x20 && c != 0x7F && c != IM_UNICODE_CODEPOINT_INVALID) textChars_.insert(static_cast<char32_t>(c));
  }
}

std::set<char32_t> UiFonts::BaseCharacters() const {
  std::set<char32_t> s;
  for (char32_t c = 0x20; c < 0x7F; ++c) s.insert(c);   // Basic Latin
  for (char32_t c = 0xA0; c <= 0xFF; ++c) s.insert(c);  // Latin-1
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122, 0xFFFD})
    s.insert(c);
  return s;
}

std::vector<char32_t> UiFonts::Characters() const {
  std::set<char32_t> all = BaseCharacters();
  for (char32_t c : textChars_)
    if (c <= kMaxAtlasChar) all.insert(c);
  return {all.begin(), all.end()};
}

// Neighbouring characters merge into one pair, so 0x20 to 0x7E takes two entries. The closing 0 is
// what ends the list for ImGui.
std::vector<std::uint32_t> UiFonts::GlyphRanges() const {
  ImFontGlyphRangesBuilder builder;
  for (char32_t c : Characters()) builder.AddChar(static_cast<ImWchar>(c));
  ImVector<ImWchar> ranges;
  builder.BuildRanges(&ranges);
  return {ranges.begin(), ranges.end()};
}

void UiFonts::RequestPixelSize(float pixels) {
  // The request only grows, so alternating between small and large text does not cause repeated
  // builds.
  if (std::isfinite(pixels) && pixels > requested_) requested_ = pixels;
}

float UiFonts::WantedPixelSize() const {
  const double glyphs = static_cast<double>(Characters().size()) * 2.0;
  // Solves glyphs × size² = budget for the size and rounds down to a step of 8. The 202 base
  // characters in two faces give 172, so 168, which kMaxPixelSize cuts to 160; 1000 characters
  // give 77, so 72. With 3000 the result is 40, and the default of 48 wins over the budget.
  const float budget = static_cast<float>(std::floor(std::sqrt(kAtlasBudget / glyphs) / 8.0) * 8.0);
  const float cap = std::max(kDefaultPixelSize, std::min(kMaxPixelSize, budget));
  // Whole steps of 8 pixels, so a title that grows a little does not rebuild every frame.
  const float want = std::ceil(std::max(requested_, kDefaultPixelSize) / 8.f) * 8.f;
  return std::min(want, cap);
}

bool UiFonts::NeedsBuild() const {
  if (!built_ || facesChanged_) return true;
  // Only a larger size counts. When new texts lower the limit, the atlas in use may stay larger
  // than the wanted size.
  if (WantedPixelSize() > builtSize_) return true;
  // Characters beyond 16 bits are left out: they never get into builtChars_ and would ask for a
  // build every time.
  return std::any_of(textChars_.begin(), textChars_.end(),
                     [&](char32_t c) { return c <= kMaxAtlasChar && !builtChars_.count(c); });
}

bool UiFonts::Build(ImFontAtlas& atlas) {
  // Clearing destroys the atlas's fonts, so the pointers to them are reset with it.
  atlas.Clear();
  bold_ = regular_ = small_ = nullptr;
  const std::vector<char32_t> chars = Characters();
  const std::vector<std::uint32_t> ranges32 = GlyphRanges();
  // The atlas reads the ranges through a pointer: they live here, until the next build.
  ranges_.assign(ranges32.begin(), ranges32.end());
  const auto* ranges = reinterpret_cast<const ImWchar*>(ranges_.data());

  const float size = WantedPixelSize();
  ImFontConfig cfg;
  cfg.OversampleH = 1;  // large glyphs need no oversampling
  cfg.OversampleV = 1;
  auto add = [&](const std::filesystem::path& path) -> ImFont* {
    if (path.empty()) return nullptr;
    int bytes = 0;
    void* data = ReadFace(path, bytes);
    if (!data) return nullptr;
    ImFontConfig c = cfg;
    const std::string name = path.filename().string();
    std::snprintf(c.Name, sizeof c.Name, "%s", name.c_str());
    return atlas.AddFontFromMemoryTTF(data, bytes, size, &c, ranges);
  };
  bold_ = add(faces_.bold);
  regular_ = add(faces_.regular);
  // Needs no file, so the atlas has a font even when both faces fail.
  small_ = atlas.AddFontDefault();
  atlas.Build();

  // Records what was asked for, not what the faces contained; a character without a glyph would
  // otherwise keep NeedsBuild true for good.
  builtChars_ = std::set<char32_t>(chars.begin(), chars.end());
  builtSize_ = size;
  built_ = true;
  facesChanged_ = false;

  ImFont* face = Bold();
  if (!face) {
    // Key 0 stands for the missing-font warning. It cannot clash with a character, as AddText
    // admits none below 0x20.
    if (reported_.insert(0).second)
      Log::Warning("No UI font file found ({} and {}); texts use ImGui's small built-in font", kRegularFile, kBoldFile);
    return false;
  }
  const std::string file = (bold_ ? faces_.bold : faces_.regular).string();
  for (char32_t c : textChars_) {
    // The plain FindGlyph would return the replacement glyph and hide the gap. Only the default
    // face is checked, so a gap in the regular face alone goes unreported when bold is loaded.
    if (c <= kMaxAtlasChar && face->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
    if (!reported_.insert(c).second) continue;
    Log::Warning("The UI font {} has no glyph for U+{:04X} '{}'; it shows as a replacement mark", file,
                 static_cast<std::uint32_t>(c), Utf8(c));
  }
  return true;
}

}  // namespace engine::ui
