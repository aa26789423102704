#pragma once
// RectNode: where a widget sits on its canvas. A rectangle placed inside its parent's
// rectangle by anchors, a pivot, an anchored position and a size difference, then turned
// and scaled about the pivot.
//
// Canvas space: pixels of the screen, origin at the top left, y growing downwards. Anchors
// and pivot use the same orientation: (0, 0) is the top-left corner of the parent (of the
// rectangle for the pivot), (1, 1) the bottom-right one.
//
// The anchored position, the rotation (degrees about the screen normal, clockwise on
// screen) and the scale are the object's SceneNode local position (x, y), rotation (about
// z) and scale (x, y), so anything that moves or scales nodes (tweens, game code) moves
// widgets too. Sibling order is the SceneNode child order: later siblings draw on top and
// get the pointer first.
#include <array>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/core/SceneComponent.h"

namespace engine::ui {

class Canvas;

class RectNode : public SceneComponent {
 public:
  const glm::vec2& AnchorMin() const { return anchorMin_; }
  const glm::vec2& AnchorMax() const { return anchorMax_; }
  void SetAnchorMin(const glm::vec2& a) { anchorMin_ = a; }
  void SetAnchorMax(const glm::vec2& a) { anchorMax_ = a; }
  void SetAnchors(const glm::vec2& min, const glm::vec2& max) {
    anchorMin_ = min;
    anchorMax_ = max;
  }
  // Anchors (0,0)-(1,1) and no size difference: the rectangle fills its parent.
  void Stretch();
  const glm::vec2& Pivot() const { return pivot_; }
  void SetPivot(const glm::vec2& p) { pivot_ = p; }
  // The size beyond the anchors' span (the whole size when both anchors coincide).
  const glm::vec2& SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const glm::vec2& s) { sizeDelta_ = s; }

  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(const glm::vec2& p);
  float Rotation() const;
  void SetRotation(float degrees);
  glm::vec2 Scale() const;
  void SetScale(const glm::vec2& s);

  // The rectangle's size in its own units (before its scale and its parents' transforms).
  glm::vec2 Size() const;
  // Sets the size difference so that Size() becomes `size` under the current anchors.
  void SetSize(const glm::vec2& size);

  // From the rectangle's own space (origin its top-left corner, Size() across) to screen
  // pixels. Identity-sized (0 × 0 at the origin) when it is on no canvas.
  glm::mat3 ToScreen() const;
  // Screen pixels of the corners: top left, top right, bottom right, bottom left.
  std::array<glm::vec2, 4> ScreenCorners() const;
  glm::vec2 ScreenPivot() const;
  // Screen point → the rectangle's own space.
  glm::vec2 ScreenToLocal(const glm::vec2& screen) const;
  bool ContainsScreenPoint(const glm::vec2& screen) const;
  // Moves the rectangle (through its anchored position) so its pivot lands on the point.
  void SetScreenPosition(const glm::vec2& screen);

  // The canvas this rectangle is drawn on (the nearest in its parents), if any.
  Canvas* OwningCanvas() const;

  // The frame a child rectangle is placed in: to-screen transform and size.
  struct Frame {
    glm::mat3 toScreen{1.f};
    glm::vec2 size{0.f};
  };
  Frame ComputeFrame() const;
  // This rectangle's frame inside a known parent frame (walking a tree top-down).
  Frame FrameIn(const Frame& parent) const;
  static bool FrameContains(const Frame& f, const glm::vec2& screen);
  // The frame the children of `object` are laid out in (its rectangle, the canvas, or the
  // nearest one above an object with neither).
  static Frame FrameForChildrenOf(const SceneObject* object);

 private:
  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  glm::vec2 sizeDelta_{100.f, 100.f};
};

}  // namespace engine::ui
