/*
 * Declares `radar mentions`. Its option table adds a source filter and a row limit to the shared
 * project and date-range options, and its runner turns them into one request to the radar mentions
 * endpoint, wrapped in the data envelope. No custom parser is given, so words are read through the
 * option table alone.
 */
#include "commands/radar/radar.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

cli::OptionTable<RadarOptions> radar_mentions_table() {
  auto t = ranged_table<RadarOptions>(false);
  t.push_back({{"source", cli::OptionType::Text, "Radar source type"},
               [](RadarOptions& o) -> std::string& { return o.source; }});
  // The limit defaults to 200 and must lie between 1 and 2000. The table refuses 2001 before the
  // project is resolved.
  t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-2000)", "200", {}, 1, 2000},
               [](RadarOptions& o) -> long long& { return o.limit; }});
  return t;
}

cli::CommandResult run_radar_mentions(cli::App& app, const ContextPtr& ctx, const RadarOptions& options) {
  // Passing the range makes the scope carry from and to dates, which ranged_query turns into the
  // start and end parameters.
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  QueryParams query = ranged_query(scope);
  query.emplace_back("limit", std::to_string(options.limit));
  // A blank source is left out of the query. A non-blank one is sent as typed, without trimming.
  if (!trim(options.source).empty()) query.emplace_back("source", options.source);
  return get_envelope(app, ctx, "radar mentions", scope, "/api/radar/mentions", query);
}

}  // namespace

const cli::CommandDeclaration<RadarOptions>& radar_mentions_command() {
  static const cli::CommandDeclaration<RadarOptions> command{"radar mentions", radar_mentions_table(), nullptr,
                                                             run_radar_mentions,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 16, R"(radar mentions [--project slug] [--days 7] [--source web_search] [--limit 200])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "radar_mentions",
                         .title = "Radar mentions",
                         .description = "Press and web mentions found by radar.",
                         .toolset = "data",
                         .position = 8,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.mentions"}, 50, 500}}}};
  return command;
}

Error radar_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn radar mentions [--project slug] [--days N] [--source name] [--limit N]"); }

}  // namespace tarn::commands
