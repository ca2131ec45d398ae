/*
 * Parses the words after `projects` into a ProjectsCommand and runs it. `list` prints the session
 * document fetched from the service, and `current` prints the project stored locally for the run's
 * host. `use` matches a typed slug, display name or identifier against that document and saves the
 * matching slug into the local config. match_project is the lookup behind `use`, and the word-list
 * overload of run_projects parses first and then dispatches.
 */
#include "commands/projects.h"

#include <algorithm>

#include "cli/output.h"
#include "config/local_config.h"
#include "json/indent_raw.h"
#include "util/case_fold.h"
#include "util/quote.h"
#include "util/strings.h"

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
    // `use` needs exactly one name, so both `use` alone and `use a b` get this usage message.
    // `list` and `current` accept any words after them without complaint.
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
    // Each project is pushed at most once, even when its id, slug and display name all match.
    // Identifiers compare exactly, so "PRJ_4" does not find "prj_4"; slugs and display names
    // ignore letter case.
    if (p.id == wanted || text::equal_fold(p.slug, wanted) || text::equal_fold(p.display_name, wanted)) {
      slugs.push_back(p.slug);
    }
  }
  // Sorting makes the ambiguity message list the slugs in a fixed order, whatever order the
  // service sent the projects in.
  std::sort(slugs.begin(), slugs.end());
  if (slugs.empty()) {
    return Error::plain("project " + quote(wanted) + " is not accessible in " + context.organization_name);
  }
  if (slugs.size() > 1) {
    return Error::plain("project name " + quote(wanted) + " is ambiguous; use one of: " + join(slugs, ", "));
  }
  return slugs.front();
}

Error run_projects(cli::App& app, const ContextPtr& ctx, const ProjectsCommand& command) {
  switch (command.action) {
    case ProjectsCommand::Action::List: {
      auto fetched = fetch_session_document(app, ctx);
      if (!fetched) return fetched.error();
      return app.out.write(json::indent_raw(fetched->raw));
    }
    case ProjectsCommand::Action::Current:
      // Local only: works without a session or a network.
      return cli::write_json(app.out, json::Object{{"host", app.host}, {"project", app.config.project_for(app.host)}});
    case ProjectsCommand::Action::Use: {
      auto fetched = fetch_session_document(app, ctx);
      if (!fetched) return fetched.error();
      auto slug = match_project(fetched->context, command.name);
      if (!slug) return slug.error();
      // The slug is what gets stored, whatever the user typed.
      app.config.set_project(app.host, *slug);
      if (auto err = config::save_local_config(app.env, app.config)) return err;
      return app.out.write("Using " + *slug + " for Tarn data commands.\n");
    }
  }
  // Reached only for an action value outside the enum, and reports no error.
  return {};
}

Error run_projects(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  auto command = parse_projects(words);
  if (!command) return command.error();
  return run_projects(app, ctx, *command);
}

}  // namespace tarn::commands
