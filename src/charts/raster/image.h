// The picture being painted: 8-bit RGBA, transparent black until painted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "charts/raster/color.h"

namespace tarn::charts {

class Image {
 public:
  // Sizes are checked by the caller (1 to 4000 on each side).
  Image(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Paints `colour` over `length` pixels from (x, y) to the right, each
  // covered by `coverage` / 255, source-over. The span must lie inside.
  void blend_span(int x, int y, int length, std::uint8_t coverage, Rgba colour);
  // Paints one premultiplied RGBA pixel over (x, y), source-over; it must lie inside.
  void blend_premultiplied(int x, int y, const std::uint8_t* rgba);

  // The colour at (x, y), not premultiplied.
  Rgba pixel(int x, int y) const;
  bool opaque() const;
  // Row `y` as premultiplied RGBA, 4 bytes a pixel.
  const std::uint8_t* premultiplied_row(int y) const;

 private:
  int width_;
  int height_;
  struct Release {
    void operator()(std::uint8_t* pixels) const { std::free(pixels); }
  };
  std::size_t size_;  // bytes
  std::unique_ptr<std::uint8_t[], Release> pixels_;  // premultiplied, so blending is one formula
};

}  // namespace tarn::charts
