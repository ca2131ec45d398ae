#include "commands/diagnostics/options.h"

#include "cli/flags.h"

namespace tarn::commands {

Result<DiagnosticOptions> parse_diagnostic_options(const std::vector<std::string>& words, Writer& err) {
  DiagnosticOptions options;
  cli::RepeatedFlags paths;
  cli::FlagSet flags("diagnostics get");
  flags.add_value("path", &paths, "audited relative GET path; repeat for a bounded batch");
  flags.add_int("max-requests", &options.max_requests, 10, "request budget (1–10)");
  flags.add_int("max-rows", &options.max_rows, 100, "cumulative JSON array-element budget (1–100)");
  flags.add_duration("timeout", &options.timeout, std::chrono::seconds(30), "total batch deadline (at most 10m)");
  if (auto e = flags.parse(words, err)) return e;
  if (!flags.args().empty()) return Error::plain("unexpected diagnostics arguments");
  options.paths = paths.values();
  return options;
}

bool diagnostic_budgets_valid(const DiagnosticOptions& options) {
  const auto requests = options.max_requests;
  const auto paths = static_cast<long long>(options.paths.size());
  return requests >= 1 && requests <= kMaxDiagnosticRequests && paths >= 1 && paths <= requests &&
         options.max_rows >= 1 && options.max_rows <= kMaxDiagnosticRows && options.timeout > Duration::zero() &&
         options.timeout <= kMaxDiagnosticTimeout;
}

}  // namespace tarn::commands
