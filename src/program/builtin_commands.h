// The table of built-in commands, in dispatch order: what claims a command
// line, the handler that runs it, and how it appears in `tarn commands`,
// `tarn schema`, `tarn help`, completion and the X-Tarn-Command label.
// To find a command's code, find its words here and follow the handler.
#pragma once

#include "cli/builtin_command.h"

namespace tarn::program {

cli::CommandTable builtin_commands();

}  // namespace tarn::program
