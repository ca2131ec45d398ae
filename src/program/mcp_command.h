// `tarn mcp`: the agent protocol server over standard input and output. It
// sits at the top because each tool call is a run of the dispatcher.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::program {

Error run_mcp(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::program
