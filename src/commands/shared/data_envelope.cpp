#include "commands/shared/data_envelope.h"

#include "json/encode.h"
#include "json/indent_raw.h"

namespace tarn::commands {

namespace {

std::string encode_plain(const json::Value& value) { return json::encode(value, {false, false, false}); }

}  // namespace

std::string render_data_envelope(const DataEnvelope& envelope, std::string_view host,
                                 std::string_view invocation_id, std::chrono::system_clock::time_point now) {
  json::Object range{{"timezone", "UTC"}};
  if (envelope.command == "reddit summary") range.set("scope", "all_loaded_data");
  if (!envelope.from.empty()) range.set("from", envelope.from);
  if (!envelope.to.empty()) range.set("to", envelope.to);

  json::Object provenance{
      {"freshness_note", "generated_at is response time, not source freshness"},
      {"host", host},
      {"invocation_id", invocation_id},
      {"agent_context", envelope.project.empty() ? std::string("tarn context")
                                                 : "tarn context --project " + envelope.project},
      {"generated_at", format_utc_seconds(now)},
  };

  // Keys in ascending order; the service's answer goes in as text so that
  // its key order and number spellings survive.
  std::string text = "{\"command\":" + encode_plain(envelope.command) +
                     ",\"contract\":\"tarn.cli.v1\",\"data\":" + envelope.data +
                     ",\"project\":" + encode_plain(envelope.project) +
                     ",\"provenance\":" + encode_plain(provenance) + ",\"range\":" + encode_plain(range) + "}";
  return json::indent_raw(text);
}

cli::CommandOutput data_envelope_output(const cli::App& app, const DataEnvelope& envelope) {
  return cli::CommandOutput::of_json_text(
      render_data_envelope(envelope, app.host, app.client->invocation_id, app.clock.now()));
}

}  // namespace tarn::commands
