// `tarn radar mentions`: press and web mentions found by radar.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct RadarOptions {
  std::string project;
  RangeFlags range;
  std::string source;
  long long limit = 0;
};

const cli::CommandDeclaration<RadarOptions>& radar_mentions_command();

// The command table's handler: the words after "radar".
// "radar" without "mentions".
Error radar_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
