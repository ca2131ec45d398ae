/*
 * Implements `tarn steam traffic`. The runner resolves the project and date range, then fetches
 * store page visits and impressions from two endpoints using the same encoded query. It splices
 * both JSON bodies into one object and passes that object to the shared data envelope. The static
 * declaration ties the ranged option table, this runner, its help line and its tool facts into one
 * shared command.
 */
#include "commands/shared/data_envelope.h"
#include "commands/steam/steam.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

// A scope resolution error returns before any request is made. Both endpoints get the identical
// encoded query, so the two series cover the same project, range and granularity.
cli::CommandResult run_steam_traffic(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  QueryParams query = ranged_query(scope);
  query.emplace_back("granularity", options.range.granularity);
  std::string encoded = encode_query(query);
  // One after the other: a failed first request leaves the second unsent.
  TRY_ASSIGN(auto visits, app.client->request_json(ctx, "GET", "/api/traffic/visits?" + encoded));
  TRY_ASSIGN(auto impressions, app.client->request_json(ctx, "GET", "/api/traffic/impressions?" + encoded));
  // The two bodies are inserted as raw JSON text without being parsed. The keys are written in
  // sorted order, impressions before visits.
  std::string data = "{\"impressions\":" + impressions + ",\"visits\":" + visits + "}";
  return data_envelope_output(app, {"steam traffic", scope.project, scope.range.from, scope.range.to,
                                    std::move(data)});
}

}  // namespace

const cli::CommandDeclaration<RangedOptions>& steam_traffic_command() {
  // A function-local static, built on the first call and then returned by reference to every
  // caller.
  static const cli::CommandDeclaration<RangedOptions> command{"steam traffic", ranged_table<RangedOptions>(true),
                                                              nullptr, run_steam_traffic,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 14, R"(steam traffic [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "steam_traffic",
                         .title = "Steam traffic",
                         .description = "Steam store page traffic by source.",
                         .toolset = "data",
                         .position = 6,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.*.series"}, 100, 400}}}};
  return command;
}

// Every word list gets the same usage error; the words are not inspected.
Error steam_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn steam traffic [--project slug] [--days N | --from date --to date]"); }

}  // namespace tarn::commands
