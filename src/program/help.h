#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/builtin_command.h"

namespace tarn::program {

// The text of "tarn help": the help lines of `commands` by section, with
// `default_host` named in the sign-in line.
std::string help_text(cli::CommandTable commands, const std::string& default_host);

// The section of one command for `tarn help <command>`: its usage, what it
// does, its examples (the help lines) and every declared option with its
// type, allowed values and default. None when `words` name no declared
// command.
std::optional<std::string> command_help_text(cli::CommandTable commands, const std::vector<std::string>& words,
                                             const std::string& default_host);

}  // namespace tarn::program
