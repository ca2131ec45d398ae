// One bounded pass of diagnostic GET requests: only against the default
// service host, only audited paths, one request at a time, never a refresh,
// a retry or a redirect followed.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "commands/diagnostics/options.h"
#include "commands/diagnostics/receipt.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// The largest response body a receipt may hold.
inline constexpr std::size_t kMaxDiagnosticBody = 1024 * 1024;

struct DiagnosticBatchResult {
  std::vector<DiagnosticReceipt> receipts;  // the requests made, in order
  Error error;                              // why the batch stopped early
};

// Runs the batch for `app`, whose host must be `default_host`. Every way of
// stopping keeps the receipts gathered so far.
DiagnosticBatchResult diagnostic_batch(const cli::App& app, const std::string& default_host, const ContextPtr& ctx,
                                       const DiagnosticOptions& options);

}  // namespace tarn::commands
