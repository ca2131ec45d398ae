/*
 * Declares the three `projects` commands for the command table and implements them on the session
 * document. Each declaration pairs a parser with a runner, and each runner returns a command
 * result instead of writing output itself. The per-action parser puts the action word back in
 * front of the remaining words and reuses parse_projects, so the same usage rules apply. `list`
 * and `use` fetch the session document before anything else, while `current` reads only the local
 * config. projects_other reports the parse error for words that name none of the commands.
 */
#include "commands/projects/projects.h"

#include <algorithm>

#include "cli/output.h"
#include "config/local_config.h"
#include "json/indent_raw.h"
#include "util/case_fold.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::commands {

Result<ProjectsCommand> parse_projects(const std::vector<std::string>& words) {
  if (words.empty()) return Error::plain("usage: tarn projects list|use|current");
  ProjectsCommand command;
  const std::string& action = words[0];
  if (action == "list") {
    command.action = ProjectsCommand::Action::List;
  } else if (action == "current") {
    command.action = ProjectsCommand::Action::Current;
  } else if (action == "use") {
    // `use` alone or with two names gets the usage text; words after `list` or `current` are
    // accepted.
    if (words.size() != 2) return Error::plain("usage: tarn projects use <slug-or-name>");
    command.action = ProjectsCommand::Action::Use;
    command.name = words[1];
  } else {
    return Error::plain("unknown projects command " + quote(action));
  }
  return command;
}

Result<std::string> match_project(const SessionDocument& context, const std::string& name) {
  std::string wanted(trim(name));
  std::vector<std::string> slugs;
  for (const CliProject& p : context.projects) {
    // A project adds its slug once, however many of its fields match. The identifier comparison is
    // exact, while slug and display name ignore letter case.
    if (p.id == wanted || text::equal_fold(p.slug, wanted) || text::equal_fold(p.display_name, wanted)) {
      slugs.push_back(p.slug);
    }
  }
  // Sorted so that the slugs in the ambiguity message come in a fixed order.
  std::sort(slugs.begin(), slugs.end());
  if (slugs.empty()) {
    return Error::plain("project " + quote(wanted) + " is not accessible in " + context.organization_name);
  }
  if (slugs.size() > 1) {
    return Error::plain("project name " + quote(wanted) + " is ambiguous; use one of: " + join(slugs, ", "));
  }
  return slugs.front();
}

namespace {

// The action was read by parse_projects, which the table's handler calls.
template <ProjectsCommand::Action Action>
Result<ProjectsCommand> parse_projects_action(cli::App&, const std::vector<std::string>& words) {
  // Rebuilds the full word list, so Action Use with words {"a"} becomes {"use", "a"}.
  // parse_projects then applies the one-name rule for `use` and fills command.name.
  std::vector<std::string> line{Action == ProjectsCommand::Action::List      ? "list"
                                : Action == ProjectsCommand::Action::Current ? "current"
                                                                             : "use"};
  line.insert(line.end(), words.begin(), words.end());
  return parse_projects(line);
}

cli::CommandResult run_projects_list(cli::App& app, const ContextPtr& ctx, const ProjectsCommand&) {
  // TRY_ASSIGN returns the fetch error as the command's result, so nothing is produced when the
  // session document cannot be fetched.
  TRY_ASSIGN(auto fetched, fetch_session_document(app, ctx));
  // The raw text is reindented rather than reparsed, so key order and number spelling stay exactly
  // as the service sent them.
  return cli::CommandOutput::of_json_text(json::indent_raw(fetched.raw));
}

cli::CommandResult run_projects_current(cli::App& app, const ContextPtr&, const ProjectsCommand&) {
  // Local only: works without a session or a network.
  return cli::CommandOutput::of_document(
      json::Object{{"host", app.host}, {"project", app.config.project_for(app.host)}});
}

cli::CommandResult run_projects_use(cli::App& app, const ContextPtr& ctx, const ProjectsCommand& command) {
  TRY_ASSIGN(auto fetched, fetch_session_document(app, ctx));
  TRY_ASSIGN(auto slug, match_project(fetched.context, command.name));
  // The slug is what gets stored, whatever the user typed.
  app.config.set_project(app.host, slug);
  // A save error is returned in place of the confirmation text. The in-memory selection has
  // already been changed by then.
  if (auto err = config::save_local_config(app.env, app.config)) return err;
  return cli::CommandOutput::of_text("Using " + slug + " for Tarn data commands.\n");
}

}  // namespace

const cli::CommandDeclaration<ProjectsCommand>& projects_list_command() {
  // A function-local static, built on the first call and returned by reference on every later
  // call. Of the three declarations, only this one carries tool facts, and its output schema
  // describes the service document as passed through.
  static const cli::CommandDeclaration<ProjectsCommand> command{
      "projects list", {}, parse_projects_action<ProjectsCommand::Action::List>, run_projects_list,
      cli::CommandFacts{.listed = {{12, "projects.list", "projects list", "read",
        "tarn projects list",
        "List accessible projects"}},
       .help = {{cli::HelpSection::Account, 8, R"(projects list)"}},
       .tool = cli::ToolFacts{.name = "projects_list",
                         .title = "Projects",
                         .description = "List the projects this account can access.",
                         .toolset = "context",
                         .position = 2,
                         .output_schema = [] { return cli::service_document_schema("The session's organization and its projects, as the service sent them"); }}}};
  return command;
}

const cli::CommandDeclaration<ProjectsCommand>& projects_current_command() {
  static const cli::CommandDeclaration<ProjectsCommand> command{
      "projects current", {}, parse_projects_action<ProjectsCommand::Action::Current>, run_projects_current};
  return command;
}

const cli::CommandDeclaration<ProjectsCommand>& projects_use_command() {
  static const cli::CommandDeclaration<ProjectsCommand> command{
      "projects use",
      {{{.name = "id-or-name",
         .help = "The project's slug, display name or identifier",
         .positional = true,
         .required = true},
        [](ProjectsCommand& c) -> std::string& { return c.name; }}},
      parse_projects_action<ProjectsCommand::Action::Use>,
      run_projects_use,
      cli::CommandFacts{.listed = {{13, "projects.use", "projects use", "local",
        "tarn projects use <id-or-name>",
        "Select a project for subsequent commands"}},
       .help = {{cli::HelpSection::Account, 9, R"(projects use <id-or-name>)"}}}};
  return command;
}

Error projects_other(cli::App&, const ContextPtr&, const std::vector<std::string>& words) {
  // Returns the error parse_projects gives for these words: the usage text when there are none, or
  // the unknown-command message quoting the first word.
  return parse_projects(words).error();
}
}  // namespace tarn::commands
