/*
 * Builds the `diagnostics get` command. Parsed options go to run_diagnostics_get, which runs the
 * batch against the default host and wraps the receipts in a document tagged with its contract.
 * The document is written even when the batch fails, and the batch error rides on the same output.
 */
#include "commands/diagnostics/diagnostics.h"


namespace tarn::commands {

json::Value diagnostics_document(const std::string& default_host, const std::vector<DiagnosticReceipt>& receipts) {
  json::Value list;
  // With no receipts, `list` stays default-constructed, and the no-request test shows "receipts"
  // written as null rather than as an empty array.
  if (!receipts.empty()) {
    json::Array items;
    items.reserve(receipts.size());
    for (const DiagnosticReceipt& r : receipts) items.push_back(r.to_json());
    list = std::move(items);
  }
  // The keys come out in this order, which the command tests match line for line.
  return json::Object::record({{"contract", "tarn.diagnostics.v1"}, {"origin", default_host}, {"receipts", list}});
}

namespace {

Result<DiagnosticOptions> parse_diagnostics_get(cli::App& app, const std::vector<std::string>& words) {
  return parse_diagnostic_options(words, app.err);
}

cli::CommandResult run_diagnostics_get(cli::App& app, const ContextPtr& ctx, const DiagnosticOptions& options) {
  // The default host is both the batch's target and the document's origin. A mismatch between the
  // app host and this host is therefore reported against the origin the document names.
  DiagnosticBatchResult batch = diagnostic_batch(app, app.default_host, ctx, options);
  // Partial evidence is still evidence: the document goes out before the
  // batch's error is reported.
  cli::CommandOutput output = cli::CommandOutput::of_document(diagnostics_document(app.default_host, batch.receipts));
  output.error = std::move(batch.error);
  return output;
}

}  // namespace

const cli::CommandDeclaration<DiagnosticOptions>& diagnostics_get_command() {
  // The declaration is built once, on first call, and lists the command as a read under
  // "diagnostics.get". Its help entry shows a full events-page path that passes every path rule.
  static const cli::CommandDeclaration<DiagnosticOptions> command{"diagnostics get", diagnostic_option_table(),
                                                                 parse_diagnostics_get, run_diagnostics_get,
      cli::CommandFacts{.listed = {{1, "diagnostics.get", "diagnostics get", "read",
        "tarn diagnostics get --path <audited-relative-path> [--max-requests 1..10] [--max-rows 1..100] [--timeout 30s]",
        "Capture bounded Tarn GET evidence with an existing valid token; never refresh credentials or follow redirects"}},
       .help = {{cli::HelpSection::Data, 11, R"(diagnostics get --path '/api/socials/events-page?product=your-game&start_date=2026-10-01&end_date=2026-10-01&limit=5')"}}}};
  return command;
}

// Every word list after "diagnostics" that lacks a leading "get" ends here, including "--help" and
// a bare "--path", so none of them reach option parsing.
Error diagnostics_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("use diagnostics get --path <audited API path>"); }

}  // namespace tarn::commands
