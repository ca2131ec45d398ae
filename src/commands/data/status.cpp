/*
 * Declares `tarn data status` with a single --project option, a parse that lets extra words
 * through, and a run that resolves only the project and fetches the integrations summary through
 * get_envelope under the label "data status". data_usage answers "data" without "status".
 */
#include "commands/data/data.h"

#include "util/try.h"

namespace tarn::commands {

namespace {

// Words after the options are ignored here, unlike everywhere else.
Result<ProjectOptions> parse_data_status(cli::App& app, const std::vector<std::string>& words) {
  // Giving parse_options a list for leftovers lets extra words through; the list is then dropped.
  std::vector<std::string> ignored;
  return cli::parse_options(data_status_command().options, data_status_command().phrase, words, app.err, &ignored);
}

cli::CommandResult run_data_status(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  // No range is passed, so the only query parameter sent is the project as product.
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, nullptr));
  return get_envelope(app, ctx, "data status", scope, "/api/integrations/summary", {{"product", scope.project}});
}

}  // namespace

const cli::CommandDeclaration<ProjectOptions>& data_status_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{"data status", project_table<ProjectOptions>(),
                                                               parse_data_status, run_data_status,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 18, R"(data status [--project slug])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "data_status",
                         .title = "Data status",
                         .description = "Freshness and coverage of each data source.",
                         .toolset = "data",
                         .position = 10,
                         .output_schema = [] { return cli::data_envelope_schema(); }}}};
  return command;
}

// Every argument is ignored; the result is always the usage error.
Error data_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn data status [--project slug]"); }

}  // namespace tarn::commands
