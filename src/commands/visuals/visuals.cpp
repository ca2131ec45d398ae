/*
 * Declares the `tarn visuals list`, `inspect` and `export` commands on the table-driven option
 * machinery and runs them. parse_visual_options takes the page word, builds page_table(page) so
 * that --days and --width default to that page's values, and parses the rest of the words; the
 * declared tables keep the general defaults. Inspect and export both end in render_visual. It
 * resolves the project and range, sends one deadline-bounded GET built by visual_query, and prints
 * either the service's JSON or, for export, a receipt about the PNG the client saved.
 * visual_metadata decodes the header that the receipt embeds.
 */
#include "commands/visuals/visuals.h"

#include "cli/project_option.h"
#include "cli/project_resolution.h"
#include "client/api_client.h"
#include "client/command_error.h"
#include "client/operation_request.h"
#include "json/parse.h"
#include "util/absolute_path.h"
#include "util/base64.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

// Any page starting with "publishing", and "reddit.ad", default to a one-day range; every other
// page defaults to 90 days.
bool short_range_page(const std::string& page) { return starts_with(page, "publishing") || page == "reddit.ad"; }

// As an option's default is written.
std::string_view default_width(const std::string& page) {
  // The width is returned as text because it replaces an option spec's default_text. For example,
  // "publishing.post" gives "720" and any page other than the two named here gives "1440".
  if (page == "reddit.ad") return "480";
  if (page == "publishing.post") return "720";
  return "1440";
}

