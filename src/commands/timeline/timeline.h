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

}  // namespace tarn::commands
