// `tarn projects list|current|use`: the projects of the session and the
// project selected for the run's host.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/session_document.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct ProjectsCommand {
  enum class Action { List, Current, Use };
  Action action = Action::List;
  std::string name;  // for Use: the slug, display name or identifier typed
};

// The words after "projects": which command, and its name for "use".
Result<ProjectsCommand> parse_projects(const std::vector<std::string>& words);

// Each command declared once; all three read a ProjectsCommand.
const cli::CommandDeclaration<ProjectsCommand>& projects_list_command();
const cli::CommandDeclaration<ProjectsCommand>& projects_current_command();
const cli::CommandDeclaration<ProjectsCommand>& projects_use_command();

// The slug of the one project that `name` (trimmed) names: by identifier
// exactly, or by slug or display name ignoring letter case. The message of
// a miss names the context's organization.
Result<std::string> match_project(const SessionDocument& context, const std::string& name);

// "projects" with no word, or one that names none of its commands.
Error projects_other(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
