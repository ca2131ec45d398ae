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

struct ReadRequest {
  ReadProblem problem = ReadProblem::None;
  HttpRequest request;
};

// Reads one request from the socket `fd`, its body at most `max_body`
// bytes, giving up when `ctx` ends or `idle_ms` pass without a byte.
ReadRequest read_request(int fd, std::size_t max_body, const ContextPtr& ctx, int idle_ms);

}  // namespace tarn::mcp
