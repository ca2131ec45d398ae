// The row caps and field selections of the read tools, in one table.
#pragma once

#include <vector>

#include "mcp/tool.h"

namespace tarn::mcp {

// `tools` with their result limits put around them; a tool the table does
// not name is left as it is.
std::vector<Tool> with_read_limits(std::vector<Tool> tools);

}  // namespace tarn::mcp
