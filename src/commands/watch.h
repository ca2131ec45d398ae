// `tarn watch notifications|attention`: follows the service's notification
// or attention event stream for a bounded time, writing events as NDJSON.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

Error run_watch(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
