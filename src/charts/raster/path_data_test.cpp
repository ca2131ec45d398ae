/*
 * Checks svg_contours against two tables: strings paired with the contours they must give, and
 * strings it must refuse, each with its exact message.
 */
#include "charts/raster/path_data.h"

#include <gtest/gtest.h>

namespace tarn::charts {
namespace {

TEST(SvgContours, SplitsAbsoluteMoveLineCloseIntoContours) {
  const struct {
    const char* d;
    std::vector<Contour> contours;
  } cases[] = {
      {"M10 10 L20 10 L20 20 Z", {{{10, 10}, {20, 10}, {20, 20}, {10, 10}}}},
      // Map outlines: "x,y" pairs, several subpaths, lower-case z.
      {"M1.5,2.25L3,4Z M5,6L7,8z", {{{1.5, 2.25}, {3, 4}, {1.5, 2.25}}, {{5, 6}, {7, 8}, {5, 6}}}},
      // Line charts: a move after a gap starts a new, open contour.
      {"M1.00 2.00 L3.00 4.00 M5.00 6.00 L7.00 8.00 ", {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}},
      {"M1 2", {{{1, 2}}}},
      {"L1 2 L3 4", {{{1, 2}, {3, 4}}}},
      {"M1 2 Z Z", {{{1, 2}, {1, 2}}}},
      {"Z", {}},
      {"", {}},
      // Signs and points separate numbers; other letters are dropped.
      {"M-1.5.5L+2e1-3", {{{-1.5, 0.5}, {20, -3}}}},
      {"M1 2 C L3 4", {{{1, 2}, {3, 4}}}},
  };
  // Each string is parsed on its own. ASSERT ends the test at the first string that fails to
  // parse, because its contours could not be compared.
  for (const auto& c : cases) {
    auto contours = svg_contours(c.d);
    ASSERT_TRUE(contours) << c.d << ": " << contours.error().message();
    EXPECT_EQ(*contours, c.contours) << c.d;
  }
}

// Coordinates are taken by position, not by kind. In "M L 1 2" the M takes "L" and "1", so the
// number reader fails on "L"; in "M1 2 3 4" the 3 is read where a command belongs.
TEST(SvgContours, RejectsWhatTheRenderersNeverWrite) {
  const struct {
    const char* d;
    const char* message;
  } cases[] = {
      {"M10", "truncated SVG path"},
      {"M10 10 L20", "truncated SVG path"},
      {"M", "truncated SVG path"},
      {"M10,10 C1 2", "unsupported SVG path operator \"1\""},
      {"M1 2 3 4", "unsupported SVG path operator \"3\""},
      {"m1 2", "unsupported SVG path operator \"m\""},
      {"M1 2 l3 4", "unsupported SVG path operator \"l\""},
      {"M L 1 2", "parse number \"L\": invalid syntax"},
      {"M1e999 0", "parse number \"1e999\": value out of range"},
  };
  for (const auto& c : cases) {
    auto contours = svg_contours(c.d);
    ASSERT_FALSE(contours) << c.d;
    EXPECT_EQ(contours.error().message(), c.message) << c.d;
  }
}

}  // namespace
}  // namespace tarn::charts
