/*
 * Reads one HTTP/1.x request: parse_request_head turns a head into method, target and lower-cased
 * headers; scan_head judges the bytes received so far, finding the blank line, bounding the head's
 * size, parsing it and reading its Content-Length; read_body then fills the body on a blocking
 * socket, starting from bytes that arrived with the head. Header lookups must use lower-case names
 * since only the parser lowers them.
 */
#include "mcp/http_request.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "util/strings.h"

namespace tarn::mcp {

namespace {

// ASCII only, independent of the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Rejects control characters, space and the separator set; with a signed char, bytes from 128 up
// are negative and fall under the first test.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c <= ' ' || c >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Exact comparison, so the name must already be lower case; with a repeated header the first wins.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

// "/mcp?a=b" gives "/mcp"; with no '?' find yields npos and the whole target is kept.
std::string_view HttpRequest::path() const {
  std::string_view p = target;
  return p.substr(0, p.find('?'));
}

std::optional<HttpRequest> parse_request_head(std::string_view head) {
  std::vector<std::string_view> lines;
  // Every segment is kept, including the one after the last CRLF, so a head ending in CRLF yields
  // an empty last line that fails the colon check; lone CR or LF stay inside a line.
  for (std::size_t start = 0;;) {
    std::size_t end = head.find("\r\n", start);
    lines.push_back(head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  if (lines.empty()) return std::nullopt;
  HttpRequest request;
  std::string_view first = lines[0];
  std::size_t sp1 = first.find(' ');
  // Any further space lands in the version, which then fails the comparison below.
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : first.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return std::nullopt;
  request.method = std::string(first.substr(0, sp1));
  request.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
  std::string_view version = first.substr(sp2 + 1);
  if (!is_token(request.method) || request.target.empty() || request.target.front() != '/' ||
      (version != "HTTP/1.1" && version != "HTTP/1.0")) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t colon = line.find(':');
    // Folded continuation lines are obsolete, and a name must be a token.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return std::nullopt;
    // Lines are split only on CRLF pairs, so a lone CR or LF can survive here and is refused.
    std::string value(trim(line.substr(colon + 1)));
    for (char c : value) {
      if (c == '\0' || c == '\r' || c == '\n') return std::nullopt;
    }
    request.headers.emplace_back(lower(line.substr(0, colon)), std::move(value));
  }
  return request;
}

// Without a blank line, an incomplete head is not a problem until it passes kMaxHeadBytes; the
// caller just waits for more.
HeadScan scan_head(std::string_view received, std::size_t max_body) {
  HeadScan scan;
  const std::size_t end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (received.size() > kMaxHeadBytes) scan.problem = ReadProblem::TooLarge;
    return scan;
  }
  // A head of exactly kMaxHeadBytes bytes before its blank line is accepted.
  if (end > kMaxHeadBytes) {
    scan.problem = ReadProblem::TooLarge;
    return scan;
  }
  auto parsed = parse_request_head(received.substr(0, end));
  if (!parsed) {
    scan.problem = ReadProblem::Malformed;
    return scan;
  }
  scan.request = std::move(*parsed);
  // Four more for the blank line's CRLFCRLF: the body starts there.
  scan.head_bytes = end + 4;
  scan.complete = true;
  // Any Transfer-Encoding is refused, even alongside a Content-Length.
  if (scan.request.header("transfer-encoding") != nullptr) {
    scan.problem = ReadProblem::Chunked;
    return scan;
  }
  if (const std::string* length = scan.request.header("content-length")) {
    // from_chars takes no sign or spaces; overflow sets ec to result_out_of_range. Without a
    // Content-Length body_bytes stays 0.
    auto [last, ec] = std::from_chars(length->data(), length->data() + length->size(), scan.body_bytes);
    if (ec != std::errc() || last != length->data() + length->size()) {
      scan.problem = ReadProblem::Malformed;
    } else if (scan.body_bytes > max_body) {
      scan.problem = ReadProblem::TooLarge;
    }
  }
  return scan;
}

ReadProblem read_body(int fd, HttpRequest& request, std::size_t length, const ContextPtr& ctx, int idle_ms) {
  std::string& body = request.body;
  // Whatever came after the body would be a pipelined request, which is not served.
  std::size_t have = std::min(body.size(), length);
  // Reads go straight into the resized string, after the bytes already held.
  body.resize(length);
  while (have < length) {
    pollfd ready{fd, POLLIN, 0};
    // Counts quiet time in 100 ms polls and restarts for each read: with idle_ms 1000 the tenth
    // quiet poll ends the wait with polled 0.
    int waited = 0;
    int polled = 0;
    // Short waits, so that a server told to stop does not wait on a quiet peer.
    while ((polled = ::poll(&ready, 1, 100)) == 0 && !ctx->done() && (waited += 100) < idle_ms) {
    }
    if (polled < 0 && errno == EINTR) continue;
    // Zero means the context ended or the peer was quiet too long; a hang-up instead wakes poll
    // and the read below returns 0.
    if (polled <= 0) return ReadProblem::Closed;
    ssize_t n = ::read(fd, body.data() + have, length - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ReadProblem::Closed;
    have += static_cast<std::size_t>(n);
  }
  return ReadProblem::None;
}

}  // namespace tarn::mcp
