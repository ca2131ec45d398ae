// What `charts get|export` make of a computed chart: the chart model with
// the command's changes, the chart document (contract "tarn.charts.v1"), and
// its four output formats.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "charts/host.h"
#include "commands/shared/date_range.h"
#include "json/value.h"
#include "util/error.h"

namespace tarn::commands {

inline constexpr std::string_view kChartsContract = "tarn.charts.v1";

// The page around an SVG for --format html; no closing tags follow the SVG.
inline constexpr std::string_view kChartHtmlPrefix =
    "<!doctype html><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
    "<title>Tarn chart</title><style>body{margin:24px;background:#111827;color:white;"
    "font-family:system-ui}svg{max-width:100%;height:auto}</style>";

// One computed chart and what it was computed from.
struct ChartRun {
  const charts::Definition* chart = nullptr;
  std::string style;        // the chosen chart style
  std::string project;
  DateRange range;
  std::string granularity;  // as asked for on the command line
  std::map<std::string, std::string> settings;  // the accepted settings
  json::Value payload;      // the chart payload, extra answers included
  json::Value events;       // null, or the timeline events overlapping the range
};

// The list document of `charts list`: the definitions and the map's
// attribution text.
json::Value charts_list_document(const std::vector<charts::Definition>& definitions);

// The model that Build returned, decoded, with `type` the chosen style,
// `events` the run's events, the world map's fields for the style "map"
// (its countries from the payload instead of labels and datasets) and, for
// the posting-time heatmap, the note that the range does not filter it.
Result<json::Value> shape_chart_model(std::string_view built, const ChartRun& run);

// The chart document around `model`.
json::Value chart_document(const ChartRun& run, json::Value model, std::string_view host,
                           std::chrono::system_clock::time_point now);

// The chart drawn as SVG: the world map for the style "map", the heatmap for
// "heatmap", bars and lines otherwise.
Result<std::string> chart_svg(const ChartRun& run, const json::Value& model);

// The bytes of --format `format` (json, svg, png or html), without a final
// newline. The JSON document is indented and HTML-escaped.
Result<std::string> render_chart(std::string_view format, const ChartRun& run, json::Value model,
                                 std::string_view host, std::chrono::system_clock::time_point now);

}  // namespace tarn::commands
