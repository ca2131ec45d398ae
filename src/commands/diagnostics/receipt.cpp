/*
 * Holds what one diagnostic request left behind and turns it into a JSON record. Callers fill the
 * plain fields themselves and call capture_headers with the response headers. to_json then writes
 * the fields out, with headers as name-to-list-of-values members.
 */
#include "commands/diagnostics/receipt.h"

#include "util/rfc3339.h"

namespace tarn::commands {

void DiagnosticReceipt::capture_headers(const client::Headers& response_headers) {
  for (std::string_view name : kCapturedHeaders) {
    std::vector<std::string> values = response_headers.values(name);
    // A header that is absent from the response gets no entry, so `headers` stays empty when none
    // of the names are present.
    if (!values.empty()) headers[std::string(name)] = std::move(values);
  }
}

json::Value DiagnosticReceipt::to_json() const {
  json::Object record = json::Object::record();
  record.set("method", method);
  record.set("path", path);
  // Both times are written in the local zone at nanosecond precision.
  record.set("started_at", format_rfc3339_nano_local(started_at));
  record.set("finished_at", format_rfc3339_nano_local(finished_at));
  if (status != 0) record.set("status", status);
  if (!headers.empty()) {
    json::Object captured;
    for (const auto& [name, values] : headers) {
      json::Array list;
      for (const std::string& v : values) list.emplace_back(v);
      captured.set(name, std::move(list));
    }
    record.set("headers", std::move(captured));
  }
  if (!json_text.empty()) record.set("json_text", json_text);
  if (!body_sha256.empty()) record.set("body_sha256", body_sha256);
  // Written even when it is 0, unlike the optional fields around it.
  record.set("array_elements", array_elements);
  if (!error.empty()) record.set("error", error);
  return record;
}

}  // namespace tarn::commands
