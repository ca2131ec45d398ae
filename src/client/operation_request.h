// The generic request of the operation runner and of event streams: any
// method, an optional body held in memory or produced while sending, and
// extra headers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "client/http.h"
#include "util/error.h"

namespace tarn::client {

// Added to the response headers of execute() when it saved the body to a
// file; they never go over the wire.
inline constexpr std::string_view kSavedOutputHeader = "X-Tarn-CLI-Saved-Output";
inline constexpr std::string_view kSavedSha256Header = "X-Tarn-CLI-SHA256";

// The largest answer execute() holds in memory.
inline constexpr std::size_t kExecuteBodyLimit = 64 * 1024 * 1024;

struct OperationRequest {
  std::string method = "GET";
  std::string path;          // the service path with its query string
  std::string content_type;  // sent when there is a body
  std::string body;          // a body held in memory, or
  std::function<Result<std::size_t>(char* buffer, std::size_t size)> body_source;  // one produced while sending
  std::size_t body_size_hint = 0;  // what body_source will produce, when known; for progress only
  Headers headers;                                                                 // extra headers, every value sent

  bool has_body() const { return !body.empty() || static_cast<bool>(body_source); }
};

struct ExecuteResponse {
  std::string body;  // empty when the body went to a file
  Headers headers;   // with the saved-output markers when it did
};

}  // namespace tarn::client
