#include "commands/charts/chart_document.h"

#include "charts/heatmap_svg.h"
#include "charts/map_svg.h"
#include "charts/raster/rasterize_svg.h"
#include "charts/svg_chart.h"
#include "charts/world_map.h"
#include "json/encode.h"
#include "json/parse.h"
#include "util/clock.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

using json::Object;
using json::Value;

// The payload's value under `key`, null when it has none.
Value payload_member(const Value& payload, std::string_view key) {
  const Value* v = payload.is_object() ? payload.find(key) : nullptr;
  return v == nullptr ? Value() : *v;
}

}  // namespace

Value charts_list_document(const std::vector<charts::Definition>& definitions) {
  json::Array charts;
  charts.reserve(definitions.size());
  for (const charts::Definition& d : definitions) charts.push_back(charts::to_json(d));
  return Object{
      {"charts", std::move(charts)},
      {"contract", kChartsContract},
      {"map_attribution", charts::MapAttribution()},
  };
}

Result<Value> shape_chart_model(std::string_view built, const ChartRun& run) {
  auto parsed = json::parse(built);
  if (!parsed) return parsed.error().wrap("cannot decode chart model");
  if (!parsed->is_object()) return Error::plain("cannot decode chart model: not an object");
  Object& model = parsed->as_object();
  model.set("type", run.style);
  model.set("events", run.events);
  if (run.style == "map") {
    model.set("projection", "Natural Earth 1");
    model.set("scope", "all reported countries; see source");
    model.set("countries", payload_member(run.payload, "countries"));
    if (run.chart->id == "reddit_ads_geography") model.set("breakdowns", payload_member(run.payload, "rows"));
    model.erase("labels");
    model.erase("datasets");
  }
  // Its data always covers the last 18 months, whatever the range.
  if (run.chart->id == "publishing_heatmap") model.set("date_filter_applied", false);
  return std::move(*parsed);
}

Value chart_document(const ChartRun& run, Value model, std::string_view host,
                     std::chrono::system_clock::time_point now) {
  Object settings;
  for (const auto& [name, value] : run.settings) settings.set(name, value);
  return Object{
      {"chart", charts::to_json(*run.chart)},
      {"contract", kChartsContract},
      {"events", run.events},
      {"model", std::move(model)},
      {"project", run.project},
      {"provenance",
       Object{{"calculation", "shared browser chart adapter"},
              {"generated_at", format_utc_seconds(now)},
              {"host", host}}},
      {"range",
       Object{{"from", run.range.from},
              {"granularity", run.granularity},
              {"timezone", "UTC"},
              {"to", run.range.to}}},
      {"settings", std::move(settings)},
      {"source", run.payload},
  };
}

Result<std::string> chart_svg(const ChartRun& run, const Value& model) {
  const charts::Definition& chart = *run.chart;
  if (run.style == "map") return charts::RenderMapSVG(chart.title, chart.id, run.payload);
  if (run.style == "heatmap") return charts::RenderHeatmapSVG(chart.title, model);
  return charts::RenderSVG(chart.title, model);
}

Result<std::string> render_chart(std::string_view format, const ChartRun& run, Value model, std::string_view host,
                                 std::chrono::system_clock::time_point now) {
  if (format == "json") {
    return json::encode(chart_document(run, std::move(model), host, now), {.indent = true, .escape_html = true});
  }
  TRY_ASSIGN(auto svg, chart_svg(run, model));
  if (format == "png") return charts::rasterize_svg(svg);
  if (format == "html") return std::string(kChartHtmlPrefix) + svg;
  return svg;
}

}  // namespace tarn::commands
