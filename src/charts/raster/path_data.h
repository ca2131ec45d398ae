// The path data the chart renderers write: absolute M, L and Z only.
#pragma once

#include <string_view>
#include <vector>

#include "charts/raster/geometry.h"
#include "util/error.h"

namespace tarn::charts {

// The contours of `d`. A contour closed with Z or z ends with its first point
// again; an open one does not. Fails with "truncated SVG path" when a
// command lacks its coordinates, `unsupported SVG path operator "<token>"`
// for any other command (relative m and l included) or a coordinate where a
// command belongs, and with the number reader's error for a bad coordinate.
Result<std::vector<Contour>> svg_contours(std::string_view d);

}  // namespace tarn::charts
