// The bar and line chart renderer: draws a chart model as a self-contained
// SVG document that the rasteriser can paint (rect, circle, path with M/L/Z
// and text only).
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::charts {

// Charts with more labels are refused; coarser granularity shrinks them.
inline constexpr std::size_t kMaxSvgLabels = 5000;

// Draws `model` (labels, datasets, stacked, indexAxis, type, events) under
// `title`. Fails only when the model does not decode or has too many labels.
Result<std::string> RenderSVG(std::string_view title, const json::Value& model);

}  // namespace tarn::charts