// Builds the export result as a JSON document. render_visual reaches this only when sub is not
// "inspect".
cli::CommandResult receipt_output(cli::App& app, const VisualOptions& options, const std::string& project,
                                  const DateRange& range, const client::ExecuteResponse& response) {
  // A JSON answer is handed back instead of being saved, so there is no
  // image to describe; say so rather than point at a file that is not there.
  if (!response.saved) {
    CommandError::Extras extras;
    // The body is kept as details only when it parses as JSON.
    if (auto body = json::parse(response.body)) extras.details = std::move(*body);
    return command_error("api_error", "Tarn answered the visual export without an image; no file was written",
                         std::move(extras));
  }
  // An error in resolving the path is returned before any receipt is built, so nothing is printed.
  TRY_ASSIGN(auto path, absolute_path(options.output));
  json::Value receipt = json::Object{
      {"artifact",
       json::Object{{"markdown", "![Tarn visualization](" + path + ")"},
                    {"mime_type", "image/png"},
                    {"path", path},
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
  return cli::CommandOutput::of_document(std::move(receipt));
}

// Each entry pairs an option spec with an accessor that returns a reference to the record field it
// fills; the parser writes through that reference.
cli::OptionTable<VisualOptions> visual_table() {
  using cli::OptionType;
  cli::OptionTable<VisualOptions> t;
  t.push_back({{.name = "page", .help = "Visual page or card, as visuals list names it", .positional = true,
                .required = true},
               [](VisualOptions& o) -> std::string& { return o.page; }});
  t.push_back({cli::project_option(),
               [](VisualOptions& o) -> std::string& { return o.project; }});
  // Adds the shared range options, including days, for VisualOptions::range. The loop at the end
  // of this function changes the default of days.
  declare_range_options<VisualOptions, &VisualOptions::range>(t, true);
  t.push_back({{"target", OptionType::Text, "Target returned by visuals inspect", "page"},
               [](VisualOptions& o) -> std::string& { return o.target; }});
  t.push_back({{.name = "output", .help = "New PNG file", .command_line_only = true},
               [](VisualOptions& o) -> std::string& { return o.output; }});
  // The service judges the picture's settings.
  t.push_back({cli::left_to_command({"theme", OptionType::Text, "dark or light", "dark", {"dark", "light"}}),
               [](VisualOptions& o) -> std::string& { return o.theme; }});
  // "1440" is the general default. For a parsed command line, page_table replaces it with
  // default_width(page).
  t.push_back({cli::left_to_command({"width", OptionType::Integer, "Image width in CSS pixels (480–1920)", "1440", {}, 480, 1920}),
               [](VisualOptions& o) -> long long& { return o.width; }});
  t.push_back({cli::left_to_command({"scale", OptionType::Integer, "Pixel density: 1 or 2", "1", {}, 1, 2}),
               [](VisualOptions& o) -> long long& { return o.scale; }});
  t.push_back({{"ad", OptionType::Text, "Reddit ad ID for reddit.ad (from ROI rows or ad detail)"},
               [](VisualOptions& o) -> std::string& { return o.ad; }});
  t.push_back({{"publication", OptionType::Text, "Saved publication UUID for publishing.post"},
               [](VisualOptions& o) -> std::string& { return o.publication; }});
  t.push_back({{"account", OptionType::Text, "Account UUID for a publishing calendar"},
               [](VisualOptions& o) -> std::string& { return o.account; }});
  t.push_back({{"view", OptionType::Text, "Saved dashboard view ID; does not change selection"},
               [](VisualOptions& o) -> std::string& { return o.view; }});
  t.push_back({{"country", OptionType::Text, "Country ISO code on a geography page"},
               [](VisualOptions& o) -> std::string& { return o.country; }});
  t.push_back({cli::left_to_command({"scope", OptionType::Text, "project or organization", "project", {"project", "organization"}}),
               [](VisualOptions& o) -> std::string& { return o.scope; }});
  // The declared range is 1 to 200 and the default is 100.
  t.push_back({cli::left_to_command({"table-limit", OptionType::Integer, "Maximum rows per table (1–200)", "100", {}, 1, 200}),
               [](VisualOptions& o) -> long long& { return o.table_limit; }});
  // Only a lower bound of 0 is declared; no upper bound is given.
  t.push_back({cli::left_to_command({"table-offset", OptionType::Integer, "Skip this many table rows", "0", {}, 0}),
               [](VisualOptions& o) -> long long& { return o.table_offset; }});
  // TextList options collect one string per occurrence into the vector, and visual_query sends
  // each one as its own pair.
  t.push_back({{"filter", OptionType::TextList, "Read-only URL filter key=value"},
               [](VisualOptions& o) -> std::vector<std::string>& { return o.filters; }});
  t.push_back({{"setting", OptionType::TextList, "Dashboard card setting key=value"},
               [](VisualOptions& o) -> std::vector<std::string>& { return o.settings; }});
  t.push_back({{"control", OptionType::TextList, "Visible chart select id=value (see inspect)"},
               [](VisualOptions& o) -> std::vector<std::string>& { return o.controls; }});
  // Most pages look back 90 days.
  for (cli::OptionBinding<VisualOptions>& option : t) {
    // Overwrites the default that the range declaration gave --days, so the declared table shows
    // 90.
    if (option.spec.name == "days") option.spec.default_text = "90";
  }
  return t;
}

// The declared options with the defaults of `page`.
cli::OptionTable<VisualOptions> page_table(const std::string& page) {
  // Starts from a fresh copy of the full table, so the page's defaults affect only this parse. For
  // example, "reddit.ad" sets days to "1" and width to "480", while "wishlists" keeps days at "90"
  // and gets width "1440".
  cli::OptionTable<VisualOptions> t = visual_table();
  for (cli::OptionBinding<VisualOptions>& option : t) {
    if (option.spec.name == "days" && short_range_page(page)) option.spec.default_text = "1";
    if (option.spec.name == "width") option.spec.default_text = default_width(page);
  }
  return t;
}

// Puts the subcommand word in front so the shared parser sees `inspect <page> ...`. For example,
// {"overview","--project","p"} becomes {"inspect","overview","--project","p"}.
std::vector<std::string> visual_words_with(std::string first, const std::vector<std::string>& words) {
  std::vector<std::string> all{std::move(first)};
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

Result<VisualOptions> parse_visuals_inspect(cli::App& app, const std::vector<std::string>& words) {
  return parse_visual_options(visual_words_with("inspect", words), app.err);
}

Result<VisualOptions> parse_visuals_export(cli::App& app, const std::vector<std::string>& words) {
  return parse_visual_options(visual_words_with("export", words), app.err);
}

// list takes no options and ignores its words.
Result<VisualsListOptions> parse_visuals_list(cli::App&, const std::vector<std::string>&) {
  return VisualsListOptions{};
}

// Prints the service's listing after parsing it as JSON. A request error or parse error is
// returned unchanged.
cli::CommandResult run_visuals_list(cli::App& app, const ContextPtr& ctx, const VisualsListOptions&) {
  TRY_ASSIGN(auto listed, app.client->request_json(ctx, "GET", "/api/visuals"));
  TRY_ASSIGN(auto value, json::parse(listed));
  return cli::CommandOutput::of_document(std::move(value));
}

cli::CommandResult render_visual(cli::App& app, const ContextPtr& ctx, const VisualOptions& options) {
  // The project and range are resolved before anything is sent, so either failure leaves no
  // request made.
  TRY_ASSIGN(auto project, resolve_project(app, options.project));
  TRY_ASSIGN(auto range, options.range.values(app.clock));

  client::OperationRequest request;
  request.method = "GET";
  request.path = "/api/visuals/render?" + encode_query(visual_query(options, project, range));
  // Rendering runs under a timeout derived from the caller's context, not under the context
  // itself.
  auto deadline = Context::with_timeout(ctx, kVisualRenderDeadline);
  // For export, the client may save the body to options.output; receipt_output then checks
  // response.saved.
  TRY_ASSIGN(auto response, app.client->execute(deadline, request, options.output));

  // Inspect's answer must be JSON; a body that does not parse becomes a plain error.
  if (options.sub == "inspect") {
    auto value = json::parse(response.body);
    if (!value) return Error::plain("Tarn returned invalid JSON");
    return cli::CommandOutput::of_document(std::move(*value));
  }
  return receipt_output(app, options, project, range, response);
}

// The command that runs decides what is rendered, whatever the record says.
cli::CommandResult run_visuals_inspect(cli::App& app, const ContextPtr& ctx, const VisualOptions& options) {
  // Works on a copy so the caller's record is unchanged while sub is forced to "inspect".
  VisualOptions inspect = options;
  inspect.sub = "inspect";
  return render_visual(app, ctx, inspect);
}

// Mirrors run_visuals_inspect with sub forced to "export", so render_visual goes on to
// receipt_output.
cli::CommandResult run_visuals_export(cli::App& app, const ContextPtr& ctx, const VisualOptions& options) {
  VisualOptions exported = options;
  exported.sub = "export";
  return render_visual(app, ctx, exported);
}

}  // namespace

const cli::CommandDeclaration<VisualsListOptions>& visuals_list_command() {
  // The list command declares an empty option table and only a listing entry and a help entry.
  static const cli::CommandDeclaration<VisualsListOptions> command{"visuals list", {}, parse_visuals_list,
                                                                  run_visuals_list,
      cli::CommandFacts{.listed = {{19, "visuals.list", "visuals list", "read",
        "tarn visuals list",
        "List browser-faithful visualization pages"}},
       .help = {{cli::HelpSection::Automation, 20, R"(visuals list)"}}}};
  return command;
}

const cli::CommandDeclaration<VisualOptions>& visuals_inspect_command() {
  // Declares visual_table(), with the general defaults. Its parse function goes through
  // parse_visual_options, which uses page_table for the actual page.
  static const cli::CommandDeclaration<VisualOptions> command{"visuals inspect", visual_table(), parse_visuals_inspect,
                                                             run_visuals_inspect,
      cli::CommandFacts{.listed = {{20, "visuals.inspect", "visuals inspect", "read",
        "tarn visuals inspect <page> [--project ID] [--from YYYY-MM-DD --to YYYY-MM-DD] [--granularity day|week|month] [--ad ID] [--publication UUID] [--account UUID] [--view ID] [--target page|card:ID|section:ID] [--setting key=value] [--control id=value|click] [--filter key=value] [--country ISO] [--scope project|organization] [--theme dark|light] [--width 480..1920] [--scale 1|2] [--table-limit 1..200] [--table-offset N]",
        "Discover permitted cards, sections, controls and setting values from the live UI. Settings, controls and filters may be repeated; number controls accept numeric values."}},
       .help = {{cli::HelpSection::Automation, 21, R"(visuals inspect <page> --project slug)"}}}};
  return command;
}

const cli::CommandDeclaration<VisualOptions>& visuals_export_command() {
  static const cli::CommandDeclaration<VisualOptions> command{"visuals export", visual_table(), parse_visuals_export,
                                                             run_visuals_export,
      cli::CommandFacts{.listed = {{21, "visuals.export", "visuals export", "read",
        "tarn visuals export <page> --output PATH [--project ID] [--from YYYY-MM-DD --to YYYY-MM-DD] [--granularity day|week|month] [--ad ID] [--publication UUID] [--account UUID] [--view ID] [--target page|card:ID|section:ID] [--setting key=value] [--control id=value|click] [--filter key=value] [--country ISO] [--scope project|organization] [--theme dark|light] [--width 480..1920] [--scale 1|2] [--table-limit 1..200] [--table-offset N]",
        "Render a shareable PNG with project/date context. Inspect first for valid IDs and values. Use reddit.ad --ad ID for the main Reddit hover card without copy variants (video still). Use publishing.post --publication UUID for a saved post, publishing.week or publishing --account UUID for the actual calendar anchored on --from. Returns metadata.publishing with authoritative status/period/timezone, artifact.path, artifact.markdown, metadata.warnings and paginated metadata.tables. Retry HTTP 429 after Retry-After; no customer state is written."}},
       .help = {{cli::HelpSection::Automation, 22, R"(visuals export <page> --target <id> --output image.png)"}}}};
  return command;
}

Result<VisualOptions> parse_visual_options(const std::vector<std::string>& words, Writer& err) {
  // The subcommand must be "inspect" or "export" and a page word must follow; otherwise the usage
  // text is returned before any parsing.
  if (words.size() < 2 || (words[0] != "inspect" && words[0] != "export")) return Error::plain(kVisualsUsage);
  const std::string& page = words[1];
  std::vector<std::string> rest;
  // Parsing starts at the third word with the page's table. Words that are not taken as options
  // are collected in rest.
  auto options = cli::parse_options(page_table(page), "visuals " + words[0],
                                    std::vector<std::string>(words.begin() + 2, words.end()), err, &rest);
  if (!options) return options.error();
  // sub and page are set after the parse from the words themselves, so they replace whatever the
  // table wrote.
  options->sub = words[0];
  options->page = page;
  // A leftover word, such as one after the options, fails here before any request is made.
  if (!rest.empty()) return Error::plain("unexpected arguments");
  // Only export requires --output; inspect may leave it empty.
  if (options->sub == "export" && options->output.empty()) return Error::plain("--output required");
  return options;
}

// Every key is sent even when its value is empty, followed by settings, controls and filters, each
// in the order given.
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
  // This key is added only for inspect; export sends no equivalent key.
  if (o.sub == "inspect") query.emplace_back("inspect", "1");
  return query;
}

// The header is read as base64url and then parsed as JSON. A missing header or a failure at either
// step gives JSON null, not an error.
json::Value visual_metadata(const client::Headers& headers) {
  if (!headers.has(kVisualMetadataHeader)) return nullptr;
  auto decoded = decode_base64url(headers.get(kVisualMetadataHeader));
  if (!decoded) return nullptr;
  auto value = json::parse(*decoded);
  if (!value) return nullptr;
  return std::move(*value);
}

// Every word list gets the same usage text; nothing is inspected.
Error visuals_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain(kVisualsUsage); }

}  // namespace tarn::commands
