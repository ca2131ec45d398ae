#include "commands/radar/radar.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

cli::OptionTable<RadarOptions> radar_mentions_table() {
  auto t = ranged_table<RadarOptions>(false);
  t.push_back({{"source", cli::OptionType::Text, "Radar source type"},
               [](RadarOptions& o) -> std::string& { return o.source; }});
  t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-2000)", "200", {}, 1, 2000},
               [](RadarOptions& o) -> long long& { return o.limit; }});
  return t;
}

Result<RadarOptions> parse_radar_mentions(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(radar_mentions_command().options, radar_mentions_command().phrase, words, app.err);
}

cli::CommandResult run_radar_mentions(cli::App& app, const ContextPtr& ctx, const RadarOptions& options) {
  if (options.limit < 1 || options.limit > 2000) return Error::plain("--limit must be between 1 and 2000");
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("limit", std::to_string(options.limit));
  if (!trim(options.source).empty()) query.emplace_back("source", options.source);
  return get_envelope(app, ctx, "radar mentions", *scope, "/api/radar/mentions", query);
}

}  // namespace

const cli::CommandDeclaration<RadarOptions>& radar_mentions_command() {
  static const cli::CommandDeclaration<RadarOptions> command{"radar mentions", radar_mentions_table(), parse_radar_mentions,
                                                             run_radar_mentions};
  return command;
}

Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "mentions") {
    return Error::plain("usage: tarn radar mentions [--project slug] [--days N] [--source name] [--limit N]");
  }
  return cli::run_declared(app, ctx, radar_mentions_command(), after_first(words));
}

}  // namespace tarn::commands
