// Chart text: one line, shaped and drawn in the embedded font, with system
// fonts for what it lacks (colour flags and emoji, CJK), placed by its text
// anchor.
#pragma once

#include <string_view>

#include "charts/raster/color.h"
#include "charts/raster/coverage_painter.h"
#include "charts/raster/font_faces.h"
#include "util/error.h"

namespace tarn::charts {

// The advance of `text` (UTF-8) at `pixels` in 26.6 pixels, kerning included.
Result<FT_Pos> text_advance(FontFaces& fonts, double pixels, std::string_view text);

// Draws `text` with its baseline at `y`. The anchor "end" ends the text at
// `x`, "middle" centres it on `x`; any other anchor starts it at `x`.
// Colour glyphs keep their own colours.
Error draw_text(FontFaces& fonts, double pixels, CoveragePainter& painter, std::string_view text, double x,
                double y, std::string_view anchor, Rgba colour);

}  // namespace tarn::charts
