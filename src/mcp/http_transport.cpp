#include "mcp/http_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

#include "json/encode.h"
#include "mcp/http_guard.h"
#include "mcp/json_rpc.h"
#include "util/random.h"

namespace tarn::mcp {

namespace {

constexpr std::string_view kSessionHeader = "Mcp-Session-Id";
constexpr std::string_view kMetaVersionKey = "io.modelcontextprotocol/protocolVersion";
// Revisions a client may name in its MCP-Protocol-Version header.
constexpr std::string_view kHeaderRevisions[] = {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
// How often an exchange waiting for the server's next message looks whether
// its client hung up.
constexpr auto kHangUpPoll = std::chrono::milliseconds(200);
// How long a refused connection may read its refusal before it is closed.
constexpr auto kRefusalLinger = std::chrono::seconds(1);
// Open files kept for everything but arriving heads.
constexpr rlim_t kReservedFiles = 128;
// A body from this size up is given back to the system once answered.
constexpr std::size_t kLargeBodyBytes = 1024 * 1024;

using Headers = std::vector<std::pair<std::string, std::string>>;

std::string_view reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    default: return "Service Unavailable";
  }
}

// Writes all of `bytes`; false once the peer is gone (never a SIGPIPE).
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string head(int status, const Headers& headers) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_of(status)) + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // One exchange a connection: the answer's end is the connection's.
  text += "Connection: close\r\n\r\n";
  return text;
}

// A whole answer: its head, with the body's type and length, and the body.
std::string answer_bytes(int status, const std::string& body, Headers headers) {
  if (!body.empty()) {
    headers.emplace_back("Content-Type", "application/json");
    headers.emplace_back("Cache-Control", "no-store");
  }
  headers.emplace_back("Content-Length", std::to_string(body.size()));
  return head(status, headers) + body;
}

void reply(int fd, int status, const std::string& body, Headers headers = {}) {
  (void)write_all(fd, answer_bytes(status, body, std::move(headers)));
}

// The body of a refusal outside the protocol: a JSON-RPC error.
std::string refusal_body(const std::string& message) {
  return encode_error(nullptr, RpcError{kInvalidRequest, message, nullptr});
}

void refuse_with(int fd, int status, const std::string& message, Headers headers = {}) {
  reply(fd, status, refusal_body(message), std::move(headers));
}

bool media_type_is(const std::string* header, std::string_view type) {
  if (header == nullptr) return false;
  std::string value;
  for (char c : *header) value += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return value.compare(0, type.size(), type) == 0 &&
         (value.size() == type.size() || value[type.size()] == ';' || value[type.size()] == ' ');
}

// The client must take both kinds of answer (or say it takes anything).
bool accepts_both(const std::string* accept) {
  if (accept == nullptr) return false;
  if (accept->find("*/*") != std::string::npos) return true;
  return accept->find("application/json") != std::string::npos &&
         accept->find("text/event-stream") != std::string::npos;
}

// The messages of one request's exchange, in the order the server sends them.
class HttpExchange final : public Outbox {
 public:
  void send(const std::string& line, bool answer) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(Entry{line, answer, false});
    }
    changed_.notify_all();
  }
  void unanswered() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(Entry{{}, true, true});
    }
    changed_.notify_all();
  }

  bool closed() const override { return closed_; }

  struct Entry {
    std::string line;
    bool last = false;   // nothing follows
    bool empty = false;  // the request will get no answer (it was cancelled)
  };
  // The next message, watching meanwhile whether the client on `fd` hangs up.
  Entry next(int fd) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!changed_.wait_for(lock, kHangUpPoll, [this] { return !messages_.empty(); })) {
      if (!closed_ && hung_up(fd)) closed_ = true;
    }
    Entry entry = std::move(messages_.front());
    messages_.pop_front();
    return entry;
  }
  // The client is gone (a write to it failed).
  void close() { closed_ = true; }

 private:
  static bool hung_up(int fd) {
    pollfd ready{fd, POLLRDHUP, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> messages_;
  std::atomic<bool> closed_{false};
};

}  // namespace

HttpTransport::HttpTransport(Server& server, std::string secret, ContextPtr ctx)
    : server_(server), secret_(std::move(secret)), ctx_(std::move(ctx)) {}

