#include "cli/project_resolution.h"

#include "util/strings.h"

namespace tarn::commands {

Result<std::string> resolve_project(const cli::App& app, std::string_view explicit_project) {
  std::string project = first_non_empty({explicit_project, app.config.project_for(app.host)});
  if (project.empty()) return Error::plain("project is required; pass --project or run `tarn projects use <slug>`");
  return project;
}

}  // namespace tarn::commands
