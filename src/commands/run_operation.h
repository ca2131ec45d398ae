// The generic operation runner: calls any catalog operation (or a built-in
// one) for the command line and writes its answer as the success envelope,
// CSV, NDJSON, a saved file or a stream of events.
#pragma once

#include <string>
#include <vector>

#include "catalog/operation.h"
#include "cli/app.h"
#include "cli/invocation.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// `words` are those after the operation's command words. "--help" or "-h"
// anywhere shows the operation's record instead.
Error run_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                    const catalog::Operation& operation, const cli::InputReader& read_stdin = cli::read_standard_input);

// The built-in operations behind `tarn usage` and `tarn capabilities`.
catalog::Operation usage_operation();
catalog::Operation capabilities_operation();

}  // namespace tarn::commands
