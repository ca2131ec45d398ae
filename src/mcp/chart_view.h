// The chart tool's view for hosts that render MCP Apps: one self-contained
// HTML page (src/mcp/chart_view.html, built into the program), listed and
// read as a ui:// resource. It draws the chart as SVG from the tool
// result's structured content (the chart model's labels and series), with
// each value shown on hover; it loads nothing and needs no network.
#pragma once

#include <string_view>

#include "json/value.h"

namespace tarn::mcp {

inline constexpr std::string_view kChartViewUri = "ui://tarn/chart";

// The page's bytes; generated from chart_view.html at build time.
std::string_view chart_view_html();

// The record of resources/list.
json::Value chart_view_resource();
// The ReadResourceResult of resources/read.
json::Value read_chart_view();

}  // namespace tarn::mcp
