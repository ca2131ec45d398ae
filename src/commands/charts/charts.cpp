/*
 * Implements the charts list, get and export commands, and the rendering of one chart as both a
 * document and a PNG for tool calls. Every path first opens the chart engine and reads its
 * definitions (open_charts) under the command's 120-second context, then either lists them or
 * checks options against them. A chart run resolves the project, range and settings and fetches
 * the chart's payload, sometimes adding a second answer to it. It then runs the chart script under
 * its own 10-second deadline, optionally fetches timeline events, shapes the model and renders it
 * in the chosen format. The ChartRun built in compute_chart holds everything rendering needs, so
 * render_both can render one computation twice.
 */
#include "commands/charts/charts.h"

#include "charts/host.h"
#include "cli/output.h"
#include "commands/charts/chart_document.h"
#include "commands/charts/chart_options.h"
#include "cli/project_resolution.h"
#include "json/encode.h"
#include "json/parse.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

using json::Value;

// The payload as an object that extra answers can be added to; a null
// payload counts as an empty one.
Result<json::Object*> payload_object(Value& payload) {
  // Assigning an empty object means a JSON null payload can still take extra answers; an array,
  // string or number payload is refused rather than replaced.
  if (payload.is_null()) payload = json::Object();
  if (!payload.is_object()) return Error::plain("cannot add to the chart payload: not a JSON object");
  return &payload.as_object();
}

// GET `route` with the chart's query, decoded.
Result<Value> get_json(cli::App& app, const ContextPtr& ctx, const std::string& route, const std::string& query) {
  // The query is appended after a literal "?", so callers pass it already encoded and without a
  // question mark of its own.
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", route + "?" + query));
  return json::parse(body);
}

// The launch forecast needs the outstanding wishlists when the saved
// settings carry no forecast of their own.
bool lacks_forecast(const Value& payload) {
  const Value* forecast = payload.is_object() ? payload.find("forecast_wishlists") : nullptr;
  // The forecast counts as present only when it is a number above zero: 5000 keeps it, while 0, a
  // negative number, the string "900" or a missing key all lead to a fetch. Because it is written
  // as !(x > 0), a NaN also counts as missing.
  return forecast == nullptr || !forecast->is_number() || !(forecast->as_number() > 0);
}

Error add_outstanding_wishlists(cli::App& app, const ContextPtr& ctx, const std::string& query, Value& payload) {
  // Checked before the request, so a payload that cannot take the key fails without fetching
  // anything.
  TRY_ASSIGN(auto object, payload_object(payload));
  TRY_ASSIGN(auto answer, get_json(app, ctx, "/api/financials/outstanding", query));
  // A null answer passes this check and, like an object without the key, leaves forecast_wishlists
  // set to null.
  if (!answer.is_null() && !answer.is_object()) {
    return Error::plain("cannot decode outstanding wishlists: not a JSON object");
  }
  // The service's value is copied whatever its JSON type; only an absent key becomes null.
  const Value* outstanding = answer.find("outstanding_wishlists");
  (object)->set("forecast_wishlists", outstanding == nullptr ? Value() : *outstanding);
  return {};
}

// The sales-per-visit line of the visits chart divides units sold by visits.
Error add_sales_timeline(cli::App& app, const ContextPtr& ctx, const std::string& query, Value& payload) {
  TRY_ASSIGN(auto object, payload_object(payload));
  // The whole decoded answer, not a part of it, goes under salesTimeline.
  TRY_ASSIGN(auto answer, get_json(app, ctx, "/api/impact/sales-timeline-data", query));
  (object)->set("salesTimeline", std::move(answer));
  return {};
}

bool setting_on(const std::map<std::string, std::string>& settings, const std::string& name) {
  auto it = settings.find(name);
  // Only the exact value "on" counts; a missing setting or "off" is false.
  return it != settings.end() && it->second == "on";
}

// A file named by --output is written here, and the run's output is then
// nothing; otherwise the rendering itself, a newline after a text one.
cli::CommandResult chart_output(const ChartOptions& options, std::string bytes) {
  // With --output the bytes go to the file unchanged, without the newline that the branches below
  // add.
  if (!options.output.empty()) {
    if (auto e = cli::save_output(options.output, bytes)) return e;
    // An empty output, so standard output stays empty once the file has been written.
    return cli::CommandOutput{};
  }
  // PNG bytes are binary and get no trailing newline.
  if (options.format == "png") return cli::CommandOutput::of_image(std::move(bytes), "image/png");
  if (options.format == "json") return cli::CommandOutput::of_json_text(bytes + "\n");
  // Any format other than png, json and svg is written as HTML.
  return cli::CommandOutput::of_text(bytes + "\n", options.format == "svg" ? "image/svg+xml" : "text/html");
}

