// `tarn reddit summary`: Reddit ads and community summary.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

const cli::CommandDeclaration<ProjectOptions>& reddit_summary_command();

// The command table's handler: the words after "reddit".
// "reddit" without "summary".
Error reddit_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
