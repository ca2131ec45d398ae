// Chart pictures without any outside program: the SVG documents of the chart,
// heatmap and map renderers painted into PNG images.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn::charts {

// Paints `svg` (the subset the chart renderers write: svg, g, rect, circle,
// path with M, L and Z, text) and returns the PNG bytes. Text is shaped and
// drawn in the embedded sans-serif font, with system fonts that fontconfig
// finds for characters it lacks (colour emoji for flags, CJK fonts); a flag
// no font has is drawn as its two letters. Fails, with no picture, on malformed XML or
// path data, a root size outside 1 to 4000 pixels, an element before the
// svg element, a document without one, or a font size above 100; and
// before any work when a library it needs cannot be loaded
// (raster_libraries.h).
Result<std::string> rasterize_svg(std::string_view svg);

}  // namespace tarn::charts
