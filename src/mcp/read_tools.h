// The built-in commands whose declarations offer them to agents, each a
// tool, in their declared listing order.
#pragma once

#include <vector>

#include "cli/builtin_command.h"
#include "mcp/tool.h"

namespace tarn::mcp {

std::vector<Tool> read_tools(cli::CommandTable commands);

}  // namespace tarn::mcp
