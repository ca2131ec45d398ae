/*
 * Tests rasterize_svg end to end. Each case builds an SVG document as text, paints it, decodes the
 * PNG with the test decoder and checks the size, pixel colours, ink extents or exact error. The
 * helpers svg, on_black and text_on_black wrap a body in a root of the given size, the last two
 * over an opaque black rect, so pixels nothing touches stay black. Pixel probes allow a difference
 * of 1 per channel through close, to absorb rounding of edge coverage.
 */
#include "charts/raster/rasterize_svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "charts/raster/test_png_decoder.h"

namespace tarn::charts {
namespace {

// Writes width and height as integers; cases that need fractional sizes, namespaces or a missing
// attribute spell their root out by hand.
std::string svg(int width, int height, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\">" + body + "</svg>";
}

// A 20 x 20 picture on black, the canvas of the pixel cases below.
std::string on_black(const std::string& body) {
  return svg(20, 20, "<rect width=\"20\" height=\"20\" fill=\"#000000\"/>" + body);
}

// Both EXPECTs record a failure without stopping, and a default DecodedPng is returned instead, so
// a loop over cases goes on to its remaining cases.
DecodedPng paint(const std::string& document) {
  auto png = rasterize_svg(document);
  EXPECT_TRUE(png) << png.error().message() << "\n" << document;
  if (!png) return {};
  auto decoded = decode_png(*png);
  EXPECT_TRUE(decoded) << "libpng cannot read the result of\n" << document;
  return decoded ? *decoded : DecodedPng{};
}

// Compares all four channels, alpha included, each within tolerance; a half-covered edge that
// lands one rounding step off still matches.
bool close(Rgba a, Rgba b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::string describe(Rgba c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ", " + std::to_string(c.a) + ")";
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// Transparent black, which is how a pixel that nothing painted decodes when the picture has no
// background rect.
constexpr Rgba kClear{0, 0, 0, 0};

// Every case must fail with exactly its message. Sizes of 0, 0.9, -10, "10px", 4001 in either
// dimension, or a missing width all fail. Any element before the root gives "missing SVG root",
// even when an svg follows inside it, and a document of only blanks, a prolog or a comment is
// "empty SVG". A font size above 100 fails whether it is set on the text or inherited from a
// group, so 100.5 fails too.
TEST(RasterizeSvg, FailuresGiveTheirMessageAndNoPicture) {
  const struct {
    std::string document;
    const char* message;
  } cases[] = {
      {"<svg width=\"4001\" height=\"600\"/>", "PNG dimensions outside 1..4000"},
      {"<svg width=\"1000\" height=\"4001\"/>", "PNG dimensions outside 1..4000"},
      {"<svg width=\"0\" height=\"10\"/>", "PNG dimensions outside 1..4000"},
      {"<svg width=\"0.9\" height=\"10\"/>", "PNG dimensions outside 1..4000"},
      {"<svg width=\"-10\" height=\"10\"/>", "PNG dimensions outside 1..4000"},
      {"<svg width=\"10px\" height=\"10\"/>", "PNG dimensions outside 1..4000"},
      {"<svg height=\"10\"/>", "PNG dimensions outside 1..4000"},
      {"<g><svg width=\"10\" height=\"10\"/></g>", "missing SVG root"},
      {"<rect width=\"1\" height=\"1\"/>", "missing SVG root"},
      {"<text>hi</text>", "missing SVG root"},
      {"", "empty SVG"},
      {" \n ", "empty SVG"},
      {"<?xml version=\"1.0\"?><!-- nothing drawn -->", "empty SVG"},
      {svg(10, 10, "<text font-size=\"150\">x</text>"), "unsupported font size"},
      {svg(10, 10, "<text font-size=\"100.5\"></text>"), "unsupported font size"},
      {svg(10, 10, "<g font-size=\"101\"><text>x</text></g>"), "unsupported font size"},
      {svg(10, 10, "<path d=\"M10\"/>"), "truncated SVG path"},
      {svg(10, 10, "<path d=\"M10,10 C1 2\"/>"), "unsupported SVG path operator \"1\""},
      {svg(10, 10, "<path d=\"M1 2 l3 4\" fill=\"none\"/>"), "unsupported SVG path operator \"l\""},
      {svg(10, 10, "<path d=\"M1 2 L3 4e999\"/>"), "parse number \"4e999\": value out of range"},
  };
  for (const auto& c : cases) {
    auto png = rasterize_svg(c.document);
    ASSERT_FALSE(png) << c.document;
    EXPECT_EQ(png.error().message(), c.message) << c.document;
  }
}

// Only the fixed prefix and the reader's reason are pinned, not the whole message. &nbsp; is
// undefined because XML predefines just five entities, and two cases also fix the line and column
// reported.
TEST(RasterizeSvg, MalformedXmlFailsWithTheReadersError) {
  const struct {
    const char* document;
    const char* reason;
  } cases[] = {
      {"<svg width=\"10\" height=\"10\">", "line 1, column 29: no element found"},
      {"<svg width=\"10\" height=\"10\"></g>", "mismatched tag"},
      {"<svg width=\"10\" height=\"10\"/><svg/>", "junk after document element"},
      {"<svg width=10 height=10/>", "not well-formed"},
      {"<svg width=\"10\" height=\"10\">\n<text>&nbsp;</text></svg>", "line 2, column 7: undefined entity"},
  };
  for (const auto& c : cases) {
    auto png = rasterize_svg(c.document);
    ASSERT_FALSE(png) << c.document;
    EXPECT_THAT(png.error().message(), ::testing::StartsWith("XML syntax error on line "));
    EXPECT_THAT(png.error().message(), ::testing::HasSubstr(c.reason));
  }
}

// The size comes from the last svg element read, so the nested 5 x 4 wins over 10 x 10. A
// fractional size truncates, so 12.9 x 7.2 gives 12 x 7. An svg with a namespace prefix counts as
// the root, and its prefixed width is read.
TEST(RasterizeSvg, PictureHasTheSizeOfTheLastSvgElement) {
  const struct {
    std::string document;
    int width;
    int height;
  } cases[] = {
      {svg(1000, 600, ""), 1000, 600},
      {"<svg width=\"4000\" height=\"1\"/>", 4000, 1},
      {"<svg width=\"12.9\" height=\"7.2\"/>", 12, 7},
      {"<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" s:width=\"3\" height=\"2\"/>", 3, 2},
      {"<svg width=\"10\" height=\"10\"><svg width=\"5\" height=\"4\"/></svg>", 5, 4},
  };
  for (const auto& c : cases) {
    const DecodedPng png = paint(c.document);
    EXPECT_EQ(png.width, c.width) << c.document;
    EXPECT_EQ(png.height, c.height) << c.document;
  }
}

// The decoder reports what the file carries: a picture that is opaque everywhere is written
// without alpha but with colour.
TEST(RasterizeSvg, OpaquePicturesAreRgbAndOthersKeepTheirAlpha) {
  const DecodedPng chart = paint(svg(40, 30, "<rect width=\"40\" height=\"30\" fill=\"#111827\"/>"));
  EXPECT_FALSE(chart.has_alpha);
  EXPECT_TRUE(chart.has_colour);
  EXPECT_EQ(chart.at(39, 29), (Rgba{0x11, 0x18, 0x27, 255}));

  // Nothing painted is transparent black; a half-covered pixel keeps its
  // colour at half opacity.
  const DecodedPng sparse = paint(svg(10, 10, "<rect x=\"2.5\" y=\"0\" width=\"5\" height=\"10\" fill=\"#ff0000\"/>"));
  // The red rect spans x 2.5 to 7.5, so pixel 2 is half covered and decodes as full red at alpha
  // 128, straight rather than premultiplied. Pixel 4 is fully covered, and pixel 0 untouched.
  EXPECT_TRUE(sparse.has_alpha);
  EXPECT_EQ(sparse.at(0, 5), kClear);
  EXPECT_EQ(sparse.at(4, 5), kRed);
  EXPECT_PRED3(close, sparse.at(2, 5), (Rgba{255, 0, 0, 128}), 1) << describe(sparse.at(2, 5));

  // A later svg element starts a new, empty picture.
  const DecodedPng replaced = paint(
      "<svg width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
      "<svg width=\"5\" height=\"4\"/></svg>");
  // The inner svg discarded the red rect, so (2, 2), which lies inside both sizes, is transparent.
  EXPECT_EQ(replaced.at(2, 2), kClear);
}

struct Probe {
  int x;
  int y;
  Rgba colour;
};

TEST(RasterizeSvg, ShapesCoverTheRightPixels) {
  const struct {
    const char* what;
    std::string body;
    std::vector<Probe> probes;
  } cases[] = {
      {"rectangle", "<rect x=\"4\" y=\"4\" width=\"8\" height=\"6\" fill=\"#ff0000\"/>",
       {{4, 4, kRed}, {11, 9, kRed}, {12, 9, kBlack}, {3, 4, kBlack}, {4, 10, kBlack}}},
      {"rectangle ignores fill none", "<rect x=\"4\" y=\"4\" width=\"8\" height=\"6\" fill=\"none\"/>",
       {{5, 5, kFallbackPaint}}},
      {"edge over paint", "<rect x=\"2.5\" y=\"0\" width=\"5\" height=\"20\" fill=\"#ffffff\"/>",
       {{2, 5, {128, 128, 128, 255}}, {3, 5, kWhite}, {7, 5, {128, 128, 128, 255}}, {8, 5, kBlack}}},
      {"circle", "<circle cx=\"10\" cy=\"10\" r=\"5\" fill=\"#00ff00\"/>",
       {{10, 10, kGreen}, {7, 7, kGreen}, {5, 5, kBlack}, {14, 14, kBlack}, {16, 10, kBlack}}},
      {"path in inherited fill", "<g fill=\"#0000ff\"><path d=\"M2 2 L18 2 L18 18 L2 18 Z\"/></g>",
       {{10, 10, kBlue}, {2, 2, kBlue}, {1, 1, kBlack}}},
      {"hole of opposite direction",
       "<path d=\"M2 2 L18 2 L18 18 L2 18 Z M6 6 L6 14 L14 14 L14 6 Z\" fill=\"#ff0000\"/>",
       {{3, 3, kRed}, {10, 10, kBlack}, {15, 15, kRed}}},
      {"inner contour of the same direction",
       "<path d=\"M2 2 L18 2 L18 18 L2 18 Z M6 6 L14 6 L14 14 L6 14 Z\" fill=\"#ff0000\"/>",
       {{10, 10, kRed}}},
      {"stroke only, closed by Z",
       "<path d=\"M2 2 L18 2 L18 18 L2 18 Z\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>",
       {{10, 10, kBlack}, {10, 1, kWhite}, {10, 2, kWhite}, {10, 0, kBlack}, {10, 3, kBlack},
        {1, 10, kWhite}, {2, 10, kWhite}, {10, 17, kWhite}}},
      {"open contour is not stroked closed",
       "<path d=\"M2 2 L18 2 L18 18 L2 18\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>",
       {{1, 10, kBlack}, {2, 10, kBlack}, {10, 17, kWhite}}},
      {"stroke of default width with butt ends",
       "<path d=\"M2 10.5 L18 10.5\" fill=\"none\" stroke=\"#ffffff\"/>",
       {{2, 10, kWhite}, {17, 10, kWhite}, {1, 10, kBlack}, {18, 10, kBlack}, {10, 9, kBlack},
        {10, 11, kBlack}}},
      {"stroke in a colour name", "<path d=\"M2 10.5 L18 10.5\" fill=\"none\" stroke=\"red\"/>",
       {{10, 10, kFallbackPaint}}},
      {"stroke none", "<path d=\"M2 10.5 L18 10.5\" fill=\"none\" stroke=\"none\" stroke-width=\"4\"/>",
       {{10, 10, kBlack}}},
      {"zero-length segment", "<path d=\"M5 5 L5 5\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\"/>",
       {{5, 5, kBlack}, {4, 4, kBlack}}},
      {"later shapes over earlier ones",
       "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/><rect x=\"5\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>",
       {{2, 2, kRed}, {7, 2, kGreen}}},
      {"shapes beyond the picture are clipped",
       "<rect x=\"-100\" y=\"15\" width=\"1000\" height=\"1000\" fill=\"#ff0000\"/>"
       "<path d=\"M-50 -50 L5 -50 L5 5 L-50 5 Z\" fill=\"#00ff00\"/>",
       {{0, 19, kRed}, {19, 15, kRed}, {19, 14, kBlack}, {0, 0, kGreen}, {4, 4, kGreen}, {5, 5, kBlack}}},
      {"far-away coordinates",
       "<rect x=\"-1e300\" y=\"-1e300\" width=\"1e301\" height=\"1e301\" fill=\"#ff0000\"/>"
       "<path d=\"M-1e300 12 L1e300 12 L1e300 1e300 L-1e300 1e300 Z\" fill=\"#00ff00\"/>"
       "<path d=\"M-1e300 5.5 L1e300 5.5\" fill=\"none\" stroke=\"#0000ff\"/>"
       "<rect x=\"1e308\" width=\"1e308\" height=\"20\" fill=\"#ffffff\"/>"
       "<text x=\"1e300\" y=\"10\">far</text><text x=\"-1e300\" y=\"10\">far</text>",
       {{0, 0, kRed}, {19, 11, kRed}, {0, 12, kGreen}, {19, 19, kGreen}, {10, 5, kBlue}}},
  };
  // Every body is painted over the 20 x 20 black canvas, so a probe expecting black means nothing
  // may be drawn there.
  for (const auto& c : cases) {
    const DecodedPng png = paint(on_black(c.body));
    ASSERT_EQ(png.width, 20) << c.what;
    for (const Probe& probe : c.probes) {
      const Rgba actual = png.at(probe.x, probe.y);
      EXPECT_PRED3(close, actual, probe.colour, 1)
          << c.what << " at (" << probe.x << ", " << probe.y << "): " << describe(actual)
          << ", expected " << describe(probe.colour);
    }
  }
}

// 40000 L segments after M0 0 give 40001 points. Filling refuses that count with its own error,
// while stroking the same path succeeds.
TEST(RasterizeSvg, PathsTooLongToFillAreRefusedButStrokeFine) {
  std::string d = "M0 0";
  // i % 20 and i % 17 keep every point inside the 20 x 20 picture while the path crosses itself
  // again and again.
  for (int i = 1; i <= 40000; ++i) d += " L" + std::to_string(i % 20) + " " + std::to_string(i % 17);
  auto filled = rasterize_svg(svg(20, 20, "<path d=\"" + d + "\" fill=\"#ff0000\"/>"));
  ASSERT_FALSE(filled);
  EXPECT_EQ(filled.error().message(), "SVG path has too many points to fill");
  EXPECT_TRUE(rasterize_svg(svg(20, 20, "<path d=\"" + d + "\" fill=\"none\" stroke=\"#fff\"/>")));
}

// A bounding box of the pixels that differ from the background. It starts empty, with left and top
// beyond any picture size and right at -1, so any() becomes true once a single pixel is found.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // right and bottom exclusive
  bool any() const { return right >= 0; }
};

Ink ink_of(const DecodedPng& png, Rgba background) {
  Ink ink;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      if (png.at(x, y) == background) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  return ink;
}

// A 200 x 60 canvas, wide enough for a 40 px H placed by any anchor around x 100.
std::string text_on_black(const std::string& text_element) {
  return svg(200, 60, "<rect width=\"200\" height=\"60\" fill=\"#000000\"/>" + text_element);
}

// The H sits on baseline 45, so its ink ends on row 44 and bottom, which is exclusive, is 45. An
// empty anchor and "start" put the ink right of x 100, "end" puts it left, and "middle" centres it
// within 1.5 px; the probe expects red inside the stem.
TEST(RasterizeSvg, TextSitsOnItsBaselineInItsColourPlacedByItsAnchor) {
  const struct {
    const char* anchor;
    int min_left;
    int max_right;
  } cases[] = {
      {"", 100, 130},
      {"start", 100, 130},
      {"middle", 85, 115},
      {"end", 70, 100},
  };
  for (const auto& c : cases) {
    const DecodedPng png = paint(text_on_black(std::string("<text x=\"100\" y=\"45\" font-size=\"40\" fill=\"#ff0000\" text-anchor=\"") +
                                               c.anchor + "\">H</text>"));
    const Ink ink = ink_of(png, kBlack);
    ASSERT_TRUE(ink.any()) << c.anchor;
    EXPECT_GE(ink.left, c.min_left) << c.anchor;
    EXPECT_LE(ink.right, c.max_right) << c.anchor;
    EXPECT_EQ(ink.bottom, 45) << c.anchor;
    EXPECT_NEAR(ink.top, 45 - 29, 2) << c.anchor;  // the cap height of a 40 px sans
    if (std::string(c.anchor) == "middle") {
      EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 1.5);
    }
    EXPECT_EQ(png.at(ink.left + 2, ink.bottom - 2), kRed) << c.anchor;  // inside the left stem
  }
}

// Doubling the font size from 12 to 24 about doubles the ink width, within 4 px, and the ink
// height, within 2 px. The 100 px H is painted without a background rect, so kClear is the
// background there, and its ink stands about 73 px high.
TEST(RasterizeSvg, TextSizeAndWidthFollowTheFontSize) {
  const Ink small = ink_of(paint(text_on_black("<text x=\"10\" y=\"45\" font-size=\"12\">Wishlists</text>")), kBlack);
  const Ink large = ink_of(paint(text_on_black("<text x=\"10\" y=\"45\" font-size=\"24\">Wishlists</text>")), kBlack);
  ASSERT_TRUE(small.any() && large.any());
  EXPECT_NEAR(large.right - large.left, 2 * (small.right - small.left), 4);
  EXPECT_NEAR(large.bottom - large.top, 2 * (small.bottom - small.top), 2);

  // 100 is the largest size drawn.
  const Ink largest = ink_of(paint(svg(100, 120, "<text x=\"0\" y=\"100\" font-size=\"100\">H</text>")), kClear);
  EXPECT_NEAR(largest.bottom - largest.top, 73, 2);
}

// Pairs of documents that must give the same picture; `visible` says the
// first one paints something, so that an empty picture cannot pass.
TEST(RasterizeSvg, InheritanceDefaultsAndIgnoredContentPaintAsTheirExplicitForms) {
  // Each pair fixes a default or an inheritance rule. A font size of 0, none, or "14px" means 12,
  // and a stroke width of 0 or none means 1. An unknown anchor means start, and a path with no
  // fill anywhere is painted #e5e7eb. Character references and CDATA give the same text, while
  // titles, comments and processing instructions draw nothing.
  const struct {
    const char* what;
    std::string document;
    std::string same_as;
    bool visible;
  } cases[] = {
      {"size and anchor from the group",
       "<g font-size=\"30\" text-anchor=\"end\"><text x=\"150\" y=\"40\">Hi</text></g>",
       "<text x=\"150\" y=\"40\" font-size=\"30\" text-anchor=\"end\">Hi</text>", true},
      {"own size over the group's",
       "<g font-size=\"30\"><text x=\"5\" y=\"40\" font-size=\"14\">Hi</text></g>",
       "<text x=\"5\" y=\"40\" font-size=\"14\">Hi</text>", true},
      {"fill through two groups", "<g fill=\"#ff0000\"><g><text x=\"5\" y=\"40\">Hi</text></g></g>",
       "<text x=\"5\" y=\"40\" fill=\"#ff0000\">Hi</text>", true},
      {"font size 0 is 12", "<text x=\"5\" y=\"40\" font-size=\"0\">Hi</text>",
       "<text x=\"5\" y=\"40\" font-size=\"12\">Hi</text>", true},
      {"no font size is 12", "<text x=\"5\" y=\"40\">Hi</text>",
       "<text x=\"5\" y=\"40\" font-size=\"12\">Hi</text>", true},
      {"a font size that is not a number is 12", "<text x=\"5\" y=\"40\" font-size=\"14px\">Hi</text>",
       "<text x=\"5\" y=\"40\" font-size=\"12\">Hi</text>", true},
      {"an unknown anchor starts at x", "<text x=\"5\" y=\"40\" text-anchor=\"left\">Hi</text>",
       "<text x=\"5\" y=\"40\">Hi</text>", true},
      {"character references and CDATA", "<text x=\"5\" y=\"40\">&lt;A&amp;B&gt; &#65;&#x42;</text>",
       "<text x=\"5\" y=\"40\"><![CDATA[<A&B> AB]]></text>", true},
      {"a path without fill or stroke takes the inherited fill",
       "<g fill=\"#00ff00\"><path d=\"M2 2 L18 2 L18 18 Z\"/></g>",
       "<path d=\"M2 2 L18 2 L18 18 Z\" fill=\"#00ff00\"/>", true},
      {"without any fill, the light grey",
       "<path d=\"M2 2 L18 2 L18 18 Z\"/>",
       "<path d=\"M2 2 L18 2 L18 18 Z\" fill=\"#e5e7eb\"/>", true},
      {"stroke width 0 is 1",
       "<path d=\"M2 2 L18 9\" fill=\"none\" stroke=\"#fff\" stroke-width=\"0\"/>",
       "<path d=\"M2 2 L18 9\" fill=\"none\" stroke=\"#fff\" stroke-width=\"1\"/>", true},
      {"no stroke width is 1",
       "<path d=\"M2 2 L18 9\" fill=\"none\" stroke=\"#fff\"/>",
       "<path d=\"M2 2 L18 9\" fill=\"none\" stroke=\"#fff\" stroke-width=\"1\"/>", true},
      {"a title inside a shape is not drawn",
       "<rect x=\"2\" y=\"2\" width=\"9\" height=\"9\" fill=\"#ff0000\"><title>2025-03-01 · Adds: 201</title></rect>",
       "<rect x=\"2\" y=\"2\" width=\"9\" height=\"9\" fill=\"#ff0000\"/>", true},
      {"a title, a comment and a processing instruction draw nothing",
       "<title>Chart</title><!-- note --><?render fast?><g><title>More</title></g>", "", false},
  };
  // The canvas alone. Comparing against it gives `visible` its meaning: a case that should draw
  // something but draws nothing fails even when its two documents match.
  const DecodedPng blank = paint(text_on_black(""));
  for (const auto& c : cases) {
    const DecodedPng png = paint(text_on_black(c.document));
    const DecodedPng expected = paint(text_on_black(c.same_as));
    // Compares the whole decoded pixel arrays, not just sampled probes.
    EXPECT_TRUE(png.rgba == expected.rgba) << c.what;
    EXPECT_EQ(png.rgba != blank.rgba, c.visible) << c.what;
  }
}

}  // namespace
}  // namespace tarn::charts
