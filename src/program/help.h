#pragma once

#include <string>

#include "cli/builtin_command.h"

namespace tarn::program {

// The text of "tarn help": the help lines of `commands` by section, with
// `default_host` named in the sign-in line.
std::string help_text(cli::CommandTable commands, const std::string& default_host);

}  // namespace tarn::program
