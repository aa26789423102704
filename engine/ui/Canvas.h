#pragma once
// Canvas: the root of a tree of widgets drawn over the screen. Its rectangle is the whole
// screen in canvas units; a scale factor turns canvas units into screen pixels, fixed or
// following the screen size against a reference resolution. Canvases with a higher sort
// order are drawn later (on top) and get the pointer first.
#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/core/SceneComponent.h"

namespace engine::ui {

class Canvas : public SceneComponent {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }

  ScaleMode GetScaleMode() const { return scaleMode_; }
  void SetConstantScale(float scaleFactor);
  // Canvas units are pixels of a screen of `reference` size; `matchHeight` 0 follows the
  // width, 1 the height, in between a blend (in log space).
  void SetScaleWithScreen(glm::vec2 reference, float matchHeight = 0.5f);

  // Screen pixels per canvas unit, for the current screen size (times the UI system's UI
  // scale when the canvas follows it).
  float ScaleFactor() const;
  bool FollowsUiScale() const { return followsUiScale_; }
  void SetFollowsUiScale(bool on) { followsUiScale_ = on; }
  // The screen this canvas covers (pixels): the UI system's screen size unless set here.
  glm::vec2 ScreenSize() const;
  void SetScreenSizeOverride(glm::vec2 size) { screenOverride_ = size; }
  // The canvas in canvas units (screen size / scale factor).
  glm::vec2 Size() const;

  // Whether keyboard and controller navigation reaches its widgets (default true). A HUD
  // whose buttons should not take the arrows while the player walks turns this off.
  bool Navigable() const { return navigable_; }
  void SetNavigable(bool on) { navigable_ = on; }

  // Registration with the UI system (drawing and pointer order).
  std::uint64_t Sequence() const { return sequence_; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class UISystem;
  int sortOrder_ = 0;
  ScaleMode scaleMode_ = ScaleMode::ConstantPixelSize;
  float constantScale_ = 1.f;
  glm::vec2 reference_{1920.f, 1080.f};
  float match_ = 0.5f;
  glm::vec2 screenOverride_{0.f};
  std::uint64_t sequence_ = 0;
  bool navigable_ = true;
  bool followsUiScale_ = true;
};

}  // namespace engine::ui
