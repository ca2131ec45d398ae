// The structured failure that any command may return: what the entry writes
// inside the error envelope. It travels in an Error's chain; its message is
// also the error's text.
#pragma once

#include <optional>
#include <string>

#include "json/value.h"
#include "util/error.h"

namespace tarn {

// Everything of a CommandError beyond its code and message, each left out
// of the record when unset; built as CommandErrorExtras().with_details(...).
struct CommandErrorExtras {
  int http_status = 0;      // written as "http_status", left out when 0
  std::string request_id;   // written as "request_id", left out when empty
  bool retryable = false;   // always written
  std::optional<json::Value> details;  // left out when absent

  CommandErrorExtras& with_http_status(int status) { http_status = status; return *this; }
  CommandErrorExtras& with_request_id(std::string id) { request_id = std::move(id); return *this; }
  CommandErrorExtras& with_retryable(bool value) { retryable = value; return *this; }
  CommandErrorExtras& with_details(json::Value value) { details = std::move(value); return *this; }
};

// How the command line reports a CommandError. The built-in commands
// outside the catalog report every failure the service answers with status
// 1 and the error's text, a contract of theirs; the agent server always
// reports the record.
enum class CommandLineReport {
  Record,     // the envelope holds the record; its code decides the exit status
  PlainText,  // a "command_failed" envelope with the error's text
};

struct CommandError final : ErrorDetail {
  using Extras = CommandErrorExtras;

  CommandError(std::string code, std::string message, Extras extras = Extras());

  std::string code;
  std::string message;
  int http_status = 0;
  std::string request_id;
  bool retryable = false;
  std::optional<json::Value> details;
  // Not part of the record.
  CommandLineReport command_line = CommandLineReport::Record;

  // The JSON record, fields in declared order.
  json::Value to_json() const;
};

// `error` as an Error whose text is its message.
Error to_error(CommandError error);

// Shorthand for returning a structured failure.
inline Error command_error(std::string code, std::string message, CommandErrorExtras extras = CommandErrorExtras()) {
  return to_error(CommandError(std::move(code), std::move(message), std::move(extras)));
}
inline Error command_error(std::string code, std::string message, bool retryable) {
  return command_error(std::move(code), std::move(message), CommandErrorExtras().with_retryable(retryable));
}

// The first CommandError in the chain of `error`, or nullptr.
inline const CommandError* find_command_error(const Error& error) { return error.find_detail<CommandError>(); }

// The failure to report for any error, as the agent server reports it: the
// first CommandError in its chain, else a "command_failed" one carrying the
// error's message.
CommandError reported_error(const Error& error);

// The failure the command line reports: as reported_error, except that a
// CommandError reported there as plain text gives a "command_failed" one
// carrying the error's message (with any context wrapped around it).
CommandError command_line_error(const Error& error);

// The one-line error envelope, as the entry writes it to standard error.
std::string error_envelope(const CommandError& error);

}  // namespace tarn
