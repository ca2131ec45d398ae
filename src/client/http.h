// HTTP messages as the service client sees them, independent of the
// library that carries them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/duration.h"
#include "util/error.h"

namespace tarn::client {

// "x-tarn-invocation-id" -> "X-Tarn-Invocation-Id": each hyphen-separated
// word capitalised, the rest lower case. Names with bytes outside a token
// are kept as given.
std::string canonical_header_name(std::string_view name);

// A header set: several values per name, names compared without regard to
// letter case and kept in canonical form.
class Headers {
 public:
  // Replaces every value of `name`.
  void set(std::string_view name, std::string value);
  void add(std::string_view name, std::string value);
  void remove(std::string_view name);
  // The first value, or empty.
  std::string get(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  bool has(std::string_view name) const;

  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // The body: `body` as it is, or, when `body_source` is set, whatever it
  // produces. The source fills the buffer and gives the number of bytes,
  // 0 at the end, or an error that fails the exchange.
  std::string body;
  std::function<Result<std::size_t>(char* buffer, std::size_t size)> body_source;
  // How much `body_source` will produce, when known (0: unknown). Only the
  // progress display uses it; the body is sent as produced either way.
  std::size_t body_size_hint = 0;
  // Whether a long transfer may show its bytes on the terminal; not for
  // answers that are printed while they arrive (event streams), whose
  // lines a status line would break.
  bool show_progress = true;
  // Overall limit of the exchange (connection, request, response headers and
  // body); zero means none, leaving only the context's deadline.
  Duration timeout{};
  // Once the request may have reached the server, the end of the context no
  // longer stops the exchange; only `timeout` does. For requests whose
  // answer must not be lost, such as a token exchange that spends a
  // single-use refresh token.
  bool finish_once_sent = false;
  // Whether the answer may come gzipped, to be expanded on arrival. Off for
  // answers that go to a file, whose size must stay that of the bytes the
  // server sent: a small compressed answer can expand without bound.
  bool accept_compressed = true;

  bool has_body() const { return !body.empty() || static_cast<bool>(body_source); }
};

struct ResponseHead {
  int status = 0;
  std::string reason;  // the reason phrase; the standard text when the server sent none
  Headers headers;

  // "404 Not Found".
  std::string status_line() const;
  bool ok() const { return status >= 200 && status <= 299; }
};

// The standard reason phrase of a status, or empty.
std::string_view status_text(int status);

// A response with its body read into memory.
struct HttpResponse {
  ResponseHead head;
  std::string body;
  bool truncated = false;  // the body went on beyond what was read
};

}  // namespace tarn::client
