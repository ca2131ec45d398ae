/*
 * Declares `reddit summary`, which takes only the project option, resolves the scope without a
 * date range, and fetches one summary for that project in the data envelope.
 */
#include "commands/reddit/reddit.h"

#include "util/try.h"

namespace tarn::commands {

namespace {

cli::CommandResult run_reddit_summary(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  // A null range means no dates are requested, so the only query parameter is product, set from
  // the resolved project.
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, nullptr));
  return get_envelope(app, ctx, "reddit summary", scope, "/api/reddit/summary", {{"product", scope.project}});
}

}  // namespace

const cli::CommandDeclaration<ProjectOptions>& reddit_summary_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{"reddit summary", project_table<ProjectOptions>(),
                                                               nullptr, run_reddit_summary,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 19, R"(reddit summary [--project slug])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "reddit_summary",
                         .title = "Reddit summary",
                         .description = "Reddit ads and community summary.",
                         .toolset = "data",
                         .position = 11,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.campaigns"}, 50, 500}}}};
  return command;
}

Error reddit_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn reddit summary [--project slug]"); }

}  // namespace tarn::commands
