#pragma once
// Textures, render textures and materials.
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Mesh.h"

namespace engine::render {

// A picture on the GPU. Change `image`, then MarkChanged().
class Texture {
 public:
  Texture() = default;
  explicit Texture(Image img) : image(std::move(img)) {}
  Image image;
  bool nearestFilter = false;  // pixel-art look instead of smooth filtering
  bool repeat = true;
  void MarkChanged() { ++version_; }
  std::uint32_t Version() const { return version_; }
  mutable GpuSlot gpu;

 private:
  std::uint32_t version_ = 1;
};
using TexturePtr = std::shared_ptr<Texture>;

// A picture a camera renders into (colour RGBA8 plus a depth buffer). Read it back with
// Renderer::ReadPixels; show it in the UI with Renderer::NativeTextureId.
class RenderTexture {
 public:
  RenderTexture(int width, int height, int depthBits = 24);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int DepthBits() const { return depthBits_; }
  // Incremented each time a camera has rendered into it.
  std::uint64_t RenderCount() const { return renders_; }
  mutable GpuSlot gpu;

 private:
  friend class Renderer;
  int width_, height_, depthBits_;
  std::uint64_t renders_ = 0;
};
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

enum class Shading {
  Lambert,  // smooth diffuse light
  Toon,     // diffuse light in a few hard bands
  Unlit,    // colour only (sky props, markers, UI in the world)
  Water,    // animated waves, see-through, brighter at grazing angles
};

struct Material {
  std::string name;
  glm::vec4 color{1.f};  // multiplied with the vertex colours; alpha < 1 needs `transparent`
  TexturePtr texture;    // optional, multiplied in
  Shading shading = Shading::Lambert;
  bool transparent = false;  // drawn after the opaque things, back to front, blended
  bool doubleSided = false;
  bool castShadows = true;
  bool receiveShadows = true;
  bool fog = true;
  int toonBands = 3;
  glm::vec4 emission{0.f};  // added light (rgb), e.g. windows at night
  // Water only.
  glm::vec4 deepColor{0.05f, 0.22f, 0.35f, 0.85f};
  float waveHeight = 0.08f;
  float waveLength = 4.f;
  float waveSpeed = 1.f;

  std::uint32_t Version() const { return version_; }
  void MarkChanged() { ++version_; }

  static std::shared_ptr<Material> Make(const glm::vec4& color, Shading shading = Shading::Lambert) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->shading = shading;
    m->transparent = shading == Shading::Water || color.a < 1.f;
    return m;
  }
  static std::shared_ptr<Material> MakeWater() {
    auto m = Make({0.25f, 0.55f, 0.7f, 0.6f}, Shading::Water);
    m->name = "Water";
    m->castShadows = false;
    return m;
  }

 private:
  std::uint32_t version_ = 1;
};
using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine::render