HttpTransport::~HttpTransport() {
  std::unique_lock<std::mutex> lock(mutex_);
  connection_ended_.wait(lock, [this] { return connections_ == 0; });
  lock.unlock();
  for (const Arriving& a : arriving_) ::close(a.fd);
  for (const Closing& c : closing_) ::close(c.fd);
  if (listener_ >= 0) ::close(listener_);
}

Error HttpTransport::listen(int port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return Error::system("socket", "the HTTP listener", errno);
  int yes = 1;
  (void)::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Loopback only: nothing beyond this machine can connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return Error::system("bind", "127.0.0.1:" + std::to_string(port), errno);
  }
  if (::listen(listener_, 512) != 0) return Error::system("listen", "127.0.0.1:" + std::to_string(port), errno);
  socklen_t length = sizeof address;
  (void)::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  return {};
}

void HttpTransport::refuse_and_close(int fd, int status, const std::string& message) {
  Headers headers;
  if (status == 401) headers.emplace_back("WWW-Authenticate", "Bearer");
  // A short answer fits the socket's buffer; a peer that reads nothing
  // does not hold this thread.
  const std::string bytes = answer_bytes(status, refusal_body(message), std::move(headers));
  (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // Closed with unread bytes the refusal could be lost to a reset: its
  // sender gets a moment to read it while the rest is thrown away.
  ::shutdown(fd, SHUT_WR);
  closing_.push_back(Closing{fd, std::chrono::steady_clock::now() + kRefusalLinger});
}

void HttpTransport::accept_waiting(std::size_t arriving_cap) {
  // The oldest head still arriving gives way to a newer connection.
  const auto drop_oldest = [this] {
    ::close(arriving_.front().fd);
    arriving_.erase(arriving_.begin());
  };
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && !arriving_.empty()) {
        drop_oldest();  // out of files
        continue;
      }
      return;
    }
    if (arriving_.size() >= arriving_cap) drop_oldest();
    arriving_.push_back(Arriving{fd, std::chrono::steady_clock::now(), {}});
  }
}

bool HttpTransport::read_arriving(Arriving& connection) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      ::close(connection.fd);
      return false;
    }
    connection.received.append(buffer, static_cast<std::size_t>(n));
    // The head alone is read here; whatever follows waits in the socket.
    if (connection.received.size() > kMaxHeadBytes || connection.received.find("\r\n\r\n") != std::string::npos) {
      break;
    }
  }
  HeadScan scan = scan_head(connection.received, kMaxLineBytes);
  const int fd = connection.fd;
  if (scan.complete) {
    // The guard first: nobody without the secret learns more, or is read further.
    if (auto refusal = refuse(scan.request, secret_)) {
      refuse_and_close(fd, refusal->status, refusal->message);
      return false;
    }
  }
  switch (scan.problem) {
    case ReadProblem::None: break;
    case ReadProblem::Closed: break;
    case ReadProblem::Malformed: refuse_and_close(fd, 400, "not an HTTP/1.1 request"); return false;
    case ReadProblem::TooLarge: refuse_and_close(fd, 413, "the request is too large"); return false;
    case ReadProblem::Chunked: refuse_and_close(fd, 411, "send the body with a Content-Length"); return false;
  }
  if (!scan.complete) return true;
  scan.request.body = connection.received.substr(scan.head_bytes);
  admit(fd, std::move(scan.request), scan.body_bytes);
  return false;
}

void HttpTransport::admit(int fd, HttpRequest request, std::size_t body_bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (connections_ >= kMaxConnections) {
    lock.unlock();
    return refuse_and_close(fd, 503, "too many connections; try again once one has ended");
  }
  if (body_bytes > kMaxBufferedBodyBytes - body_bytes_) {
    lock.unlock();
    return refuse_and_close(fd, 503, "too many request bodies arriving at once; try again shortly");
  }
  ++connections_;
  body_bytes_ += body_bytes;
  lock.unlock();
  // The thread reads and answers with a blocking socket.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto ended = [this, fd, body_bytes] {
    ::close(fd);
    std::lock_guard<std::mutex> hold(mutex_);
    --connections_;
    body_bytes_ -= body_bytes;
    connection_ended_.notify_all();
  };
  try {
    std::thread([this, fd, body_bytes, ended, request = std::move(request)]() mutable {
      serve_connection(fd, std::move(request), body_bytes);
      ended();
      // A large body's memory goes back to the system, not to the heap's free lists.
      if (body_bytes >= kLargeBodyBytes) (void)::malloc_trim(0);
    }).detach();
  } catch (const std::system_error&) {
    refuse_with(fd, 503, "cannot start a thread for this connection");
    ended();
  }
}

