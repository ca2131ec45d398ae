// The agent protocol server: reads one JSON-RPC message a line, answers
// each on the output, runs tool calls on worker threads so that it keeps
// reading (a cancellation must reach a running call), and ends when its
// input closes and the calls in flight are done.
//
// Two revisions are spoken, chosen by what the client sends: the
// initialize handshake of 2025-11-25 (and the earlier revisions it
// negotiates down to), and the stateless 2026-07-28, where each request
// carries its protocol version and client capabilities in _meta and
// server/discover replaces the handshake.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/value.h"
#include "mcp/cli_runner.h"
#include "mcp/json_rpc.h"
#include "mcp/server_options.h"
#include "mcp/tool.h"
#include "util/context.h"
#include "util/writer.h"

namespace tarn::mcp {

inline constexpr std::string_view kStatelessRevision = "2026-07-28";
inline constexpr std::string_view kHandshakeRevision = "2025-11-25";

// The longest message line accepted.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;
// Calls that run at once; later ones wait their turn in a queue of bounded
// length, and a call beyond that is answered at once with kServerBusy.
inline constexpr std::size_t kMaxRunningCalls = 8;
inline constexpr std::size_t kMaxWaitingCalls = 64;
inline constexpr int kServerBusy = -32000;
// The largest tool result sent; a larger one is replaced by an error that
// says how large it was and how to ask for less.
inline constexpr std::size_t kMaxResultBytes = 4 * 1024 * 1024;

class Server {
 public:
  Server(ServerOptions options, CliRunner run, AppRunner run_app, Writer& out, std::string version, ContextPtr ctx);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Serves the messages read from `fd` until it ends, then waits for the
  // calls in flight.
  Error serve(int fd);

  // One message line; answers inline or starts a worker.
  void handle_line(std::string_view line);
  // Waits until no call is running.
  void wait_idle();

  const std::vector<Tool>& tools() const { return tools_; }

 private:
  struct Call {
    ContextPtr ctx;
    std::atomic<bool> cancelled{false};
  };
  struct Request {
    json::Value id;
    std::string method;
    json::Object params;
    bool stateless = false;
    json::Value progress_token;  // null: the client asked for none
  };
  // A call accepted for a worker, by its encoded request id.
  struct Job {
    Request request;
    std::shared_ptr<Call> call;
    std::string key;
  };

  void send(const std::string& line);
  // `ttl_ms` >= 0 marks a cacheable result of the stateless revision.
  void respond(const Request& request, json::Value result, int ttl_ms = -1);
  void fail(const json::Value& id, int code, std::string message, json::Value data = nullptr);
  void handle_request(Request request);
  void handle_notification(const Message& message);
  // Queues a call for the workers, or answers it with kServerBusy.
  void start_worker(Request request);
  void run_call(const Job& job);
  void work();
  json::Value run_tool(const Request& request, const ContextPtr& ctx);
  json::Value initialize_result(const json::Object& params) const;
  json::Value capabilities() const;
  json::Value server_info() const;
  ProgressFn progress_for(const json::Value& token, const std::shared_ptr<std::atomic<int>>& step);

  ServerOptions options_;
  CliRunner run_;
  AppRunner run_app_;
  Writer& out_;
  std::string version_;
  ContextPtr ctx_;
  std::vector<Tool> tools_;
  std::mutex chart_lock_;

  std::mutex out_mutex_;
  bool initialized_ = false;  // only touched by the reading thread

  std::mutex calls_mutex_;
  std::condition_variable calls_changed_;  // a call was queued or finished, or the server stops
  std::map<std::string, std::shared_ptr<Call>> calls_;  // running or waiting, by encoded request id
  std::deque<Job> waiting_;  // calls not yet taken by a worker
  std::size_t running_ = 0;  // calls a worker is running
  bool stopping_ = false;
  std::vector<std::thread> workers_;  // at most kMaxRunningCalls, started as calls arrive
};

// Every tool of the offered toolsets, in listing order.
std::vector<Tool> offered_tools(const ServerOptions& options);

}  // namespace tarn::mcp
