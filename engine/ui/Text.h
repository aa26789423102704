#pragma once
// Text: a string drawn with a font, a size and a colour, aligned in its rectangle.
#include <string>
#include <utility>

#include "engine/ui/Types.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  const Font& GetFont() const { return font_; }
  void SetFont(Font font) { font_ = std::move(font); }
  // Pixel height of a line (0: the font's own size).
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size < 0.f ? 0.f : size; }
  TextAlign Alignment() const { return align_; }
  void SetAlignment(TextAlign a) { align_ = a; }

  void Draw(DrawContext& ctx) const override;

 private:
  std::string text_;
  Font font_;
  float fontSize_ = 0.f;
  TextAlign align_ = TextAlign::MiddleCenter;
};

}  // namespace engine::ui
