/*
 * Turns "#rrggbb" or "#rgb" text, with or without the '#', into an opaque Rgba, returning
 * kFallbackPaint for any other text.
 */
#include "charts/raster/color.h"

#include <string>

namespace tarn::charts {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rgba parse_hex_color(std::string_view text) {
  // Only one '#' is removed, so "##abc" keeps a '#' that later fails as a hex digit.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string digits;
  if (text.size() == 3) {
    // Each digit of the short form is doubled: "abc" becomes "aabbcc", which gives 170, 187 and
    // 204.
    for (char c : text) digits.append(2, c);
  } else {
    digits = text;
  }
  // The length check rejects 4, 7 or any other count of digits before any digit is read.
  if (digits.size() != 6) return kFallbackPaint;
  std::uint8_t channel[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = hex_digit(digits[2 * i]);
    const int low = hex_digit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return kFallbackPaint;
    channel[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return {channel[0], channel[1], channel[2], 255};
}

}  // namespace tarn::charts
