// `tarn steam traffic`: store page visits and impressions.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

const cli::CommandDeclaration<RangedOptions>& steam_traffic_command();

// The command table's handler: the words after "steam".
// "steam" without "traffic".
Error steam_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
