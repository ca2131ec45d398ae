// `tarn data status`: freshness and coverage of each data source.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

const cli::CommandDeclaration<ProjectOptions>& data_status_command();

// The command table's handler: the words after "data".
// "data" without "status".
Error data_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
