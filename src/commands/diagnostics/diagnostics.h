// `tarn diagnostics get`: bounded, audited GET evidence for support, as one
// "tarn.diagnostics.v1" document of receipts.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "commands/diagnostics/batch.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// The document: contract, the origin (the default service host) and the
// receipts, null when no request was made.
json::Value diagnostics_document(const std::string& default_host, const std::vector<DiagnosticReceipt>& receipts);

// `words` are the words after "diagnostics". The document is written
// whether or not the batch succeeded; then the batch's error is returned.
Error run_diagnostics(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