// One chart computed: the run it was computed for and its model, before
// any rendering.
struct ComputedChart {
  // A copy of the options, so the result does not depend on the pointer compute_chart received.
  ChartOptions options;
  ChartRun run;
  json::Value model;
};

// `options` were checked against the definitions (the chart is set).
Result<ComputedChart> compute_chart(cli::App& app, const ContextPtr& ctx, const ChartOptions* options,
                                    const Clock& clock, const charts::Engine& engine) {
  // Project, range and settings are resolved before any request, so their errors never reach the
  // service.
  TRY_ASSIGN(auto project, resolve_project(app, options->project));
  TRY_ASSIGN(auto range, options->range.values(clock));
  TRY_ASSIGN(auto settings, accept_chart_settings(*options->chart, options->settings));

  const charts::Definition& chart = *options->chart;
  // One encoded query is shared by the payload request and every extra fetch below, so all of them
  // ask for the same project, range and granularity.
  const std::string query = encode_query(chart_query(*options, project, range));
  TRY_ASSIGN(auto payload_text, app.client->request_json(ctx, "GET", chart.endpoint + "?" + query));
  TRY_ASSIGN(auto payload, json::parse(payload_text));

  // Set only when an extra answer was added. An untouched payload therefore reaches the script
  // exactly as the service sent it.
  bool extended = false;
  if (chart.id == "launch_forecast" && lacks_forecast(payload)) {
    if (auto e = add_outstanding_wishlists(app, ctx, query, payload)) return e;
    extended = true;
  }
  if (chart.id == "steam_store_visits" && setting_on(settings, "sales_per_visit_line")) {
    if (auto e = add_sales_timeline(app, ctx, query, payload)) return e;
    extended = true;
  }
  // The script is given text, not the parsed value, so a changed payload has to be written back
  // with json::compact.
  if (extended) payload_text = json::compact(payload);

  // The script run gets kChartBuildDeadline counted from now and derived from ctx; the engine sees
  // it as the context's deadline.
  auto build_ctx = Context::with_timeout(ctx, kChartBuildDeadline);
  auto built = charts::Build(engine, build_ctx, chart.id, payload_text, range.from, range.to,
                             options->range.granularity, settings);
  // A script error is returned as it is, and no timeline events are fetched.
  if (!built) return built.error();

  Value events;
  // Events are fetched only after a successful build, with the same query. FilterEvents keeps
  // those overlapping from..to, and with the setting off events stays null.
  if (setting_on(settings, "timeline_events")) {
    TRY_ASSIGN(auto answer, app.client->request_json(ctx, "GET", "/api/timeline/events?" + query));
    TRY_ASSIGN(auto kept, charts::FilterEvents(answer, range.from, range.to));
    events = std::move(kept);
  }

  // payload is the possibly extended one, so the document's source is exactly what the script was
  // given.
  ChartRun run{&chart,
               options->style,
               std::move(project),
               std::move(range),
               options->range.granularity,
               std::move(settings),
               std::move(payload),
               std::move(events)};
  TRY_ASSIGN(auto model, shape_chart_model(*built, run));
  // *options is copied into the result; the pointer itself is not kept.
  return ComputedChart{*options, std::move(run), std::move(model)};
}

cli::CommandResult run_checked_chart(cli::App& app, const ContextPtr& ctx, const ChartOptions& options,
                                     const charts::Engine& engine) {
  TRY_ASSIGN(auto computed, compute_chart(app, ctx, &options, app.clock, engine));
  // The format from the options picks the renderer, and now is read at render time for the
  // document's generated time.
  auto bytes =
      render_chart(computed.options.format, computed.run, std::move(computed.model), app.host, app.clock.now());
  if (!bytes) return bytes.error();
  return chart_output(computed.options, std::move(*bytes));
}

// The chart engine and its definitions, as every chart command begins.
struct ChartSetting {
  // Points at the engine returned by app.chart_engine().
  const charts::Engine* engine = nullptr;
  ContextPtr ctx;  // the whole command's deadline
  // Options checked against these hold a pointer into them, so they must outlive those options.
  std::vector<charts::Definition> definitions;
};

