// The Streamable HTTP transport (revision 2025-11-25) of the agent server,
// for hosts that connect by address: one endpoint on a loopback address,
// where a POST carries one message. A request is answered with JSON, or with
// an event stream when notifications or questions to the client come before
// its answer; a notification or response is acknowledged with 202. A client
// of the handshake gets an Mcp-Session-Id at initialize and sends it back;
// the stateless revision needs none. Every request must pass the guard
// (http_guard.h) on its head alone, before its body is read or a thread is
// spent on it: heads are read by the accepting thread, by poll.
#pragma once

#include <atomic>
#include <chrono>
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

// Connections whose request passed the guard, served at once; one more is
// answered 503 and closed.
inline constexpr std::size_t kMaxConnections = 32;
// Connections whose request head is still arriving, read by the accepting
// thread alone; beyond them the oldest gives way to the newest, so that
// idle or slow connections never keep a client with the secret out.
inline constexpr std::size_t kMaxArrivingHeads = 1024;
// How long after connecting a request head may take to arrive, however
// slowly its bytes come.
inline constexpr int kHeadDeadlineMs = 10000;
// How long a connection may stay quiet while its body is read.
inline constexpr int kRequestIdleMs = 30000;
// Body bytes held at once across every connection; a request whose body
// does not fit beside the others is answered 503.
inline constexpr std::size_t kMaxBufferedBodyBytes = 64 * 1024 * 1024;
// Sessions kept at once; at the cap, an initialize ends the least recently
// used one.
inline constexpr std::size_t kMaxSessions = 256;
// A session unused this long ends.
inline constexpr std::chrono::minutes kSessionIdleLimit{60};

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
  using TimePoint = std::chrono::steady_clock::time_point;
  // A connection whose request head has not arrived whole.
  struct Arriving {
    int fd = -1;
    TimePoint connected;
    std::string received;
  };
  // A refused connection, given a moment to read its refusal before it closes.
  struct Closing {
    int fd = -1;
    TimePoint until;
  };
  struct SessionEntry {
    std::shared_ptr<Session> session;
    TimePoint used;
  };

  void accept_waiting(std::size_t arriving_cap);
  // Reads what `connection` sent; false when it is done with (admitted,
  // refused or gone).
  bool read_arriving(Arriving& connection);
  void refuse_and_close(int fd, int status, const std::string& message);
  // Hands a request that passed the guard to a thread of its own.
  void admit(int fd, HttpRequest request, std::size_t body_bytes);
  void serve_connection(int fd, HttpRequest request, std::size_t body_bytes);
  void answer_post(int fd, const HttpRequest& request);
  void answer_delete(int fd, const HttpRequest& request);
  using Sessions = std::map<std::string, SessionEntry>;
  // Ends `session` (its questions lapse) and forgets it; with mutex_ held.
  Sessions::iterator end_session(Sessions::iterator session);
  // The session named, made recently used; nullptr when unknown.
  std::shared_ptr<Session> find_session(const std::string& id);
  // Room for a new session: idle ones end, and at the cap the least
  // recently used. With mutex_ held.
  void make_room_for_session();

  Server& server_;
  std::string secret_;
  ContextPtr ctx_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<Arriving> arriving_;  // the accepting thread's alone
  std::vector<Closing> closing_;    // the accepting thread's alone

  std::mutex mutex_;
  std::condition_variable connection_ended_;
  std::size_t connections_ = 0;   // admitted connections open
  std::size_t body_bytes_ = 0;    // body bytes the admitted connections hold
  Sessions sessions_;  // by Mcp-Session-Id
};

}  // namespace tarn::mcp
