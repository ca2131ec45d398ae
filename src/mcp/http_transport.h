// The Streamable HTTP transport (revision 2025-11-25) of the agent server,
// for hosts that connect by address: one endpoint on a loopback address,
// where a POST carries one message. A request is answered with JSON, or with
// an event stream when notifications or questions to the client come before
// its answer; a notification or response is acknowledged with 202. A client
// of the handshake gets an Mcp-Session-Id at initialize and sends it back;
// the stateless revision needs none. Every request must pass the guard
// (http_guard.h) first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mcp/http_request.h"
#include "mcp/server.h"
#include "mcp/session.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::mcp {

// Connections served at once; one more is answered 503 and closed.
inline constexpr std::size_t kMaxConnections = 32;
// Sessions kept at once; an initialize beyond them is answered 503.
inline constexpr std::size_t kMaxSessions = 256;
// How long a connection may stay quiet while its request is read.
inline constexpr int kRequestIdleMs = 30000;

class HttpTransport {
 public:
  HttpTransport(Server& server, std::string secret, ContextPtr ctx);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port the system picks).
  Error listen(int port);
  int port() const { return port_; }
  // Serves until the context ends, then waits for the connections open.
  Error serve();

 private:
  void serve_connection(int fd);
  void answer_post(int fd, const HttpRequest& request);
  void answer_delete(int fd, const HttpRequest& request);

  Server& server_;
  std::string secret_;
  ContextPtr ctx_;
  int listener_ = -1;
  int port_ = 0;

  std::mutex mutex_;
  std::condition_variable connection_ended_;
  std::size_t connections_ = 0;
  std::map<std::string, std::shared_ptr<Session>> sessions_;  // by Mcp-Session-Id
};

}  // namespace tarn::mcp
