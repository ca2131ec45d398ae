#include "commands/timeline/timeline.h"

namespace tarn::commands {

namespace {

Result<RangedOptions> parse_timeline(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(timeline_command().options, timeline_command().phrase, words, app.err);
}

cli::CommandResult run_timeline_command(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  return get_envelope(app, ctx, "timeline", *scope, "/api/timeline", query);
}

}  // namespace

const cli::CommandDeclaration<RangedOptions>& timeline_command() {
  static const cli::CommandDeclaration<RangedOptions> command{"timeline", ranged_table<RangedOptions>(true),
                                                              parse_timeline, run_timeline_command};
  return command;
}

Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return cli::run_declared(app, ctx, timeline_command(), words);
}

}  // namespace tarn::commands
