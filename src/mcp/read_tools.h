// The dedicated reads agents need most, the chart tool and the job tool,
// each a command of the program behind a tool.
#pragma once

#include <vector>

#include "mcp/tool.h"

namespace tarn::mcp {

std::vector<Tool> read_tools();

}  // namespace tarn::mcp
