// `tarn mcp`: the agent protocol server over standard input and output. It
// sits at the top because each tool call is a run of the dispatcher.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "mcp/server_options.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::program {

// Serves until standard input ends, writing each answer as it is ready; it
// returns no output of its own.
const cli::CommandDeclaration<mcp::ServerOptions>& mcp_command();

}  // namespace tarn::program
