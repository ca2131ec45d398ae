// The generic operation runner: calls any catalog operation (or a built-in
// one) for the command line and writes its answer as the success envelope,
// CSV, NDJSON, a saved file or a stream of events.
#pragma once

#include <string>
#include <vector>

#include "catalog/operation.h"
#include "cli/app.h"
#include "runner/invocation.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::runner {

// `words` are those after the operation's command words. "--help" or "-h"
// anywhere shows the operation's record instead.
Error run_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                    const catalog::Operation& operation, const runner::InputReader& read_stdin = runner::read_standard_input);

// Sends one parsed invocation (or shows its dry run) and writes the answer
// as its settings say.
Error run_invocation(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                     runner::Invocation& inv);

// The built-in operations behind `tarn usage` and `tarn capabilities`.
catalog::Operation usage_operation();
catalog::Operation capabilities_operation();

// The handlers of the command table: `tarn usage` and `tarn capabilities`
// (`words` are those after the command), and a catalog operation named by
// the leading words of `words`.
Error run_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_capabilities(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_catalog_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::runner
