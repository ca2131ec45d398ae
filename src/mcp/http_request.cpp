#include "mcp/http_request.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "util/strings.h"

namespace tarn::mcp {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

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

const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string_view HttpRequest::path() const {
  std::string_view p = target;
  return p.substr(0, p.find('?'));
}

std::optional<HttpRequest> parse_request_head(std::string_view head) {
  std::vector<std::string_view> lines;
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
    std::string value(trim(line.substr(colon + 1)));
    for (char c : value) {
      if (c == '\0' || c == '\r' || c == '\n') return std::nullopt;
    }
    request.headers.emplace_back(lower(line.substr(0, colon)), std::move(value));
  }
  return request;
}

ReadRequest read_request(int fd, std::size_t max_body, const ContextPtr& ctx, int idle_ms) {
  ReadRequest read;
  std::string data;
  std::size_t head_end = std::string::npos;
  std::size_t body_length = 0;
  char buffer[16384];
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end == std::string::npos && data.size() > kMaxHeadBytes) {
        read.problem = ReadProblem::TooLarge;
        return read;
      }
      if (head_end != std::string::npos) {
        auto parsed = parse_request_head(std::string_view(data).substr(0, head_end));
        if (!parsed) {
          read.problem = ReadProblem::Malformed;
          return read;
        }
        read.request = std::move(*parsed);
        if (read.request.header("transfer-encoding") != nullptr) {
          read.problem = ReadProblem::Chunked;
          return read;
        }
        if (const std::string* length = read.request.header("content-length")) {
          auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), body_length);
          if (ec != std::errc() || end != length->data() + length->size()) {
            read.problem = ReadProblem::Malformed;
            return read;
          }
          if (body_length > max_body) {
            read.problem = ReadProblem::TooLarge;
            return read;
          }
        }
        head_end += 4;
      }
    }
    if (head_end != std::string::npos && data.size() >= head_end + body_length) {
      read.request.body = data.substr(head_end, body_length);
      return read;
    }
    pollfd ready{fd, POLLIN, 0};
    int waited = 0;
    int polled = 0;
    // Short waits, so that a server told to stop does not wait on a quiet peer.
    while ((polled = ::poll(&ready, 1, 100)) == 0 && !ctx->done() && (waited += 100) < idle_ms) {
    }
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      read.problem = ReadProblem::Closed;
      return read;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read.problem = ReadProblem::Closed;
      return read;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace tarn::mcp
