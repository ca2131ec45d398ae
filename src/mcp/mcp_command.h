// `tarn mcp`: the agent protocol server over standard input and output.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/dispatch.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::mcp {

Error run_mcp(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
              const cli::RunSettings& settings);

}  // namespace tarn::mcp
