/*
 * Lays a line of text out, then draws it. lay_out splits the text into runs by the font that
 * covers each character and shapes each run at the pixel size, with the pen continuing from the
 * previous run. draw_text shifts the start by the anchor and paints each glyph, either as a colour
 * bitmap or as an outline in 26.6 fixed point.
 */
#include "charts/raster/text_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/raster/text_runs.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

struct Layout {
  std::vector<ShapedGlyph> glyphs;
  FT_Pos advance = 0;
};

Result<Layout> lay_out(FontFaces& fonts, double pixels, std::string_view text) {
  // Font numbers of the runs: 0 the embedded font, then fallbacks in the
  // order met.
  std::vector<Typeface*> typefaces{&fonts.embedded()};
  auto font_of = [&](char32_t rune) {
    if (fonts.embedded().has(rune)) return kEmbeddedFont;
    Typeface* fallback = fonts.fallback_for(rune);
    if (fallback == nullptr) return kNoFont;
    auto known = std::find(typefaces.begin(), typefaces.end(), fallback);
    // A fallback gets the next number the first time it is met, so runs sharing a fallback share
    // one index into typefaces.
    if (known == typefaces.end()) known = typefaces.insert(typefaces.end(), fallback);
    return static_cast<int>(known - typefaces.begin());
  };
  Layout layout;
  for (const TextRun& run : split_runs(text, font_of)) {
    TRY_ASSIGN(SizedFace* face, typefaces[static_cast<std::size_t>(run.font)]->at_size(pixels));
    TRY_ASSIGN(layout.advance, face->shape(run.text, layout.advance, layout.glyphs));
  }
  return layout;
}

// A coordinate in 26.6, cut toward zero (kept in a range that converts).
FT_Pos to_26_6_truncated(double v) {
  constexpr double kLimit = 1e15;
  // Clamping to plus or minus 1e15 keeps very large or infinite coordinates within FT_Pos before
  // the conversion.
  return static_cast<FT_Pos>(std::clamp(std::trunc(v * 64), -kLimit, kLimit));
}

// 26.6 to whole pixels, rounded.
int to_pixels(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

}  // namespace

Result<FT_Pos> text_advance(FontFaces& fonts, double pixels, std::string_view text) {
  TRY_ASSIGN(const Layout layout, lay_out(fonts, pixels, text));
  return layout.advance;
}

Error draw_text(FontFaces& fonts, double pixels, CoveragePainter& painter, std::string_view text, double x,
                double y, std::string_view anchor, Rgba colour) {
  TRY_ASSIGN(const Layout layout, lay_out(fonts, pixels, text));
  FT_Pos pen_x = to_26_6_truncated(x);
  const FT_Pos pen_y = to_26_6_truncated(y);
  if (anchor == "end") {
    pen_x -= layout.advance;
  } else if (anchor == "middle") {
    // Halving in 26.6 keeps sub-pixel centring; an advance of 640 (10 px) moves the pen back 5 px.
    pen_x -= layout.advance / 2;
  }
  for (const ShapedGlyph& placed : layout.glyphs) {
    const ColourBitmap& bitmap = placed.glyph->colour;
    if (!bitmap.pixels.empty()) {
      // Colour bitmaps land on whole pixels with their bearings added after rounding; glyph y
      // grows upward, so it is subtracted from the baseline.
      painter.paint_pixels(bitmap.pixels, bitmap.width, bitmap.height, to_pixels(pen_x + placed.x) + bitmap.left,
                           to_pixels(pen_y - placed.y) - bitmap.top);
      continue;
    }
    if (placed.glyph->shape == nullptr) continue;
    FT_Outline& outline = placed.glyph->shape->outline;
    if (outline.n_points == 0) continue;  // blanks
    TRY(painter.paint_glyph(outline, pen_x + placed.x, pen_y - placed.y, colour));
  }
  return {};
}

}  // namespace tarn::charts
