// The generic request of the operation runner and of event streams: any
// method, an optional body held in memory or produced while sending, and
// extra headers.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/http.h"
#include "json/container_ends.h"
#include "util/error.h"

namespace tarn::client {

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

// The file execute() wrote an answer to.
struct SavedFile {
  std::string path;
  std::string sha256;  // of the bytes written, lower-case hex
};

struct ExecuteResponse {
  std::string body;  // empty when the body went to a file
  Headers headers;
  std::optional<SavedFile> saved;  // set when the body went to a file
  // Whether the body is one JSON document, when that was checked as the
  // body arrived.
  std::optional<bool> json_valid;
  // Where the body's large containers close, noted while it was checked.
  json::ContainerEnds ends;
};

}  // namespace tarn::client