// A run that computes a chart sends its first request once the definitions
// are known; `computes` lets the HTTP client get ready while the engine
// starts and computes them.
Result<ChartSetting> open_charts(cli::App& app, const ContextPtr& ctx, bool computes) {
  TRY_ASSIGN(auto engine, app.chart_engine());
  // Skipped when there is no client or transport, and for listing, which sends no request.
  if (computes && app.client != nullptr && app.client->transport != nullptr) app.client->transport->prepare();
  // The 120-second deadline starts here. Through setting.ctx it covers the definitions and
  // everything the command does afterwards.
  ChartSetting setting{engine, Context::with_timeout(ctx, kChartsDeadline), {}};
  TRY_ASSIGN(auto definitions, charts::Definitions(*engine, setting.ctx));
  setting.definitions = std::move(definitions);
  return setting;
}

cli::CommandResult run_charts_list(cli::App& app, const ContextPtr& ctx, const ChartsListOptions&) {
  TRY_ASSIGN(auto setting, open_charts(app, ctx, false));
  // No request is made: the list comes from the definitions alone.
  return cli::CommandOutput::of_document(charts_list_document(setting.definitions));
}

// The list takes no options, so any words are accepted and ignored.
Result<ChartsListOptions> parse_charts_list(cli::App&, const std::vector<std::string>&) { return ChartsListOptions{}; }

// From a record decoded elsewhere (a tool call): the chart is found and
// the options checked as the command line's parse does.
template <const char* Sub>
cli::CommandResult run_chart_record(cli::App& app, const ContextPtr& ctx, const ChartOptions& given) {
  // Definitions are read afresh, because the record carries no pointer into them.
  TRY_ASSIGN(auto setting, open_charts(app, ctx, true));
  ChartOptions options = given;
  // The subcommand comes from the template argument, whatever the record said, so the checks apply
  // the rules of get or export.
  options.sub = Sub;
  if (auto e = check_chart_options(options, setting.definitions)) return e;
  // Runs under setting.ctx, so the chart is bound by the command's deadline as well as the
  // caller's.
  return run_checked_chart(app, setting.ctx, options, *setting.engine);
}

// The command line reads the definitions once and parses against them
// (run_charts); this parse serves only those that hand over words.
template <const char* Sub>
Result<ChartOptions> parse_chart_words(cli::App& app, const std::vector<std::string>& words) {
  // A background context, so the definitions read for this parse have only the 120-second deadline
  // open_charts adds.
  TRY_ASSIGN(auto setting, open_charts(app, Context::background(), false));
  // The subcommand word goes first, matching the words after "charts" that parse_chart_options
  // takes.
  std::vector<std::string> line{Sub};
  line.insert(line.end(), words.begin(), words.end());
  TRY_ASSIGN(auto options, parse_chart_options(line, setting.definitions, app.err));
  // setting, which holds these definitions, is destroyed on return, so the pointer is cleared
  // rather than left dangling. run_chart_record sets the chart again when it checks the options.
  options.chart = nullptr;  // points into this parse's definitions
  return options;
}

// Arrays with static storage so they can serve as template arguments; their text becomes
// options.sub.
constexpr char kGet[] = "get";
constexpr char kExport[] = "export";

}  // namespace

const cli::CommandDeclaration<ChartsListOptions>& charts_list_command() {
  // Built once on first call and returned by reference from then on.
  static const cli::CommandDeclaration<ChartsListOptions> command{"charts list", {}, parse_charts_list, run_charts_list,
      cli::CommandFacts{.listed = {{17, "charts.list", "charts list", "read",
        "tarn charts list",
        "List shared dashboard chart definitions and supported settings"}},
       .help = {{cli::HelpSection::Automation, 23, R"(charts list)"}},
       .tool = cli::ToolFacts{.name = "charts_list",
                         .title = "Chart list",
                         .description = "Chart ids, types and settings for the chart tool.",
                         .toolset = "charts",
                         .position = 13,
                         .output_schema = [] { return cli::contract_schema("tarn.charts.v1", {{"charts", "array"}, {"map_attribution", "string"}}); },
                         .caps = cli::RowCaps{{"charts"}, 12, 200}}}};
  return command;
}

