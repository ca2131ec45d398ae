// The generic operation runner: calls any catalog operation (or a built-in
// one) for the command line and writes its answer as the success envelope,
// CSV, NDJSON, a saved file or a stream of events.
#pragma once

#include <string>
#include <vector>

#include "catalog/operation.h"
#include "cli/app.h"
#include "cli/command_declaration.h"
#include "runner/invocation.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::runner {

// `words` are those after the operation's command words. "--help" or "-h"
// anywhere shows the operation's record instead.
Error run_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                    const catalog::Operation& operation, const runner::InputReader& read_stdin = runner::read_standard_input);

// Sends one parsed invocation (or shows its dry run) and writes the answer
// as its settings say, to the App's output or to `out`.
Error run_invocation(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                     runner::Invocation& inv);
Error run_invocation(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                     runner::Invocation& inv, Writer& out);

// The built-in operations behind `tarn usage` and `tarn capabilities`.
catalog::Operation usage_operation();
catalog::Operation capabilities_operation();

struct UsageOptions {
  long long days = 0;  // 0: not given, the service's default
};
struct CapabilitiesOptions {
  std::string project;  // empty: the selected project, if any
};

// The options of the built-in operations. The command line runs them as
// catalog operations, whose runner also takes its own options (--format,
// --output, --dry-run, ...) and passes --days on unchecked; the declared
// run sends the declared options alone and returns the success envelope.
const cli::CommandDeclaration<UsageOptions>& usage_command();
const cli::CommandDeclaration<CapabilitiesOptions>& capabilities_command();

// The handlers of the command table: `tarn usage` and `tarn capabilities`
// (`words` are those after the command), and a catalog operation named by
// the leading words of `words`.
Error run_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_capabilities(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_catalog_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::runner
