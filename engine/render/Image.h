#pragma once
// A picture in CPU memory: RGBA, 8 bits per channel, rows from the top.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::render {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, top row first

  Image() = default;
  Image(int w, int h, Rgba8 fill = {});
  bool Empty() const { return width <= 0 || height <= 0; }
  // The pixel at column x, row y (y = 0 is the top row); a transparent black outside.
  Rgba8 At(int x, int y) const;
  void Set(int x, int y, Rgba8 c);
  // Turns the rows upside down (GL reads pictures bottom row first).
  void FlipRows();
};

// Writes the picture as a PNG (through a temporary file renamed into place). False, with an
// error in the log, when the picture is empty or the file cannot be written.
bool SavePng(const Image& image, const std::filesystem::path& path);
// Reads a PNG / JPEG / BMP file; an empty picture (and an error in the log) when it cannot.
Image LoadImageFile(const std::filesystem::path& path);

}  // namespace engine::render
