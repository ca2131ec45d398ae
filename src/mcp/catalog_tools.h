// The service's whole operation catalog behind three tools instead of one
// tool per operation: search, describe and call.
#pragma once

#include <vector>

#include "mcp/tool.h"

namespace tarn::mcp {

std::vector<Tool> catalog_tools(const ServerOptions& options);

}  // namespace tarn::mcp
