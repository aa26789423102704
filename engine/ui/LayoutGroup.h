#pragma once
// LayoutGroup: places the active child rectangles of its object in a row, a column or a
// grid, after every frame (or at once with Apply). Children are placed from the group's top
// left inside the padding, with the spacing between them, and the whole block is aligned in
// the group. A grid gives every child the cell size; rows and columns give each child its own
// size. With fitContent the group's own rectangle takes the size of its content (the content
// of a scroll view).
#include <glm/vec2.hpp>

#include "engine/ui/UIElement.h"

namespace engine::ui {

class LayoutGroup : public UIElement {
 public:
  enum class Kind { Horizontal, Vertical, Grid };
  // Which corner, edge middle or centre the block of children keeps to.
  enum class Align {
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

  struct Padding {
    float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
  };

  Kind kind = Kind::Vertical;
  Padding padding;
  glm::vec2 spacing{0.f, 0.f};
  Align childAlignment = Align::UpperLeft;
  glm::vec2 cellSize{100.f, 100.f};
  // Grid columns; 0 fits as many as the width allows (at least one).
  int columns = 0;
  bool fitContent = false;

  void Apply();

 protected:
  void OnAfterFrame() override { Apply(); }
};

}  // namespace engine::ui
