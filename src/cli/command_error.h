// The structured failure that any command may return. Its message is also
// the error's text; the entry writes it inside the error envelope.
#pragma once

#include <optional>
#include <string>

#include "json/value.h"
#include "util/error.h"

namespace tarn {

struct CommandError {
  std::string code;
  std::string message;
  int http_status = 0;      // written as "http_status", left out when 0
  std::string request_id;   // written as "request_id", left out when empty
  bool retryable = false;   // always written
  std::optional<json::Value> details;  // left out when absent

  // The JSON record, fields in declared order.
  json::Value to_json() const;
};

// Shorthand for returning a structured failure.
inline Error command_error(std::string code, std::string message, bool retryable = false) {
  CommandError e;
  e.code = std::move(code);
  e.message = std::move(message);
  e.retryable = retryable;
  return Error::command(std::move(e));
}

}  // namespace tarn
