// `tarn diagnostics get`: bounded, audited GET evidence for support, as one
// "tarn.diagnostics.v1" document of receipts.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/diagnostics/batch.h"
#include "commands/diagnostics/options.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// The document: contract, the origin (the default service host) and the
// receipts, null when no request was made.
json::Value diagnostics_document(const std::string& default_host, const std::vector<DiagnosticReceipt>& receipts);

// Its output is the document whether or not the batch succeeded, followed
// by the batch's error.
const cli::CommandDeclaration<DiagnosticOptions>& diagnostics_get_command();

// `words` are the words after "diagnostics".
// "diagnostics" without "get".
Error diagnostics_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
