// Test helper: reads PNG bytes back with libpng, as a viewer would.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/raster/color.h"

namespace tarn::charts {

// Holds the image as packed 8-bit RGBA rows, together with what the PNG's own colour type said
// before conversion.
struct DecodedPng {
  int width = 0;
  int height = 0;
  bool has_alpha = false;   // colour type with an alpha channel
  bool has_colour = false;  // not greyscale
  std::vector<std::uint8_t> rgba;

  // Four bytes per pixel, row by row; x and y must lie inside the image.
  Rgba at(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

inline std::optional<DecodedPng> decode_png(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  DecodedPng decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  // The flags come from the format that libpng reports before it is overwritten with RGBA below,
  // which makes libpng convert any colour type as it reads.
  decoded.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  decoded.has_colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means packed rows, which matches the buffer sized by PNG_IMAGE_SIZE.
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

}  // namespace tarn::charts
