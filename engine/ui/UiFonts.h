#pragma once
// The fonts the UI draws with, rasterized into a Dear ImGui font atlas: a regular and a bold
// face from the content's font folder, holding every character the game's texts use.
//
// The atlas holds Basic Latin, Latin-1 and the common typographic marks (… – — ‘ ’ “ ” •)
// always, and every character of the texts given (the language table's texts, say).
// Characters no face has are named in the log, once each. Glyphs are rasterized at the
// largest pixel size the UI asked for (within a limit that keeps the atlas texture small),
// so large titles stay sharp; a new set of texts or a larger size means the atlas is built
// again (NeedsBuild).
//
// Nothing here needs a window: an ImGui font atlas builds on the CPU.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine::ui {

struct FontFaces {
  std::filesystem::path regular;
  std::filesystem::path bold;
  bool Empty() const { return regular.empty() && bold.empty(); }
};

class UiFonts {
 public:
  static constexpr const char* kRegularFile = "DejaVuSans.ttf";
  static constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";
  static constexpr float kDefaultPixelSize = 48.f;
  static constexpr float kMaxPixelSize = 160.f;

  // The faces in `folder` (kRegularFile, kBoldFile); for a face missing there (or no
  // folder), the system's copy of the same font when it has one; empty paths otherwise.
  static FontFaces FindFaces(const std::filesystem::path& folder);

  void SetFaces(FontFaces faces);
  const FontFaces& Faces() const { return faces_; }

  // The texts whose characters the atlas must hold (replacing the previous ones).
  void SetTexts(const std::vector<std::string>& texts);
  // More text to hold, on top of the texts set.
  void AddText(std::string_view utf8);
  // The characters the atlas is built with (base set and texts), sorted.
  std::vector<char32_t> Characters() const;
  // ImGui glyph ranges for those characters (pairs of first, last; ending in 0).
  std::vector<std::uint32_t> GlyphRanges() const;

  // The UI drew text this many pixels high: a later build rasterizes at least that large.
  void RequestPixelSize(float pixels);
  // The size the next build rasterizes at, and the size of the atlas built last.
  float WantedPixelSize() const;
  float PixelSize() const { return builtSize_; }
  bool NeedsBuild() const;

  // Clears the atlas and fills it with the faces (bold first: it is the UI's default) and
  // ImGui's own small font last, then builds it. Logs each character of the texts that no
  // face has, once per character for the life of this object. False when no face could be
  // loaded (the atlas then holds ImGui's own font only). The atlas reads glyph ranges kept
  // here: build it again only through this object.
  bool Build(ImFontAtlas& atlas);
  ImFont* Bold() const { return bold_ ? bold_ : regular_; }
  ImFont* Regular() const { return regular_ ? regular_ : bold_; }
  // ImGui's small built-in font (the frame-time overlay).
  ImFont* Small() const { return small_; }

 private:
  std::set<char32_t> BaseCharacters() const;

  FontFaces faces_;
  std::set<char32_t> textChars_;
  std::set<char32_t> builtChars_;
  std::set<char32_t> reported_;
  std::vector<std::uint16_t> ranges_;  // the atlas's glyph ranges (ImWchar)
  float requested_ = kDefaultPixelSize;
  float builtSize_ = 0.f;
  bool built_ = false;
  bool facesChanged_ = false;
  ImFont* bold_ = nullptr;
  ImFont* regular_ = nullptr;
  ImFont* small_ = nullptr;
};

}  // namespace engine::ui
