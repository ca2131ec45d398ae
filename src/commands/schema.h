// The descriptions of single commands: `tarn schema <operation>` and
// `tarn <words> --help`.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "util/error.h"

namespace tarn::commands {

// Writes the built-in command or catalog operation named by the words after
// `schema` ("--json" words are ignored).
Error run_schema(cli::App& app, const ContextPtr&, const std::vector<std::string>& words);

// Help for command words typed before a final "--help": the operation's
// record when the words name one, else the listing for that prefix.
// `words` excludes the "--help" itself.
Error run_trailing_help(cli::App& app, const ContextPtr&, const std::vector<std::string>& words);

}  // namespace tarn::commands
