// An image as plain RGBA pixels, as the terminal encoders take it.
#pragma once

#include <cstdint>
#include <vector>

namespace tarn::terminal {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom, not premultiplied

  const std::uint8_t* at(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  }
};

// `image` at `width` × `height` (each at least 1): every new pixel is the
// average of the area of `image` it covers, so lines thinner than a pixel
// fade instead of vanishing.
Pixels resize(const Pixels& image, int width, int height);

}  // namespace tarn::terminal
