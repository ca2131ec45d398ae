// The descriptions of single commands: `tarn schema <operation>` and
// `tarn <words> --help`.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/error.h"

namespace tarn::commands {

struct SchemaOptions {
  std::string operation;  // an identifier, or command words separated by blanks
  bool json_output = false;  // the only output there is; taken for compatibility
};

// The description of the built-in command or catalog operation
// `operation` names: a listed built-in command's entry, else the
// operation's full record.
const cli::CommandDeclaration<SchemaOptions>& schema_command();

// Help for command words typed before a final "--help": the operation's
// record when the words name one, else the listing for that prefix.
// `words` excludes the "--help" itself.
Error run_trailing_help(cli::App& app, const ContextPtr&, const std::vector<std::string>& words);

}  // namespace tarn::commands