const cli::CommandDeclaration<ChartOptions>& charts_get_command() {
  // Parse and run are the kGet instances of the shared templates; export differs only by kExport.
  static const cli::CommandDeclaration<ChartOptions> command{"charts get", chart_option_table(),
                                                             parse_chart_words<kGet>, run_chart_record<kGet>,
      cli::CommandFacts{.listed = {{18, "charts.get", "charts get", "read",
        "tarn charts get <id> [--project ID] [--from DATE --to DATE] [--granularity day|week|month] [--setting key=value] [--type bar|line|map]",
        "Return the same chart calculation used in the dashboard"}},
       .help = {{cli::HelpSection::Automation, 24, R"(charts get <id> --project slug --from YYYY-MM-DD --to YYYY-MM-DD)"}},
       .tool = cli::ToolFacts{.name = "chart",
                         .title = "Chart image",
                         .description = "Compute one dashboard chart for a project and date range: a PNG image and the chart document (model "
                                        "labels and values, settings, provenance).",
                         .toolset = "charts",
                         .position = 14,
                         .output_schema = [] { return cli::contract_schema("tarn.charts.v1", {{"chart", "object"}}); },
                         .result = cli::ToolResult::ChartImage}}};
  return command;
}

const cli::CommandDeclaration<ChartOptions>& charts_export_command() {
  static const cli::CommandDeclaration<ChartOptions> command{"charts export", chart_option_table(),
                                                             parse_chart_words<kExport>, run_chart_record<kExport>,
      cli::CommandFacts{.listed = {{22, "charts.export", "charts export", "read",
        "tarn charts export <id> --format json|svg|png|html --output PATH [chart flags]",
        "Export chart data or a portable rendering"}}}};
  return command;
}

namespace {

// One computation of checked `options`, rendered as the document and the PNG.
Result<ChartRenderings> render_both(cli::App& app, const ChartSetting& setting, ChartOptions& options,
                                    const std::function<void(const std::string&)>& note = nullptr) {
  // One fetch of the payload and one script run serve both renderings.
  TRY_ASSIGN(auto computed, compute_chart(app, setting.ctx, &options, app.clock, *setting.engine));
  // Both renderings are given the same timestamp.
  const auto now = app.clock.now();
  // The model is passed without std::move here and moved only into the PNG render, so it is still
  // intact for the second call.
  TRY_ASSIGN(auto document, render_chart("json", computed.run, computed.model, app.host, now));
  // note is optional; an empty function is skipped.
  if (note) note("rendering PNG");
  TRY_ASSIGN(auto png, render_chart("png", computed.run, std::move(computed.model), app.host, now));
  return ChartRenderings{std::move(document), std::move(png)};
}

}  // namespace

Result<ChartRenderings> render_chart_document_and_png(cli::App& app, const ContextPtr& ctx,
                                                      const ChartOptions& given,
                                                      const std::function<void(const std::string&)>& note) {
  TRY_ASSIGN(auto setting, open_charts(app, ctx, true));
  ChartOptions options = given;
  // Forced to get with json and no output, so check_chart_options accepts the record whatever
  // --format or --output it named; render_both renders both forms anyway.
  options.sub = "get";
  options.format = "json";
  options.output.clear();
  if (auto e = check_chart_options(options, setting.definitions)) return e;
  return render_both(app, setting, options, note);
}

Result<ChartRenderings> render_chart_document_and_png(cli::App& app, const ContextPtr& ctx,
                                                      const std::vector<std::string>& words) {
  TRY_ASSIGN(auto setting, open_charts(app, ctx, true));
  // These words already start with "get". Their format is never used, because render_both always
  // renders JSON and PNG.
  TRY_ASSIGN(auto options, parse_chart_options(words, setting.definitions, app.err));
  return render_both(app, setting, options);
}

Error run_charts(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // No words, or "list" followed by anything, lists the charts; any extra words are ignored.
  const bool listing = words.empty() || words[0] == "list";
  // Only a chart run prepares the transport.
  TRY_ASSIGN(auto setting, open_charts(app, ctx, !listing));
  if (listing) {
    // The list is written straight out as JSON, not through a CommandOutput.
    return cli::write_json(app.out, charts_list_document(setting.definitions));
  }
  TRY_ASSIGN(auto options, parse_chart_options(words, setting.definitions, app.err));
  TRY_ASSIGN(auto output, run_checked_chart(app, setting.ctx, options, *setting.engine));
  return cli::write_output(app.out, output);
}

}  // namespace tarn::commands
