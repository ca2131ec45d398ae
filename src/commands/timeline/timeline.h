// `tarn timeline`: the marketing timeline.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

const cli::CommandDeclaration<RangedOptions>& timeline_command();

// The command table's handler: the words after "timeline".
Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
