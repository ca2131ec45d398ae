// The --project option of every command that reads one project. Its help
// names the command that selects a project; a tool's schema says the same
// without command-line syntax.
#pragma once

#include "cli/option_declaration.h"

namespace tarn::cli {

inline OptionSpec project_option() {
  return {.name = "project",
          .help = "Project slug (defaults to `tarn projects use` selection)",
          .tool_help = "Project slug; default: current project"};
}

}  // namespace tarn::cli