Error HttpTransport::serve() {
  // Each arriving head holds an open file: as many as the limit allows.
  rlimit files{};
  std::size_t arriving_cap = kMaxArrivingHeads;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = std::min<rlim_t>(files.rlim_max, kMaxArrivingHeads + 2 * kReservedFiles);
      (void)::setrlimit(RLIMIT_NOFILE, &files);
      (void)::getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur != RLIM_INFINITY) {
      arriving_cap = files.rlim_cur > kReservedFiles
                         ? std::min<std::size_t>(kMaxArrivingHeads, files.rlim_cur - kReservedFiles)
                         : 1;
    }
  }
  std::vector<pollfd> watched;
  while (!ctx_->done()) {
    watched.clear();
    watched.push_back(pollfd{listener_, POLLIN, 0});
    for (const Arriving& a : arriving_) watched.push_back(pollfd{a.fd, POLLIN, 0});
    for (const Closing& c : closing_) watched.push_back(pollfd{c.fd, POLLIN, 0});
    int polled = ::poll(watched.data(), watched.size(), 100);
    const auto now = std::chrono::steady_clock::now();
    if (polled < 0 && errno != EINTR) break;
    // Refused connections: what they still send is thrown away until they close or their moment ends.
    std::vector<Closing> still_closing;
    for (std::size_t i = 0; i < closing_.size(); ++i) {
      const Closing& c = closing_[i];
      bool done = now >= c.until;
      if (!done && polled > 0 && watched[1 + arriving_.size() + i].revents != 0) {
        char sink[16384];
        ssize_t n;
        while ((n = ::recv(c.fd, sink, sizeof sink, 0)) > 0) {
        }
        done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      }
      if (done) {
        ::close(c.fd);
      } else {
        still_closing.push_back(c);
      }
    }
    closing_ = std::move(still_closing);
    // Heads: each read as its bytes come, within its deadline from the connection's start.
    std::vector<Arriving> still_arriving;
    for (std::size_t i = 0; i < arriving_.size(); ++i) {
      Arriving& a = arriving_[i];
      if (polled > 0 && watched[1 + i].revents != 0) {
        if (!read_arriving(a)) continue;
      }
      if (now - a.connected >= std::chrono::milliseconds(kHeadDeadlineMs)) {
        ::close(a.fd);
        continue;
      }
      still_arriving.push_back(std::move(a));
    }
    arriving_ = std::move(still_arriving);
    if (polled > 0 && watched[0].revents != 0) accept_waiting(arriving_cap);
  }
  // Nobody will answer a question any more; the calls still running finish.
  server_.stop_asking();
  std::unique_lock<std::mutex> lock(mutex_);
  connection_ended_.wait(lock, [this] { return connections_ == 0; });
  lock.unlock();
  server_.wait_idle();
  return {};
}

void HttpTransport::serve_connection(int fd, HttpRequest request, std::size_t body_bytes) {
  if (read_body(fd, request, body_bytes, ctx_, kRequestIdleMs) != ReadProblem::None) return;
  if (request.method == "POST") return answer_post(fd, request);
  if (request.method == "DELETE") return answer_delete(fd, request);
  // No stream of the server's own: it sends nothing but answers.
  refuse_with(fd, 405, "POST messages to this endpoint", {{"Allow", "POST, DELETE"}});
}

HttpTransport::Sessions::iterator HttpTransport::end_session(Sessions::iterator session) {
  // Questions waiting on it lapse, unperformed.
  session->second.session->end();
  return sessions_.erase(session);
}

