#include "commands/diagnostics/diagnostics.h"


namespace tarn::commands {

json::Value diagnostics_document(const std::string& default_host, const std::vector<DiagnosticReceipt>& receipts) {
  json::Value list;
  if (!receipts.empty()) {
    json::Array items;
    items.reserve(receipts.size());
    for (const DiagnosticReceipt& r : receipts) items.push_back(r.to_json());
    list = std::move(items);
  }
  return json::Object::record({{"contract", "tarn.diagnostics.v1"}, {"origin", default_host}, {"receipts", list}});
}

namespace {

Result<DiagnosticOptions> parse_diagnostics_get(cli::App& app, const std::vector<std::string>& words) {
  return parse_diagnostic_options(words, app.err);
}

cli::CommandResult run_diagnostics_get(cli::App& app, const ContextPtr& ctx, const DiagnosticOptions& options) {
  DiagnosticBatchResult batch = diagnostic_batch(app, app.default_host, ctx, options);
  // Partial evidence is still evidence: the document goes out before the
  // batch's error is reported.
  cli::CommandOutput output = cli::CommandOutput::of_document(diagnostics_document(app.default_host, batch.receipts));
  output.error = std::move(batch.error);
  return output;
}

}  // namespace

const cli::CommandDeclaration<DiagnosticOptions>& diagnostics_get_command() {
  static const cli::CommandDeclaration<DiagnosticOptions> command{"diagnostics get", diagnostic_option_table(),
                                                                 parse_diagnostics_get, run_diagnostics_get};
  return command;
}

Error run_diagnostics(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "get") return Error::plain("use diagnostics get --path <audited API path>");
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  return cli::run_declared(app, ctx, diagnostics_get_command(), rest);
}

}  // namespace tarn::commands
