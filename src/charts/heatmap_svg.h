// The posting-time heatmap: seven weekday columns by 24 hour rows, each cell
// coloured by how strong the audience historically was at that time.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::charts {

// Draws the heatmap model (`timezone`, `cells` of weekday, hour, intensity
// and hint). Fails only when the model does not decode.
Result<std::string> RenderHeatmapSVG(std::string_view title, const json::Value& model);

// The fill of a cell: from #2d323e at intensity 0 to #f5c820 at 1; the
// intensity is limited to that range.
std::string HeatmapColour(double intensity);

}  // namespace tarn::charts
