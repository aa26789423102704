/*
 * Stores pictures as tightly packed RGBA bytes and moves them between memory and disk through stb.
 * Pixel access, row flipping, saving and loading share one layout, in which pixels holds width *
 * height * 4 bytes. The fields are public, so SavePng checks that size again before stb reads the
 * buffer.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine::render {

// A negative size becomes 0, which leaves pixels empty.
Image::Image(int w, int h, Rgba8 fill) : width(std::max(0, w)), height(std::max(0, h)) {
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = fill.r;
    pixels[i + 1] = fill.g;
    pixels[i + 2] = fill.b;
    pixels[i + 3] = fill.a;
  }
}

Rgba8 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // With a width of 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba8 c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Image::FlipRows() {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Stopping at half the height keeps rows from being swapped back; of 5 rows, 0 and 4 and then 1
  // and 3 trade places, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = &pixels[y * row];
    std::uint8_t* b = &pixels[(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

bool SavePng(const Image& image, const std::filesystem::path& path) {
  if (image.Empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    Log::Error("screenshot: nothing to write to {} (empty picture)", path.string());
    return false;
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // The temporary file sits in the target's own directory, so the rename need not cross file
  // systems.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  if (!stbi_write_png(tmp.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    Log::Error("screenshot: cannot write {}", path.string());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // Logged first, because the remove below overwrites ec.
    Log::Error("screenshot: cannot move the picture into {}: {}", path.string(), ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

Image LoadImageFile(const std::filesystem::path& path) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the buffer w * h * 4 bytes whatever the file holds; n receives the
  // file's own count.
  unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  if (!data) {
    Log::Error("image: cannot read {}: {}", path.string(),
               stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
    return {};
  }
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return img;
}

}  // namespace engine::render
