#include "commands/reddit/reddit.h"

namespace tarn::commands {

namespace {

Result<ProjectOptions> parse_reddit_summary(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(reddit_summary_command().options, reddit_summary_command().phrase, words, app.err);
}

cli::CommandResult run_reddit_summary(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  auto scope = resolve_scope(app, options.project, nullptr);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "reddit summary", *scope, "/api/reddit/summary", {{"product", scope->project}});
}

}  // namespace

const cli::CommandDeclaration<ProjectOptions>& reddit_summary_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{"reddit summary", project_table<ProjectOptions>(),
                                                               parse_reddit_summary, run_reddit_summary};
  return command;
}

Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "summary") return Error::plain("usage: tarn reddit summary [--project slug]");
  return cli::run_declared(app, ctx, reddit_summary_command(), after_first(words));
}

}  // namespace tarn::commands