std::shared_ptr<Session> HttpTransport::find_session(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sessions_.find(id);
  if (found == sessions_.end()) return nullptr;
  const auto now = std::chrono::steady_clock::now();
  if (now - found->second.used >= kSessionIdleLimit) {
    end_session(found);
    return nullptr;
  }
  found->second.used = now;
  return found->second.session;
}

void HttpTransport::make_room_for_session() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = now - it->second.used >= kSessionIdleLimit ? end_session(it) : std::next(it);
  }
  if (sessions_.size() < kMaxSessions) return;
  end_session(std::min_element(sessions_.begin(), sessions_.end(),
                               [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
}

void HttpTransport::answer_post(int fd, const HttpRequest& request) {
  if (!media_type_is(request.header("content-type"), "application/json")) {
    return refuse_with(fd, 415, "send messages as application/json");
  }
  if (!accepts_both(request.header("accept"))) {
    return refuse_with(fd, 406, "the Accept header must list application/json and text/event-stream");
  }
  if (const std::string* version = request.header("mcp-protocol-version")) {
    bool known = false;
    for (std::string_view r : kHeaderRevisions) known = known || *version == r;
    if (!known) return refuse_with(fd, 400, "unsupported MCP-Protocol-Version " + *version);
  }
  Decoded decoded = decode_message(request.body);
  if (decoded.malformed) {
    return reply(fd, 400, encode_error(decoded.malformed->id, decoded.malformed->error));
  }
  const Message& message = *decoded.message;
  const json::Value* meta = message.params.is_object() ? message.params.find("_meta") : nullptr;
  const bool stateless = meta != nullptr && meta->is_object() && meta->find(kMetaVersionKey) != nullptr;

  std::shared_ptr<Session> session;
  std::string new_session;
  const std::string* session_id = request.header("mcp-session-id");
  if (stateless) {
    session = std::make_shared<Session>();  // each request carries what it needs
  } else if (message.kind == Message::Kind::Request && message.method == "initialize") {
    session = std::make_shared<Session>();
    new_session = random_hex(16);
  } else if (session_id == nullptr) {
    return refuse_with(fd, 400, "send the " + std::string(kSessionHeader) + " header that initialize answered with");
  } else {
    session = find_session(*session_id);
    if (session == nullptr) return refuse_with(fd, 404, "unknown session; initialize again");
  }

  auto exchange = std::make_shared<HttpExchange>();
  if (server_.handle_message(request.body, exchange, session) == Server::Exchange::None) {
    return reply(fd, 202, "");
  }
  Headers headers;
  // The handshake is answered at once: a session exists once it succeeded.
  if (!new_session.empty() && session->initialized()) {
    std::lock_guard<std::mutex> lock(mutex_);
    make_room_for_session();
    sessions_[new_session] = SessionEntry{session, std::chrono::steady_clock::now()};
    headers.emplace_back(std::string(kSessionHeader), new_session);
  }
  HttpExchange::Entry entry = exchange->next(fd);
  if (entry.empty) return reply(fd, 202, "", std::move(headers));
  if (entry.last) return reply(fd, 200, entry.line, std::move(headers));
  // Something comes before the answer: the answer becomes an event stream.
  headers.emplace_back("Content-Type", "text/event-stream");
  headers.emplace_back("Cache-Control", "no-store");
  if (!write_all(fd, head(200, headers))) exchange->close();
  for (;;) {
    // Once the client has gone, the rest is read and dropped, so the call
    // ends as it would; a question it was asked lapses.
    if (!entry.empty && !exchange->closed() && !write_all(fd, "event: message\ndata: " + entry.line + "\n\n")) {
      exchange->close();
    }
    if (entry.last) return;
    entry = exchange->next(fd);
  }
}

void HttpTransport::answer_delete(int fd, const HttpRequest& request) {
  const std::string* session_id = request.header("mcp-session-id");
  if (session_id == nullptr) return refuse_with(fd, 400, "name the session to end in " + std::string(kSessionHeader));
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(*session_id);
    if (found != sessions_.end()) {
      end_session(found);
      ended = true;
    }
  }
  if (!ended) return refuse_with(fd, 404, "unknown session");
  reply(fd, 200, "");
}

}  // namespace tarn::mcp
