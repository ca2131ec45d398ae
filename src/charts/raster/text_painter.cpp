#include "charts/raster/text_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "util/utf8.h"

namespace tarn::charts {
namespace {

struct PlacedGlyph {
  LoadedGlyph* glyph;
  FT_Pos x;  // from the start of the text, 26.6
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  FT_Pos advance = 0;
};

Result<Layout> lay_out(SizedFace& face, std::string_view text) {
  Layout layout;
  FT_UInt previous = 0;
  while (!text.empty()) {
    char32_t rune = 0;
    const std::size_t length = utf8::decode(text, rune);
    text.remove_prefix(std::max<std::size_t>(length, 1));
    const FT_UInt index = face.glyph_index(rune);
    layout.advance += face.kerning(previous, index);
    auto glyph = face.glyph(index);
    if (!glyph) return glyph.error();
    layout.glyphs.push_back({*glyph, layout.advance});
    layout.advance += (*glyph)->advance;
    previous = index;
  }
  return layout;
}

// A coordinate in 26.6, cut toward zero (kept in a range that converts).
FT_Pos to_26_6_truncated(double v) {
  constexpr double kLimit = 1e15;
  return static_cast<FT_Pos>(std::clamp(std::trunc(v * 64), -kLimit, kLimit));
}

}  // namespace

Result<FT_Pos> text_advance(SizedFace& face, std::string_view text) {
  auto layout = lay_out(face, text);
  if (!layout) return layout.error();
  return layout->advance;
}

Error draw_text(SizedFace& face, CoveragePainter& painter, std::string_view text, double x,
                double y, std::string_view anchor, Rgba colour) {
  auto layout = lay_out(face, text);
  if (!layout) return layout.error();
  FT_Pos pen_x = to_26_6_truncated(x);
  const FT_Pos pen_y = to_26_6_truncated(y);
  if (anchor == "end") {
    pen_x -= layout->advance;
  } else if (anchor == "middle") {
    pen_x -= layout->advance / 2;
  }
  for (const PlacedGlyph& placed : layout->glyphs) {
    FT_Outline& outline = placed.glyph->shape->outline;
    if (outline.n_points == 0) continue;  // blanks
    if (Error error = painter.paint_glyph(outline, pen_x + placed.x, pen_y, colour)) return error;
  }
  return {};
}

}  // namespace tarn::charts
