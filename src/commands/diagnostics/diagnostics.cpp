#include "commands/diagnostics/diagnostics.h"

#include "cli/output.h"
#include "commands/diagnostics/options.h"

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

Error run_diagnostics(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const std::string& default_host = app.default_host;
  if (words.empty() || words[0] != "get") return Error::plain("use diagnostics get --path <audited API path>");
  auto options = parse_diagnostic_options(std::vector<std::string>(words.begin() + 1, words.end()), app.err);
  if (!options) return options.error();
  DiagnosticBatchResult batch = diagnostic_batch(app, default_host, ctx, *options);
  // Partial evidence is still evidence: the document goes out before the
  // batch's error is reported.
  if (auto e = cli::write_json(app.out, diagnostics_document(default_host, batch.receipts))) return e;
  return batch.error;
}

}  // namespace tarn::commands
