/*
 * Parses and runs `tarn visuals` on a hand-built flag set. run_visuals either lists the pages or
 * parses inspect/export options, resolves the project and date range, builds the render query and
 * sends one GET under a deadline. Inspect prints the service's JSON. Export lets the client save
 * the body to --output and then prints a receipt pointing at the saved PNG, with its hash and the
 * decoded metadata header. The --days and --width defaults are picked from the page word before
 * any flag is parsed.
 */
#include "commands/visuals.h"

#include "client/command_error.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "client/api_client.h"
#include "client/operation_request.h"
#include "cli/project_resolution.h"
#include "json/parse.h"
#include "util/absolute_path.h"
#include "util/base64.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

// Any page starting with "publishing", and the Reddit ad card, default to a one-day range. Every
// other page defaults to 90 days.
bool short_range_page(const std::string& page) { return starts_with(page, "publishing") || page == "reddit.ad"; }

// Examples: "reddit.ad" gives 480, "publishing.post" gives 720, and "publishing.calendar" or any
// other page gives 1440.
long long default_width(const std::string& page) {
  if (page == "reddit.ad") return 480;
  if (page == "publishing.post") return 720;
  return 1440;
}

// Turns a finished export into the printed receipt. It runs only after the client has had the
// chance to save the body.
Error write_receipt(cli::App& app, const VisualOptions& options, const std::string& project, const DateRange& range,
                    const client::ExecuteResponse& response) {
  // A JSON answer is handed back instead of being saved, so there is no
  // image to describe; say so rather than point at a file that is not there.
  if (!response.saved) {
    CommandError::Extras extras;
    // The body is attached as details only when it parses as JSON; otherwise the error carries no
    // details.
    if (auto body = json::parse(response.body)) extras.details = std::move(*body);
    return command_error("api_error", "Tarn answered the visual export without an image; no file was written",
                         std::move(extras));
  }
  // The receipt names the absolute form of --output. A failure to resolve it returns before
  // anything is printed.
  auto path = absolute_path(options.output);
  if (!path) return path.error();
  json::Value receipt = json::Object{
      {"artifact",
       json::Object{{"markdown", "![Tarn visualization](" + *path + ")"},
                    {"mime_type", "image/png"},
                    {"path", *path},
                    {"sha256", response.saved->sha256}}},
      {"contract", kVisualsContract},
      {"host", app.host},
      {"invocation_id", app.client->invocation_id},
      {"metadata", visual_metadata(response.headers)},
      {"page", options.page},
      {"project", project},
      {"range", json::Object{{"from", range.from}, {"to", range.to}}},
      {"target", options.target},
  };
  return cli::write_json(app.out, receipt);
}

}  // namespace

Result<VisualOptions> parse_visual_options(const std::vector<std::string>& words, Writer& err) {
  // The subcommand and the page are taken positionally before any flag, so both must come first.
  // Any other first word, or a missing page, gives the usage text.
  if (words.size() < 2 || (words[0] != "inspect" && words[0] != "export")) return Error::plain(kVisualsUsage);
  VisualOptions o;
  o.sub = words[0];
  o.page = words[1];
  cli::FlagSet flags("visuals " + o.sub);
  cli::RepeatedFlags filters;
  cli::RepeatedFlags settings;
  cli::RepeatedFlags controls;
  flags.add_string("project", &o.project, "", "Project slug (defaults to `tarn projects use` selection)");
  // The default depends on the page word read above. For example, "publishing.week" defaults to 1
  // day and "overview" to 90 days.
  add_range_flags(flags, o.range, short_range_page(o.page) ? 1 : 90, true);
  flags.add_string("target", &o.target, "page", "Target returned by visuals inspect");
  flags.add_string("output", &o.output, "", "New PNG file");
  flags.add_string("theme", &o.theme, "dark", "dark or light");
  // The default is fixed here from the page, so an explicit --width still overrides it.
  flags.add_int("width", &o.width, default_width(o.page), "Image width in CSS pixels (480–1920)");
  flags.add_int("scale", &o.scale, 1, "Pixel density: 1 or 2");
  flags.add_string("ad", &o.ad, "", "Reddit ad ID for reddit.ad (from ROI rows or ad detail)");
  flags.add_string("publication", &o.publication, "", "Saved publication UUID for publishing.post");
  flags.add_string("account", &o.account, "", "Account UUID for a publishing calendar");
  flags.add_string("view", &o.view, "", "Saved dashboard view ID; does not change selection");
  flags.add_string("country", &o.country, "", "Country ISO code on a geography page");
  flags.add_string("scope", &o.scope, "project", "project or organization");
  flags.add_int("table-limit", &o.table_limit, 100, "Maximum rows per table (1–200)");
  flags.add_int("table-offset", &o.table_offset, 0, "Skip this many table rows");
  flags.add_value("filter", &filters, "Read-only URL filter key=value");
  flags.add_value("setting", &settings, "Dashboard card setting key=value");
  flags.add_value("control", &controls, "Visible chart select id=value (see inspect)");
  // Flags are parsed from the third word on, and a parse error is returned as it is. The repeated
  // flags are copied into the record only after a successful parse, in the order they were given.
  if (auto e = flags.parse(std::vector<std::string>(words.begin() + 2, words.end()), err)) return e;
  o.filters = filters.values();
  o.settings = settings.values();
  o.controls = controls.values();
  // Any word left over after the flags is rejected.
  if (!flags.args().empty()) return Error::plain("unexpected arguments");
  // Only export needs --output; inspect parses without it.
  if (o.sub == "export" && o.output.empty()) return Error::plain("--output required");
  return o;
}

