// `tarn socials recent`: recent posts across connected social channels.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct SocialsOptions {
  std::string project;
  RangeFlags range;
  std::string platform;
  std::string search;
  long long limit = 0;
};

const cli::CommandDeclaration<SocialsOptions>& socials_recent_command();

// The command table's handler: the words after "socials".
// "socials" without "recent".
Error socials_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
