/*
 * Implements `tarn timeline`. The runner resolves the project and range, adds the granularity to
 * the ranged query, and has the shared get_envelope request /api/timeline and wrap its answer. The
 * static declaration binds that runner to the ranged option table, a help entry and its tool
 * facts.
 */
#include "commands/timeline/timeline.h"

#include "util/try.h"

namespace tarn::commands {

namespace {

// The query has the same shape as the steam traffic one, ranged_query(scope) plus granularity. A
// scope error returns before anything is sent.
cli::CommandResult run_timeline_command(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  QueryParams query = ranged_query(scope);
  query.emplace_back("granularity", options.range.granularity);
  return get_envelope(app, ctx, "timeline", scope, "/api/timeline", query);
}

}  // namespace

const cli::CommandDeclaration<RangedOptions>& timeline_command() {
  // Built on the first call and shared afterwards, since it is a function-local static.
  static const cli::CommandDeclaration<RangedOptions> command{"timeline", ranged_table<RangedOptions>(true),
                                                              nullptr, run_timeline_command,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 17, R"(timeline [--project slug] [--days 7])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "timeline",
                         .title = "Marketing timeline",
                         .description = "Marketing timeline events.",
                         .toolset = "data",
                         .position = 9,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.events", "data.series"}, 50, 400}}}};
  return command;
}

}  // namespace tarn::commands
