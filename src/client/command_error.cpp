/*
 * Builds structured command failures, wraps them into Errors and chooses which record to report.
 * to_error stores the record in an Error's chain, using its message as the Error's text.
 * reported_error takes the first record in the chain, or falls back to "command_failed".
 * command_line_error also flattens PlainText records, and error_envelope wraps a record into one
 * output line.
 */
#include "client/command_error.h"

#include <memory>

#include "json/encode.h"

namespace tarn {

CommandError::CommandError(std::string code_, std::string message_, Extras extras)
    : code(std::move(code_)),
      message(std::move(message_)),
      http_status(extras.http_status),
      request_id(std::move(extras.request_id)),
      retryable(extras.retryable),
      details(std::move(extras.details)) {}

json::Value CommandError::to_json() const {
  json::Object record = json::Object::record();
  record.set("code", code);
  record.set("message", message);
  // A status of 0 and an empty request id count as unset and are left out of the record.
  if (http_status != 0) record.set("http_status", http_status);
  if (!request_id.empty()) record.set("request_id", request_id);
  record.set("retryable", retryable);
  if (details) record.set("details", *details);
  return record;
}

Error to_error(CommandError error) {
  // The message is copied before the record is moved into the shared detail.
  std::string message = error.message;
  return Error::with_detail(std::move(message), std::make_shared<const CommandError>(std::move(error)));
}

CommandError reported_error(const Error& error) {
  if (const CommandError* found = find_command_error(error)) return *found;
  return CommandError("command_failed", error.message());
}

CommandError command_line_error(const Error& error) {
  const CommandError* found = find_command_error(error);
  if (found != nullptr && found->command_line == CommandLineReport::PlainText) {
    // The Error's own message is used rather than the record's, so any context wrapped around the
    // failure is kept.
    return CommandError("command_failed", error.message());
  }
  return reported_error(error);
}

std::string error_envelope(const CommandError& error) {
  // The record sits under "error", next to the contract name.
  json::Value envelope = json::Object::record({{"contract", "tarn.commands.v1"}, {"error", error.to_json()}});
  return json::compact_html_line(envelope);
}

}  // namespace tarn
