#pragma once
// Drawing the UI with Dear ImGui draw lists. The window code calls these each frame after
// it has begun its ImGui frame, with the draw list to fill (usually the foreground list) and
// the screen size in pixels. Nothing here opens a window or needs one: with an ImGui context
// and a built font atlas the draw list fills the same way headless.
#include <functional>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Types.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Runtime;
}

namespace engine::ui {

struct DrawOptions {
  // The font for the default (empty) font name; nullptr: the current ImGui font.
  ImFont* defaultFont = nullptr;
  // The font for a named font; nullptr from it falls back to the default font.
  std::function<ImFont*(const Font&)> fontResolver;
  // The ring around the widget keyboard / controller navigation focuses (UISystem::Selected).
  glm::vec4 focusRingColor{1.f, 0.85f, 0.3f, 1.f};
  float focusRingThickness = 3.f;  // pixels
  float focusRingOffset = 4.f;     // pixels outside the widget's rectangle
  // When set, drawing notes here the largest pixel height it drew canvas text at (the font
  // atlas grows to it, so large texts stay sharp).
  float* largestTextSize = nullptr;
  // The scene's depth (0 near … 1 far) under a screen pixel, when there is one: a 3D text
  // whose point lies behind it (a wall in front) is not drawn, as the world hides it.
  std::function<bool(glm::vec2 screenPixel, float& depth)> sceneDepth;
};

// What a widget's Draw gets: where to draw and how its rectangle maps to the screen.
struct DrawContext {
  ImDrawList* list = nullptr;
  glm::mat3 toScreen{1.f};
  glm::vec2 size{0.f};
  glm::vec4 tint{1.f};
  const DrawOptions* options = nullptr;

  ImFont* FontFor(const Font& f) const;
  glm::vec2 ToScreen(glm::vec2 local) const;
  unsigned Color(const glm::vec4& c) const;
};

// Sets the UI system's screen size, lays nothing out, and draws every enabled canvas of the
// runtime in order, then the focus ring around the focused widget.
void DrawCanvases(Runtime& rt, ImDrawList* list, glm::vec2 screenSize, const DrawOptions& options = {});
// Draws every active 3D text, projected through the camera's view-projection matrix (texts
// behind the camera are skipped, and with `options.sceneDepth` those behind the scene).
void DrawWorldTexts(Runtime& rt, ImDrawList* list, const glm::mat4& viewProjection, glm::vec2 screenSize,
                    const DrawOptions& options = {});

}  // namespace engine::ui
