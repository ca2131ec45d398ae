// Paint colours of the rasteriser.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarn::charts {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  bool operator==(const Rgba&) const = default;
};

// What anything that is not a hexadecimal colour paints in: the light grey
// of the charts' default text.
inline constexpr Rgba kFallbackPaint{229, 231, 235, 255};

// "#rrggbb" or "#rgb" (the "#" optional) as an opaque colour; any other text,
// "none" and colour names included, gives kFallbackPaint.
Rgba parse_hex_color(std::string_view text);

}  // namespace tarn::charts
