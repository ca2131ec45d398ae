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
//
// The transport is outside: each message comes with the outbox its answers
// go to and the session it belongs to (one of each for stdio; an HTTP
// request's answer and its Mcp-Session-Id for HTTP).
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

#include "cli/builtin_command.h"
#include "json/value.h"
#include "mcp/cli_runner.h"
#include "mcp/confirmation.h"
#include "mcp/json_rpc.h"
#include "mcp/outbox.h"
#include "mcp/server_options.h"
#include "mcp/session.h"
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
  // `commands`: the built-in commands, whose declarations offer the read tools.
  Server(ServerOptions options, cli::CommandTable commands, AppRunner run_app, Writer& out, std::string version,
         ContextPtr ctx);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Serves the messages read from `fd` until it ends, then waits for the
  // calls in flight.
  Error serve(int fd);

  // What a message asks of its transport.
  enum class Exchange {
    Answer,  // an answer will be sent to its outbox (perhaps after notifications)
    None,    // a notification or a response: nothing will be sent
  };
  // One message from a client; answers inline or starts a worker.
  Exchange handle_message(std::string_view line, const std::shared_ptr<Outbox>& outbox,
                          const std::shared_ptr<Session>& session);
  // One message line of the stdio transport.
  void handle_line(std::string_view line) { handle_message(line, stdio_outbox_, stdio_session_); }
  // Ends every wait for a client's answer (its input has closed): the
  // questions count as unanswered.
  void stop_asking();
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
    bool elicits = false;        // the stateless client can ask its user (its _meta says so)
    bool renders_views = false;  // the stateless client renders MCP Apps views (its _meta says so)
    json::Value progress_token;  // null: the client asked for none
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<Session> session;
  };
  // A question sent to the client, waiting for its response. Only the
  // session it went through may answer, and only once: a later or foreign
  // answer is ignored.
  struct Ask {
    std::shared_ptr<Session> asked;
    bool answered = false;
    json::Value result;  // null: the client answered with an error
  };
  // A call accepted for a worker, by its encoded request id.
  struct Job {
    Request request;
    std::shared_ptr<Call> call;
    std::string key;
  };

  // `ttl_ms` >= 0 marks a cacheable result of the stateless revision.
  void respond(const Request& request, json::Value result, int ttl_ms = -1);
  void fail(Outbox& outbox, const json::Value& id, int code, std::string message, json::Value data = nullptr);
  void fail(const Request& request, int code, std::string message, json::Value data = nullptr) {
    fail(*request.outbox, request.id, code, std::move(message), std::move(data));
  }
  void handle_response(const Message& message, const std::shared_ptr<Session>& session);
  ConfirmFn confirm_for(const Request& request, const ContextPtr& ctx);
  Confirmation ask_in_round_trip(const Request& request, const std::string& message);
  Confirmation ask_and_wait(const Request& request, const ContextPtr& ctx, const std::string& message);
  void handle_request(Request request);
  void handle_notification(const Message& message);

  // One method of the protocol: its name, whether a session must be
  // initialized first (a stateless request needs none), and its handler.
  struct Method {
    std::string_view name;
    bool needs_initialize = true;
    void (Server::*handle)(Request request);
  };
  static const Method kMethods[];
  void on_initialize(Request request);
  void on_ping(Request request);
  void on_discover(Request request);
  void on_set_log_level(Request request);
  void on_list_tools(Request request);
  void on_call_tool(Request request);
  void on_list_resources(Request request);
  void on_list_resource_templates(Request request);
  void on_read_resource(Request request);
  void on_list_prompts(Request request);
  void on_get_prompt(Request request);
  // Queues a call for the workers, or answers it with kServerBusy.
  void start_worker(Request request);
  // Starts a worker when the calls waiting outnumber the idle ones and the
  // cap allows; with calls_mutex_ held. False when none could be started.
  bool add_worker_if_needed();
  // A call waiting for its person gives up its place among the running
  // ones, so reads go on meanwhile, and takes one again once answered.
  void park_call();
  void unpark_call();
  void run_call(const Job& job);
  void work();
  json::Value run_tool(const Request& request, const ContextPtr& ctx);
  json::Value initialize_result(const std::string& agreed) const;
  json::Value capabilities() const;
  // With the icons where a client learns of the server (initialize,
  // server/discover), not in the _meta of every stateless answer.
  json::Value server_info(bool with_icons = false) const;
  ProgressFn progress_for(const json::Value& token, const std::shared_ptr<std::atomic<int>>& step,
                          const std::shared_ptr<Outbox>& outbox);

  ServerOptions options_;
  AppRunner run_app_;
  Writer& out_;
  std::string version_;
  ContextPtr ctx_;
  std::vector<Tool> tools_;
  std::mutex chart_lock_;

  std::shared_ptr<LineOutbox> stdio_outbox_;
  std::shared_ptr<Session> stdio_session_ = std::make_shared<Session>();
  std::mutex progress_mutex_;  // progress steps reach the client in the order they are numbered
  PendingConfirmations confirmations_;

  std::mutex asks_mutex_;
  std::condition_variable asks_changed_;  // an answer came, or the client went away
  std::map<std::string, std::shared_ptr<Ask>> asks_;  // by encoded request id
  bool stop_asking_ = false;

  std::mutex calls_mutex_;
  std::condition_variable calls_changed_;  // a call was queued or finished, or the server stops
  std::map<std::string, std::shared_ptr<Call>> calls_;  // running or waiting, by encoded request id
  std::deque<Job> waiting_;  // calls not yet taken by a worker
  std::size_t running_ = 0;  // calls a worker is running
  std::size_t parked_ = 0;   // calls a worker holds while they wait for a person
  bool stopping_ = false;
  // Started as calls arrive: at most kMaxRunningCalls besides those parked.
  std::vector<std::thread> workers_;
};

// Every tool of the offered toolsets, in listing order.
std::vector<Tool> offered_tools(const ServerOptions& options, cli::CommandTable commands);

}  // namespace tarn::mcp
