#include "commands/charts/charts.h"

#include "charts/host.h"
#include "cli/output.h"
#include "commands/charts/chart_document.h"
#include "commands/charts/chart_options.h"
#include "cli/project_resolution.h"
#include "json/encode.h"
#include "json/parse.h"

namespace tarn::commands {

namespace {

using json::Value;

// The payload as an object that extra answers can be added to; a null
// payload counts as an empty one.
Result<json::Object*> payload_object(Value& payload) {
  if (payload.is_null()) payload = json::Object();
  if (!payload.is_object()) return Error::plain("cannot add to the chart payload: not a JSON object");
  return &payload.as_object();
}

// GET `route` with the chart's query, decoded.
Result<Value> get_json(cli::App& app, const ContextPtr& ctx, const std::string& route, const std::string& query) {
  auto body = app.client->request_json(ctx, "GET", route + "?" + query);
  if (!body) return body.error();
  return json::parse(*body);
}

// The launch forecast needs the outstanding wishlists when the saved
// settings carry no forecast of their own.
bool lacks_forecast(const Value& payload) {
  const Value* forecast = payload.is_object() ? payload.find("forecast_wishlists") : nullptr;
  return forecast == nullptr || !forecast->is_number() || !(forecast->as_number() > 0);
}

Error add_outstanding_wishlists(cli::App& app, const ContextPtr& ctx, const std::string& query, Value& payload) {
  auto object = payload_object(payload);
  if (!object) return object.error();
  auto answer = get_json(app, ctx, "/api/financials/outstanding", query);
  if (!answer) return answer.error();
  if (!answer->is_null() && !answer->is_object()) {
    return Error::plain("cannot decode outstanding wishlists: not a JSON object");
  }
  const Value* outstanding = answer->find("outstanding_wishlists");
  (*object)->set("forecast_wishlists", outstanding == nullptr ? Value() : *outstanding);
  return {};
}

// The sales-per-visit line of the visits chart divides units sold by visits.
Error add_sales_timeline(cli::App& app, const ContextPtr& ctx, const std::string& query, Value& payload) {
  auto object = payload_object(payload);
  if (!object) return object.error();
  auto answer = get_json(app, ctx, "/api/impact/sales-timeline-data", query);
  if (!answer) return answer.error();
  (*object)->set("salesTimeline", std::move(*answer));
  return {};
}

bool setting_on(const std::map<std::string, std::string>& settings, const std::string& name) {
  auto it = settings.find(name);
  return it != settings.end() && it->second == "on";
}

Error write_output(cli::App& app, const ChartOptions& options, const std::string& bytes) {
  if (!options.output.empty()) return cli::save_output(options.output, bytes);
  if (options.format == "png") return app.out.write(bytes);
  if (auto e = app.out.write(bytes)) return e;
  return app.out.write("\n");
}

// One chart computed: the run it was computed for and its model, before
// any rendering.
struct ComputedChart {
  ChartOptions options;
  ChartRun run;
  json::Value model;
};

Result<ComputedChart> compute_chart(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                                    const Clock& clock, const charts::Engine& engine,
                                    const std::vector<charts::Definition>& definitions) {
  auto options = parse_chart_options(words, definitions, app.err);
  if (!options) return options.error();
  auto project = resolve_project(app, options->project);
  if (!project) return project.error();
  auto range = options->range.values(clock);
  if (!range) return range.error();
  auto settings = accept_chart_settings(*options->chart, options->settings);
  if (!settings) return settings.error();

  const charts::Definition& chart = *options->chart;
  const std::string query = encode_query(chart_query(*options, *project, *range));
  auto payload_text = app.client->request_json(ctx, "GET", chart.endpoint + "?" + query);
  if (!payload_text) return payload_text.error();
  auto payload = json::parse(*payload_text);
  if (!payload) return payload.error();

  bool extended = false;
  if (chart.id == "launch_forecast" && lacks_forecast(*payload)) {
    if (auto e = add_outstanding_wishlists(app, ctx, query, *payload)) return e;
    extended = true;
  }
  if (chart.id == "steam_store_visits" && setting_on(*settings, "sales_per_visit_line")) {
    if (auto e = add_sales_timeline(app, ctx, query, *payload)) return e;
    extended = true;
  }
  if (extended) *payload_text = json::compact(*payload);

  auto build_ctx = Context::with_timeout(ctx, kChartBuildDeadline);
  auto built = charts::Build(engine, build_ctx, chart.id, *payload_text, range->from, range->to,
                             options->range.granularity, *settings);
  if (!built) return built.error();

  Value events;
  if (setting_on(*settings, "timeline_events")) {
    auto answer = app.client->request_json(ctx, "GET", "/api/timeline/events?" + query);
    if (!answer) return answer.error();
    auto kept = charts::FilterEvents(*answer, range->from, range->to);
    if (!kept) return kept.error();
    events = std::move(*kept);
  }

  ChartRun run{&chart,
               options->style,
               std::move(*project),
               std::move(*range),
               options->range.granularity,
               std::move(*settings),
               std::move(*payload),
               std::move(events)};
  auto model = shape_chart_model(*built, run);
  if (!model) return model.error();
  return ComputedChart{std::move(*options), std::move(run), std::move(*model)};
}

Error run_chart(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words, const Clock& clock,
                const charts::Engine& engine, const std::vector<charts::Definition>& definitions) {
  auto computed = compute_chart(app, ctx, words, clock, engine, definitions);
  if (!computed) return computed.error();
  auto bytes =
      render_chart(computed->options.format, computed->run, std::move(computed->model), app.host, clock.now());
  if (!bytes) return bytes.error();
  return write_output(app, computed->options, *bytes);
}

}  // namespace

Result<ChartRenderings> render_chart_document_and_png(cli::App& app, const ContextPtr& ctx,
                                                      const std::vector<std::string>& words) {
  auto engine = app.chart_engine();
  if (!engine) return engine.error();
  auto command_ctx = Context::with_timeout(ctx, kChartsDeadline);
  auto definitions = charts::Definitions(**engine, command_ctx);
  if (!definitions) return definitions.error();
  auto computed = compute_chart(app, command_ctx, words, app.clock, **engine, *definitions);
  if (!computed) return computed.error();
  const auto now = app.clock.now();
  auto document = render_chart("json", computed->run, computed->model, app.host, now);
  if (!document) return document.error();
  auto png = render_chart("png", computed->run, std::move(computed->model), app.host, now);
  if (!png) return png.error();
  return ChartRenderings{std::move(*document), std::move(*png)};
}

Error run_charts(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  auto engine = app.chart_engine();
  if (!engine) return engine.error();
  auto command_ctx = Context::with_timeout(ctx, kChartsDeadline);
  auto definitions = charts::Definitions(**engine, command_ctx);
  if (!definitions) return definitions.error();
  if (words.empty() || words[0] == "list") return cli::write_json(app.out, charts_list_document(*definitions));
  return run_chart(app, command_ctx, words, app.clock, **engine, *definitions);
}

}  // namespace tarn::commands
