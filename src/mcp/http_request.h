// One HTTP/1.1 request as the agent server's HTTP transport reads it: the
// request line, the headers and a body of declared length. Only what a
// client of the protocol sends is understood; a chunked body is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/context.h"

namespace tarn::mcp {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: the path and any query
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed
  std::string body;

  // The first header of this lower-case name, or nullptr.
  const std::string* header(std::string_view name) const;
  // The target without its query.
  std::string_view path() const;
};

// The longest request head (request line and headers) accepted.
inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;

// The request line and headers of `head` (up to, not including, the blank
// line); nothing for a head that is not HTTP/1.x.
std::optional<HttpRequest> parse_request_head(std::string_view head);

enum class ReadProblem {
  None,
  Closed,     // the peer closed or went quiet before a whole request came
  Malformed,  // 400
  TooLarge,   // 413
  Chunked,    // 411: a body of unstated length
};

// What the first bytes of a connection say of its request head.
struct HeadScan {
  ReadProblem problem = ReadProblem::None;
  bool complete = false;        // the head has arrived whole (and parsed)
  HttpRequest request;          // its request line and headers, once complete
  std::size_t head_bytes = 0;   // the head with its blank line, once complete
  std::size_t body_bytes = 0;   // its Content-Length, once complete
};

// Looks at the bytes received so far. The head is judged on its own, so a
// request can be refused before one byte of its body is read; a body longer
// than `max_body` is TooLarge.
HeadScan scan_head(std::string_view received, std::size_t max_body);

// Reads the body the head announced into `request.body`, which holds what
// arrived with the head, until it has `length` bytes; Closed when the peer
// closes, `ctx` ends or `idle_ms` pass without a byte.
ReadProblem read_body(int fd, HttpRequest& request, std::size_t length, const ContextPtr& ctx, int idle_ms);

}  // namespace tarn::mcp
