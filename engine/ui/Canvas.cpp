/*
 * Turns the screen size in pixels into a scale factor and a size in canvas units. Nothing is
 * cached: Size divides ScreenSize by ScaleFactor on each call, so a new screen size or UI scale
 * shows at once. Enabling registers the canvas with the UI system, while disabling only looks for
 * one, since the runtime may already be gone.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/ui/UISystem.h"

namespace engine::ui {

void Canvas::SetConstantScale(float scaleFactor) {
  scaleMode_ = ScaleMode::ConstantPixelSize;
  constantScale_ = scaleFactor > 0.f && std::isfinite(scaleFactor) ? scaleFactor : 1.f;
}

void Canvas::SetScaleWithScreen(glm::vec2 reference, float matchHeight) {
  scaleMode_ = ScaleMode::ScaleWithScreenSize;
  reference_ = {reference.x > 0.f ? reference.x : 1920.f, reference.y > 0.f ? reference.y : 1080.f};
  match_ = std::fmin(1.f, std::fmax(0.f, matchHeight));
}

glm::vec2 Canvas::ScreenSize() const {
  if (screenOverride_.x > 0.f && screenOverride_.y > 0.f) return screenOverride_;
  if (auto* rt = Runtime::TryCurrent())
    if (auto* ui = rt->FindService<UISystem>()) return ui->ScreenSize();
  return {1280.f, 720.f};
}

namespace {
float PlayerUiScale() {
  if (auto* rt = Runtime::TryCurrent())
    if (auto* ui = rt->FindService<UISystem>()) return ui->UiScale();
  return 1.f;
}
}  // namespace

float Canvas::ScaleFactor() const {
  const float player = followsUiScale_ ? PlayerUiScale() : 1.f;
  if (scaleMode_ == ScaleMode::ConstantPixelSize) return constantScale_ * player;
  const glm::vec2 screen = ScreenSize();
  if (screen.x <= 0.f || screen.y <= 0.f) return player;
  const float logW = std::log2(screen.x / reference_.x);
  const float logH = std::log2(screen.y / reference_.y);
  // Blending logarithms gives a weighted geometric mean: a 3840x1080 screen against 1920x1080 has
  // logW 1 and logH 0, so match 0.5 gives exp2(0.5), about 1.41.
  return std::exp2(logW + (logH - logW) * match_) * player;
}

glm::vec2 Canvas::Size() const { return ScreenSize() / ScaleFactor(); }

void Canvas::OnEnabled() { UISystem::Get().Register(*this); }

void Canvas::OnDisabled() {
  if (auto* rt = Runtime::TryCurrent())
    if (auto* ui = rt->FindService<UISystem>()) ui->Unregister(*this);
}

}  // namespace engine::ui
