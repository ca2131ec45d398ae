#include "mcp/http_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

void reply(int fd, int status, const std::string& body, Headers headers = {}) {
  if (!body.empty()) {
    headers.emplace_back("Content-Type", "application/json");
    headers.emplace_back("Cache-Control", "no-store");
  }
  headers.emplace_back("Content-Length", std::to_string(body.size()));
  (void)write_all(fd, head(status, headers) + body);
}

// A refusal outside the protocol, with a JSON-RPC error as its body.
void refuse_with(int fd, int status, const std::string& message, Headers headers = {}) {
  reply(fd, status, encode_error(nullptr, RpcError{kInvalidRequest, message, nullptr}), std::move(headers));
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

  struct Entry {
    std::string line;
    bool last = false;   // nothing follows
    bool empty = false;  // the request will get no answer (it was cancelled)
  };
  Entry next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !messages_.empty(); });
    Entry entry = std::move(messages_.front());
    messages_.pop_front();
    return entry;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> messages_;
};

}  // namespace

HttpTransport::HttpTransport(Server& server, std::string secret, ContextPtr ctx)
    : server_(server), secret_(std::move(secret)), ctx_(std::move(ctx)) {}

HttpTransport::~HttpTransport() {
  std::unique_lock<std::mutex> lock(mutex_);
  connection_ended_.wait(lock, [this] { return connections_ == 0; });
  lock.unlock();
  if (listener_ >= 0) ::close(listener_);
}

Error HttpTransport::listen(int port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
  if (::listen(listener_, 64) != 0) return Error::system("listen", "127.0.0.1:" + std::to_string(port), errno);
  socklen_t length = sizeof address;
  (void)::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  return {};
}

Error HttpTransport::serve() {
  while (!ctx_->done()) {
    pollfd ready{listener_, POLLIN, 0};
    int polled = ::poll(&ready, 1, 250);
    if (polled <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    if (connections_ >= kMaxConnections) {
      lock.unlock();
      refuse_with(fd, 503, "too many connections; try again once one has ended");
      ::close(fd);
      continue;
    }
    ++connections_;
    lock.unlock();
    try {
      std::thread([this, fd] {
        serve_connection(fd);
        ::close(fd);
        std::lock_guard<std::mutex> hold(mutex_);
        --connections_;
        connection_ended_.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      refuse_with(fd, 503, "cannot start a thread for this connection");
      ::close(fd);
      std::lock_guard<std::mutex> hold(mutex_);
      --connections_;
      connection_ended_.notify_all();
    }
  }
  // Nobody will answer a question any more; the calls still running finish.
  server_.stop_asking();
  std::unique_lock<std::mutex> lock(mutex_);
  connection_ended_.wait(lock, [this] { return connections_ == 0; });
  lock.unlock();
  server_.wait_idle();
  return {};
}

void HttpTransport::serve_connection(int fd) {
  ReadRequest read = read_request(fd, kMaxLineBytes, ctx_, kRequestIdleMs);
  switch (read.problem) {
    case ReadProblem::None: break;
    case ReadProblem::Closed: return;
    case ReadProblem::Malformed: return refuse_with(fd, 400, "not an HTTP/1.1 request");
    case ReadProblem::TooLarge: return refuse_with(fd, 413, "the request is too large");
    case ReadProblem::Chunked: return refuse_with(fd, 411, "send the body with a Content-Length");
  }
  const HttpRequest& request = read.request;
  if (auto refusal = refuse(request, secret_)) {
    Headers headers;
    if (refusal->status == 401) headers.emplace_back("WWW-Authenticate", "Bearer");
    return refuse_with(fd, refusal->status, refusal->message, std::move(headers));
  }
  if (request.method == "POST") return answer_post(fd, request);
  if (request.method == "DELETE") return answer_delete(fd, request);
  // No stream of the server's own: it sends nothing but answers.
  refuse_with(fd, 405, "POST messages to this endpoint", {{"Allow", "POST, DELETE"}});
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
    std::lock_guard<std::mutex> lock(mutex_);
    if (sessions_.size() >= kMaxSessions) {
      return refuse_with(fd, 503, "too many sessions; end one with DELETE first");
    }
    session = std::make_shared<Session>();
    new_session = random_hex(16);
  } else if (session_id == nullptr) {
    return refuse_with(fd, 400, "send the " + std::string(kSessionHeader) + " header that initialize answered with");
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(*session_id);
    if (found == sessions_.end()) return refuse_with(fd, 404, "unknown session; initialize again");
    session = found->second;
  }

  auto exchange = std::make_shared<HttpExchange>();
  if (server_.handle_message(request.body, exchange, session) == Server::Exchange::None) {
    return reply(fd, 202, "");
  }
  Headers headers;
  // The handshake is answered at once: a session exists once it succeeded.
  if (!new_session.empty() && session->initialized()) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_[new_session] = session;
    headers.emplace_back(std::string(kSessionHeader), new_session);
  }
  HttpExchange::Entry entry = exchange->next();
  if (entry.empty) return reply(fd, 202, "", std::move(headers));
  if (entry.last) return reply(fd, 200, entry.line, std::move(headers));
  // Something comes before the answer: the answer becomes an event stream.
  headers.emplace_back("Content-Type", "text/event-stream");
  headers.emplace_back("Cache-Control", "no-store");
  bool open = write_all(fd, head(200, headers));
  for (;;) {
    // Once the client has gone, the rest is read and dropped, so the call ends as it would.
    if (!entry.empty) open = open && write_all(fd, "event: message\ndata: " + entry.line + "\n\n");
    if (entry.last) return;
    entry = exchange->next();
  }
}

void HttpTransport::answer_delete(int fd, const HttpRequest& request) {
  const std::string* session_id = request.header("mcp-session-id");
  if (session_id == nullptr) return refuse_with(fd, 400, "name the session to end in " + std::string(kSessionHeader));
  std::lock_guard<std::mutex> lock(mutex_);
  if (sessions_.erase(*session_id) == 0) return refuse_with(fd, 404, "unknown session");
  reply(fd, 200, "");
}

}  // namespace tarn::mcp
