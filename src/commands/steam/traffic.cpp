#include "commands/shared/data_envelope.h"
#include "commands/steam/steam.h"

namespace tarn::commands {

namespace {

Result<RangedOptions> parse_steam_traffic(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(steam_traffic_command().options, steam_traffic_command().phrase, words, app.err);
}

cli::CommandResult run_steam_traffic(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  std::string encoded = encode_query(query);
  // One after the other: a failed first request leaves the second unsent.
  auto visits = app.client->request_json(ctx, "GET", "/api/traffic/visits?" + encoded);
  if (!visits) return visits.error();
  auto impressions = app.client->request_json(ctx, "GET", "/api/traffic/impressions?" + encoded);
  if (!impressions) return impressions.error();
  std::string data = "{\"impressions\":" + *impressions + ",\"visits\":" + *visits + "}";
  return data_envelope_output(app, {"steam traffic", scope->project, scope->range.from, scope->range.to,
                                    std::move(data)});
}

}  // namespace

const cli::CommandDeclaration<RangedOptions>& steam_traffic_command() {
  static const cli::CommandDeclaration<RangedOptions> command{"steam traffic", ranged_table<RangedOptions>(true),
                                                              parse_steam_traffic, run_steam_traffic};
  return command;
}

Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "traffic") {
    return Error::plain("usage: tarn steam traffic [--project slug] [--days N | --from date --to date]");
  }
  return cli::run_declared(app, ctx, steam_traffic_command(), after_first(words));
}

}  // namespace tarn::commands
