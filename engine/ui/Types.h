#pragma once
// Small value types the widgets share: fonts, sprites and textures by name and handle.
// The renderer owns the real GPU textures; widgets only carry the handle it gave out.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace engine::ui {

// A font by name; the empty name is the window's default font. How a name becomes glyphs is
// the drawing side's business (DrawOptions::fontResolver).
struct Font {
  std::string name;
  friend bool operator==(const Font&, const Font&) = default;
};

// A picture: a texture handle (0: none, the widget draws a plain colour), the part of the
// texture it covers (u0, v0, u1, v1) and its size in pixels (used to keep the aspect).
struct Sprite {
  std::string name;
  std::uintptr_t texture = 0;
  glm::vec4 uv{0.f, 0.f, 1.f, 1.f};
  glm::vec2 size{0.f, 0.f};
  bool Empty() const { return name.empty() && texture == 0; }
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

// A whole texture, as a raw image shows it (render targets, the player's picture).
struct Texture {
  std::string name;
  std::uintptr_t handle = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return handle == 0 && name.empty(); }
  friend bool operator==(const Texture&, const Texture&) = default;
};

}  // namespace engine::ui
