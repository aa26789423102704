#pragma once
// Image: a sprite (or a plain colour) over its rectangle, optionally filled only in part (a
// health bar: fill amount 0…1 along a direction) and optionally keeping the sprite's aspect.
// RawImage: a whole texture (a render target, the player's picture) with a uv rectangle.
#include <utility>
#include <vector>

#include "engine/ui/Types.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  // Which way a filled image grows from its origin.
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: Left or Right. Vertical: Bottom or Top. Radial: starts at the top, clockwise.
  enum class FillOrigin { Left, Right, Bottom, Top };

  const Sprite& GetSprite() const { return sprite_; }
  void SetSprite(Sprite s) { sprite_ = std::move(s); }
  Type GetType() const { return type_; }
  void SetType(Type t) { type_ = t; }
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  FillOrigin GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin o) { fillOrigin_ = o; }
  // Clamped to 0…1 (a NaN reads as 0). Only a filled image shows it.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) { preserveAspect_ = on; }

  // The part of the rectangle (its own space) the picture covers once the aspect is kept.
  // x, y: top-left corner; z, w: size.
  glm::vec4 PictureArea() const;
  // The drawn outline in the rectangle's own space (a quad, or a fan for a radial fill;
  // empty when nothing shows).
  std::vector<glm::vec2> FilledOutline() const;

  void Draw(DrawContext& ctx) const override;

 private:
  Sprite sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  FillOrigin fillOrigin_ = FillOrigin::Left;
  float fillAmount_ = 1.f;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
 public:
  const Texture& GetTexture() const { return texture_; }
  void SetTexture(Texture t) { texture_ = std::move(t); }
  // u0, v0, u1, v1
  const glm::vec4& UvRect() const { return uv_; }
  void SetUvRect(const glm::vec4& uv) { uv_ = uv; }

  void Draw(DrawContext& ctx) const override;

 private:
  Texture texture_;
  glm::vec4 uv_{0.f, 0.f, 1.f, 1.f};
};

}  // namespace engine::ui
