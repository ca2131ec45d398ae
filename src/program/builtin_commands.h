// The table of built-in commands, in dispatch order: what claims a command
// line, the handler that runs it, and how it appears in `tarn commands`,
// `tarn schema`, `tarn help`, completion and the X-Tarn-Command label.
// To find a command's code, find its words here and follow the handler.
#pragma once

#include <string>
#include <vector>

#include "cli/builtin_command.h"
#include "cli/command_declaration.h"

namespace tarn::program {

cli::CommandTable builtin_commands();

// `tarn help` and `tarn version`: no options; words after them are ignored.
struct HelpOptions {
  std::vector<std::string> topic;  // the words of a command to describe; none for the overview
};
struct VersionOptions {};
const cli::CommandDeclaration<HelpOptions>& help_command();
const cli::CommandDeclaration<VersionOptions>& version_command();

}  // namespace tarn::program
