#include "program/exit_status.h"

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

}  // namespace tarn::program
