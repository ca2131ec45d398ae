#include "program/exit_status.h"

#include "json/encode.h"

namespace tarn::program {

int exit_status(const CommandError& error) {
  switch (error.http_status) {
    case 400: case 422: return 2;
    case 401: return 3;
    case 403: return 4;
    case 404: return 5;
    case 409: case 412: return 6;
    case 429: return 7;
    default: break;
  }
  const std::string& c = error.code;
  if (c == "invalid_input") return 2;
  if (c == "unauthenticated") return 3;
  if (c == "forbidden") return 4;
  if (c == "not_found") return 5;
  if (c == "conflict") return 6;
  if (c == "rate_limited") return 7;
  return 1;
}

CommandError reported_error(const Error& error) {
  if (const CommandError* found = find_command_error(error)) return *found;
  return CommandError("command_failed", error.message());
}

std::string error_envelope(const CommandError& error) {
  json::Value envelope = json::Object::record({{"contract", "tarn.commands.v1"}, {"error", error.to_json()}});
  return json::compact_html_line(envelope);
}

}  // namespace tarn::program
