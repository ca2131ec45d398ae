#include "commands/data/data.h"

namespace tarn::commands {

namespace {

// Words after the options are ignored here, unlike everywhere else.
Result<ProjectOptions> parse_data_status(cli::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> ignored;
  return cli::parse_options(data_status_command().options, data_status_command().phrase, words, app.err, &ignored);
}

cli::CommandResult run_data_status(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  auto scope = resolve_scope(app, options.project, nullptr);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "data status", *scope, "/api/integrations/summary", {{"product", scope->project}});
}

}  // namespace

const cli::CommandDeclaration<ProjectOptions>& data_status_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{"data status", project_table<ProjectOptions>(),
                                                               parse_data_status, run_data_status};
  return command;
}

Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "status") return Error::plain("usage: tarn data status [--project slug]");
  return cli::run_declared(app, ctx, data_status_command(), after_first(words));
}

}  // namespace tarn::commands