// Every key is sent even when its value is empty. Repeated values are appended after the fixed
// keys: all settings, then all controls, then all filters, each in command-line order.
QueryParams visual_query(const VisualOptions& o, const std::string& project, const DateRange& range) {
  QueryParams query{
      {"page", o.page},
      {"target", o.target},
      {"product", project},
      {"from", range.from},
      {"to", range.to},
      {"granularity", o.range.granularity},
      {"theme", o.theme},
      {"width", std::to_string(o.width)},
      {"scale", std::to_string(o.scale)},
      {"view", o.view},
      {"ad", o.ad},
      {"publication", o.publication},
      {"account", o.account},
      {"country", o.country},
      {"scope", o.scope},
      {"table_limit", std::to_string(o.table_limit)},
      {"table_offset", std::to_string(o.table_offset)},
  };
  for (const std::string& s : o.settings) query.emplace_back("setting", s);
  for (const std::string& c : o.controls) query.emplace_back("control", c);
  for (const std::string& f : o.filters) query.emplace_back("filter", f);
  // Only inspect adds this key; export sends nothing in its place.
  if (o.sub == "inspect") query.emplace_back("inspect", "1");
  return query;
}

// A missing header, text that is not base64url, or decoded text that is not JSON each give JSON
// null rather than an error, so the receipt's metadata field is simply null.
json::Value visual_metadata(const client::Headers& headers) {
  if (!headers.has(kVisualMetadataHeader)) return nullptr;
  auto decoded = decode_base64url(headers.get(kVisualMetadataHeader));
  if (!decoded) return nullptr;
  auto value = json::parse(*decoded);
  if (!value) return nullptr;
  return std::move(*value);
}

Error run_visuals(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  // No words, or a first word of "list", lists the pages. Any further words are ignored.
  if (words.empty() || words[0] == "list") {
    auto listed = app.client->request_json(ctx, "GET", "/api/visuals");
    if (!listed) return listed.error();
    auto value = json::parse(*listed);
    if (!value) return value.error();
    return cli::write_json(app.out, *value);
  }
  auto options = parse_visual_options(words, app.err);
  if (!options) return options.error();
  auto project = resolve_project(app, options->project);
  if (!project) return project.error();
  // The dates come from the app clock, so a fixed clock yields a fixed range.
  auto range = options->range.values(clock);
  if (!range) return range.error();

  client::OperationRequest request;
  request.method = "GET";
  request.path = "/api/visuals/render?" + encode_query(visual_query(*options, *project, *range));
  // The render request is bounded by kVisualRenderDeadline, layered on the caller's context.
  auto deadline = Context::with_timeout(ctx, kVisualRenderDeadline);
  // The output path goes to the client as the place where the body may be saved. For inspect it is
  // empty unless --output was given.
  auto response = app.client->execute(deadline, request, options->output);
  if (!response) return response.error();

  // Inspect's body must be JSON; a body that does not parse becomes a plain error and nothing is
  // printed.
  if (options->sub == "inspect") {
    auto value = json::parse(response->body);
    if (!value) return Error::plain("Tarn returned invalid JSON");
    return cli::write_json(app.out, *value);
  }
  return write_receipt(app, *options, *project, *range, *response);
}

}  // namespace tarn::commands
