/*
 * Declares the four `diagnostics get` flags against DiagnosticOptions fields, parses command words
 * with them, and checks the parsed budgets as a separate step. Parsing alone does not require a
 * path, so a parsed result must still pass diagnostic_budgets_valid before use.
 */
#include "commands/diagnostics/options.h"

#include "cli/command_declaration.h"
#include "util/try.h"

namespace tarn::commands {

const cli::OptionTable<DiagnosticOptions>& diagnostic_option_table() {
  using cli::OptionType;
  // The table is built once; each entry pairs a flag declaration with an accessor for the field it
  // fills.
  static const cli::OptionTable<DiagnosticOptions> table{
      {{"path", OptionType::TextList, "audited relative GET path; repeat for a bounded batch"},
       [](DiagnosticOptions& o) -> std::vector<std::string>& { return o.paths; }},
      // The budgets are checked together once parsed.
      {cli::left_to_command({"max-requests", OptionType::Integer, "request budget (1–10)", "10", {}, 1, kMaxDiagnosticRequests}),
       [](DiagnosticOptions& o) -> long long& { return o.max_requests; }},
      {cli::left_to_command({"max-rows", OptionType::Integer, "cumulative JSON array-element budget (1–100)", "100", {}, 1,
        kMaxDiagnosticRows}),
       [](DiagnosticOptions& o) -> long long& { return o.max_rows; }},
      {{"timeout", OptionType::Duration, "total batch deadline (at most 10m)", "30s"},
       [](DiagnosticOptions& o) -> Duration& { return o.timeout; }},
  };
  return table;
}

Result<DiagnosticOptions> parse_diagnostic_options(const std::vector<std::string>& words, Writer& err) {
  std::vector<std::string> rest;
  // Words the table does not consume are collected in `rest` instead of failing inside the parser.
  TRY_ASSIGN(auto options, cli::parse_options(diagnostic_option_table(), "diagnostics get", words, err, &rest));
  // Any leftover word, such as a stray positional, fails the whole parse with one fixed message.
  if (!rest.empty()) return Error::plain("unexpected diagnostics arguments");
  return options;
}

bool diagnostic_budgets_valid(const DiagnosticOptions& options) {
  const auto requests = options.max_requests;
  // The cast lets the path count be compared with the signed budget. For example, 3 paths with
  // max_requests 2 fails `paths <= requests`.
  const auto paths = static_cast<long long>(options.paths.size());
  // The timeout must be strictly positive, so zero and negative durations fail, and it may not
  // exceed ten minutes.
  return requests >= 1 && requests <= kMaxDiagnosticRequests && paths >= 1 && paths <= requests &&
         options.max_rows >= 1 && options.max_rows <= kMaxDiagnosticRows && options.timeout > Duration::zero() &&
         options.timeout <= kMaxDiagnosticTimeout;
}

}  // namespace tarn::commands
