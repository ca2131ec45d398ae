/*
 * Checks parse_hex_color on both lengths, either letter case and the optional '#', and pins the
 * fallback colour for text it refuses.
 */
#include "charts/raster/color.h"

#include <gtest/gtest.h>

namespace tarn::charts {
namespace {

// The fallback cases cover empty text, a lone '#', colour names, a non-hex digit, wrong lengths, a
// doubled '#', a leading sign and a leading space.
TEST(ParseHexColor, ReadsSixAndThreeDigitFormsAndFallsBackToLightGrey) {
  const struct {
    const char* text;
    Rgba colour;
  } cases[] = {
      {"#22d3ee", {0x22, 0xd3, 0xee, 255}},
      {"22D3EE", {0x22, 0xd3, 0xee, 255}},
      {"#abc", {170, 187, 204, 255}},
      {"fff", {255, 255, 255, 255}},
      {"#000000", {0, 0, 0, 255}},
      {"", kFallbackPaint},
      {"#", kFallbackPaint},
      {"none", kFallbackPaint},
      {"red", kFallbackPaint},
      {"#12345g", kFallbackPaint},
      {"#1234", kFallbackPaint},
      {"#1234567", kFallbackPaint},
      {"##abc", kFallbackPaint},
      {"+12345", kFallbackPaint},
      {" #abc", kFallbackPaint},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_hex_color(c.text), c.colour) << c.text;
  }
  EXPECT_EQ(kFallbackPaint, (Rgba{229, 231, 235, 255}));
}

}  // namespace
}  // namespace tarn::charts
