// The options of `tarn diagnostics get` and the budgets they set.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/option_declaration.h"
#include "util/duration.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::commands {

struct DiagnosticOptions {
  std::vector<std::string> paths;  // audited relative GET paths, in request order
  long long max_requests = 10;
  long long max_rows = 100;  // cumulative JSON array elements
  Duration timeout = std::chrono::seconds(30);
};

// The hard limits the budgets must stay within.
inline constexpr long long kMaxDiagnosticRequests = 10;
inline constexpr long long kMaxDiagnosticRows = 100;
inline constexpr Duration kMaxDiagnosticTimeout = std::chrono::minutes(10);

// The declared options: --path (repeatable), --max-requests, --max-rows
// and --timeout.
const cli::OptionTable<DiagnosticOptions>& diagnostic_option_table();

// Parses the words after "get"; flag messages and usage go to `err`.
// Words left after the options are an error.
Result<DiagnosticOptions> parse_diagnostic_options(const std::vector<std::string>& words, Writer& err);

// Whether the budgets are usable: 1-10 requests, at least one path and no
// more than the request budget, 1-100 rows, a timeout above 0 and at most
// 10 minutes.
bool diagnostic_budgets_valid(const DiagnosticOptions& options);

}  // namespace tarn::commands
