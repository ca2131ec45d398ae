#include "mcp/server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "json/encode.h"
#include "mcp/apps.h"
#include "mcp/catalog_tools.h"
#include "mcp/guidance.h"
#include "mcp/icons.h"
#include "mcp/read_tools.h"
#include "util/clock.h"
#include "util/duration.h"
#include "util/random.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr std::string_view kServerInfoKey = "io.modelcontextprotocol/serverInfo";
// Handshake revisions this server agrees to; others are answered with the newest.
constexpr std::string_view kHandshakeRevisions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
// Lists change only when the server restarts with other flags.
constexpr int kListTtlMs = 300000;
// An unknown resource, as the handshake revisions report it.
constexpr int kResourceNotFound = -32002;
constexpr auto kHeartbeat = std::chrono::seconds(1);
// How often a call waiting for its user looks whether it was cancelled.
constexpr auto kAskPoll = std::chrono::milliseconds(100);
constexpr std::string_view kLogLevels[] = {"debug", "info",     "notice", "warning",
                                           "error", "critical", "alert",  "emergency"};

json::Array supported_versions() {
  json::Array versions;
  versions.push_back(json::Value(kStatelessRevision));
  for (std::string_view v : kHandshakeRevisions) versions.push_back(json::Value(v));
  return versions;
}

const json::Object& object_or_empty(const json::Value* value) {
  static const json::Object kEmpty;
  return value != nullptr && value->is_object() ? value->as_object() : kEmpty;
}

// Sends a heartbeat through `progress` every second until stopped, so a
// client sees a long wait is alive.
class Heartbeat {
 public:
  explicit Heartbeat(ProgressFn progress) {
    if (!progress) return;
    thread_ = std::thread([this, progress = std::move(progress)] {
      const auto start = std::chrono::steady_clock::now();
      std::unique_lock<std::mutex> lock(mutex_);
      while (!cv_.wait_for(lock, kHeartbeat, [this] { return stopped_; })) {
        auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        progress("still running after " + std::to_string(seconds) + "s");
      }
    });
  }
  ~Heartbeat() { stop(); }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace

std::vector<Tool> offered_tools(const ServerOptions& options, cli::CommandTable commands) {
  std::vector<Tool> tools;
  for (Tool& t : read_tools(commands)) {
    if (options.offers(t.toolset)) tools.push_back(std::move(t));
  }
  if (options.offers("catalog")) {
    for (Tool& t : catalog_tools(options)) tools.push_back(std::move(t));
  }
  return tools;
}

Server::Server(ServerOptions options, cli::CommandTable commands, AppRunner run_app, Writer& out,
               std::string version, ContextPtr ctx)
    : options_(std::move(options)),
      run_app_(std::move(run_app)),
      out_(out),
      version_(std::move(version)),
      ctx_(std::move(ctx)),
      tools_(offered_tools(options_, commands)),
      stdio_outbox_(std::make_shared<LineOutbox>(out_)),
      confirmations_(system_clock()) {}

Server::~Server() {
  wait_idle();
  {
    std::lock_guard<std::mutex> lock(calls_mutex_);
    stopping_ = true;
  }
  calls_changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void Server::fail(Outbox& outbox, const json::Value& id, int code, std::string message, json::Value data) {
  outbox.send(encode_error(id, RpcError{code, std::move(message), std::move(data)}), true);
}

json::Value Server::server_info(bool with_icons) const {
  json::Object info = json::Object::record({{"name", "tarn"}, {"title", "Tarn"}, {"version", version_}});
  if (with_icons) info.set("icons", server_icons());
  return info;
}

json::Value Server::capabilities() const {
  return json::Object::record({{"tools", json::Object{{"listChanged", false}}},
                               {"resources", json::Object{{"listChanged", false}, {"subscribe", false}}},
                               {"prompts", json::Object{{"listChanged", false}}},
                               {"logging", json::Object()},
                               {"extensions", json::Object{{kAppsExtension, apps_extension_settings()}}}});
}

void Server::respond(const Request& request, json::Value result, int ttl_ms) {
  if (request.stateless) {
    json::Object& r = result.as_object();
    // A call waiting for its user's answer says so itself ("input_required").
    if (!r.contains("resultType")) r.set("resultType", "complete");
    if (ttl_ms >= 0) {
      r.set("ttlMs", ttl_ms);
      r.set("cacheScope", "private");
    }
    json::Object meta = r.find("_meta") != nullptr ? r.find("_meta")->as_object() : json::Object();
    meta.set(kServerInfoKey, server_info(request.method == "server/discover"));
    r.set("_meta", std::move(meta));
  }
  std::string line = encode_result(request.id, std::move(result));
  // A tool result is measured as it is sent: one too large becomes an
  // error that says so (encoded again only then).
  if (line.size() > kMaxResultBytes && request.method == "tools/call") {
    return respond(request,
                   error_result(CommandError(
                       "result_too_large", "the result is " + std::to_string(line.size()) + " bytes, more than the " +
                                               std::to_string(kMaxResultBytes) +
                                               " bytes one answer may carry; ask for less: select fields, a shorter "
                                               "date range, fewer rows, or leave out all")),
                   ttl_ms);
  }
  request.outbox->send(line, true);
}

json::Value Server::initialize_result(const std::string& agreed) const {
  return json::Object::record({{"protocolVersion", agreed},
                               {"capabilities", capabilities()},
                               {"serverInfo", server_info(true)},
                               {"instructions", server_instructions(options_)}});
}

Server::Exchange Server::handle_message(std::string_view line, const std::shared_ptr<Outbox>& outbox,
                                        const std::shared_ptr<Session>& session) {
  line = trim(line);
  if (line.empty()) return Exchange::None;
  Decoded decoded = decode_message(line);
  if (decoded.malformed) {
    outbox->send(encode_error(decoded.malformed->id, decoded.malformed->error), true);
    return Exchange::Answer;
  }
  Message& message = *decoded.message;
  if (message.kind == Message::Kind::Response) {
    handle_response(message, session);
    return Exchange::None;
  }
  if (message.kind == Message::Kind::Notification) {
    handle_notification(message);
    return Exchange::None;
  }

  Request request;
  request.id = message.id;
  request.method = message.method;
  request.outbox = outbox;
  request.session = session;
  if (message.params.is_object()) request.params = message.params.as_object();
  const json::Value* meta = request.params.find("_meta");
  if (meta != nullptr && !meta->is_object()) {
    fail(request, kInvalidParams, "_meta must be an object");
    return Exchange::Answer;
  }
  const json::Object& meta_object = object_or_empty(meta);
  if (const json::Value* version = meta_object.find(kVersionKey)) {
    std::string requested = version->is_string() ? std::string(version->as_string()) : json::encode(*version);
    if (requested != kStatelessRevision) {
      fail(request, kUnsupportedProtocolVersion, "unsupported protocol version",
           json::Object::record({{"supported", supported_versions()}, {"requested", requested}}));
      return Exchange::Answer;
    }
    const json::Value* capabilities = meta_object.find(kCapabilitiesKey);
    if (capabilities == nullptr || !capabilities->is_object()) {
      fail(request, kInvalidParams, "_meta needs \"" + std::string(kCapabilitiesKey) + "\" (an object)");
      return Exchange::Answer;
    }
    request.stateless = true;
    request.elicits = elicits_by_form(*capabilities);
    request.renders_views = renders_views(*capabilities);
  }
  if (const json::Value* token = meta_object.find("progressToken");
      token != nullptr && (token->is_string() || token->is_number())) {
    request.progress_token = *token;
  }
  handle_request(std::move(request));
  return Exchange::Answer;
}

// The methods this server answers; like the command table, one row each.
const Server::Method Server::kMethods[] = {
    {"initialize", false, &Server::on_initialize},
    {"ping", false, &Server::on_ping},
    {"server/discover", false, &Server::on_discover},
    {"logging/setLevel", true, &Server::on_set_log_level},
    {"tools/list", true, &Server::on_list_tools},
    {"tools/call", true, &Server::on_call_tool},
    {"resources/list", true, &Server::on_list_resources},
    {"resources/templates/list", true, &Server::on_list_resource_templates},
    {"resources/read", true, &Server::on_read_resource},
    {"prompts/list", true, &Server::on_list_prompts},
    {"prompts/get", true, &Server::on_get_prompt},
};

void Server::handle_request(Request request) {
  const Method* method = nullptr;
  for (const Method& m : kMethods) {
    if (m.name == request.method) method = &m;
  }
  // An unknown method is refused as not initialized until the session is.
  if ((method == nullptr || method->needs_initialize) && !request.stateless && !request.session->initialized()) {
    return fail(request, kInvalidRequest,
                "not initialized: send initialize first, or the protocol version " + std::string(kStatelessRevision) +
                    " in _meta");
  }
  if (method == nullptr) return fail(request, kMethodNotFound, "method not found: " + request.method);
  (this->*method->handle)(std::move(request));
}

void Server::on_initialize(Request request) {
  const json::Value* version = request.params.find("protocolVersion");
  if (version == nullptr || !version->is_string()) {
    return fail(request, kInvalidParams, "initialize needs protocolVersion (a text)");
  }
  std::string agreed(kHandshakeRevisions[0]);
  for (std::string_view v : kHandshakeRevisions) {
    if (v == version->as_string()) agreed = std::string(v);
  }
  const json::Value* capabilities = request.params.find("capabilities");
  request.session->initialize(agreed, capabilities != nullptr && elicits_by_form(*capabilities),
                              capabilities != nullptr && renders_views(*capabilities));
  respond(request, initialize_result(agreed));
}

void Server::on_ping(Request request) { respond(request, json::Object()); }

void Server::on_discover(Request request) {
  respond(request,
          json::Object::record({{"supportedVersions", supported_versions()},
                                {"capabilities", capabilities()},
                                {"instructions", server_instructions(options_)}}),
          kListTtlMs);
}

void Server::on_set_log_level(Request request) {
  // Accepted for clients that set it; this server sends no log messages.
  const json::Value* level = request.params.find("level");
  bool known = false;
  for (std::string_view l : kLogLevels) {
    known = known || (level != nullptr && level->is_string() && level->as_string() == l);
  }
  if (!known) {
    return fail(request, kInvalidParams,
                "logging/setLevel needs a level: debug, info, notice, warning, error, critical, alert or emergency");
  }
  respond(request, json::Object());
}

void Server::on_list_tools(Request request) {
  const bool views = request.stateless ? request.renders_views : request.session->renders_views();
  json::Array tools;
  for (const Tool& t : tools_) tools.push_back(t.to_json(views));
  respond(request, json::Object::record({{"tools", std::move(tools)}}), kListTtlMs);
}

void Server::on_call_tool(Request request) {
  const json::Value* name = request.params.find("name");
  if (name == nullptr || !name->is_string()) return fail(request, kInvalidParams, "tools/call needs a tool name");
  bool known = false;
  for (const Tool& t : tools_) known = known || t.name == name->as_string();
  if (!known) return fail(request, kInvalidParams, "unknown tool \"" + std::string(name->as_string()) + "\"");
  const json::Value* arguments = request.params.find("arguments");
  if (arguments != nullptr && !arguments->is_object()) {
    return fail(request, kInvalidParams, "tool arguments must be an object");
  }
  start_worker(std::move(request));
}

void Server::on_list_resources(Request request) { respond(request, resource_list(), kListTtlMs); }

void Server::on_list_resource_templates(Request request) {
  respond(request, resource_template_list(), kListTtlMs);
}

void Server::on_read_resource(Request request) {
  const json::Value* uri = request.params.find("uri");
  if (uri == nullptr || !uri->is_string()) return fail(request, kInvalidParams, "resources/read needs a uri");
  start_worker(std::move(request));
}

void Server::on_list_prompts(Request request) { respond(request, prompt_list(), kListTtlMs); }

void Server::on_get_prompt(Request request) {
  const json::Value* name = request.params.find("name");
  if (name == nullptr || !name->is_string()) return fail(request, kInvalidParams, "prompts/get needs a name");
  const json::Value* arguments = request.params.find("arguments");
  if (arguments != nullptr && !arguments->is_object()) {
    return fail(request, kInvalidParams, "prompt arguments must be an object");
  }
  std::string problem;
  auto prompt = get_prompt(std::string(name->as_string()), object_or_empty(arguments), &problem);
  if (!prompt) return fail(request, kInvalidParams, "unknown prompt \"" + std::string(name->as_string()) + "\"");
  if (!problem.empty()) return fail(request, kInvalidParams, problem);
  respond(request, std::move(*prompt));
}

void Server::handle_notification(const Message& message) {
  if (message.method != "notifications/cancelled") return;  // initialized, progress, roots: nothing to do
  const json::Value* id = message.params.is_object() ? message.params.find("requestId") : nullptr;
  if (id == nullptr) return;
  const std::string key = json::encode(*id);
  std::lock_guard<std::mutex> lock(calls_mutex_);
  auto found = calls_.find(key);
  if (found == calls_.end()) return;  // finished already, or never known
  found->second->cancelled = true;
  found->second->ctx->cancel();
  // A call still waiting for a worker gives up its place at once.
  auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) { return job.key == key; });
  if (waiting != waiting_.end()) {
    waiting->request.outbox->unanswered();
    waiting_.erase(waiting);
    calls_.erase(found);
    calls_changed_.notify_all();
  }
}

void Server::handle_response(const Message& message, const std::shared_ptr<Session>& session) {
  std::lock_guard<std::mutex> lock(asks_mutex_);
  auto found = asks_.find(json::encode(message.id));
  if (found == asks_.end()) return;  // not asked, or no longer waited for
  Ask& ask = *found->second;
  // The first answer is final, and only the session asked may give it.
  if (ask.answered || ask.asked != session) return;
  ask.answered = true;
  ask.result = message.result;
  asks_changed_.notify_all();
}

void Server::stop_asking() {
  {
    std::lock_guard<std::mutex> lock(asks_mutex_);
    stop_asking_ = true;
  }
  asks_changed_.notify_all();
}

ConfirmFn Server::confirm_for(const Request& request, const ContextPtr& ctx) {
  return [this, &request, ctx](const std::string& message) {
    if (request.stateless) return ask_in_round_trip(request, message);
    if (!request.session->elicits()) return Confirmation{};
    return ask_and_wait(request, ctx, message);
  };
}

Confirmation Server::ask_in_round_trip(const Request& request, const std::string& message) {
  if (!request.elicits) return Confirmation{};
  const json::Object& arguments = object_or_empty(request.params.find("arguments"));
  const auto digest = call_digest(std::string(request.params.find("name")->as_string()), arguments);
  if (!digest) return Confirmation{Consent::Refused, json::Value(digest.error().message())};
  if (const json::Value* state = request.params.find("requestState")) {
    // The answer to a question asked before: valid once, for this call only.
    if (!state->is_string() || !confirmations_.redeem(std::string(state->as_string()), *digest)) {
      return Confirmation{Consent::Refused,
                          json::Value("the request state is unknown, used already, expired, or belongs to another "
                                      "call; call again without it to be asked anew")};
    }
    const json::Value* responses = request.params.find("inputResponses");
    const json::Value* answer = responses != nullptr && responses->is_object() ? responses->find(kConfirmationKey)
                                                                               : nullptr;
    if (answer != nullptr) {
      if (consent_of(*answer) == Consent::Given) return Confirmation{Consent::Given, nullptr};
      return Confirmation{Consent::Refused, json::Value("the person did not accept")};
    }
    // No answer to the question: it is asked again.
  }
  json::Object requests;
  requests.set(kConfirmationKey, json::Object::record({{"method", "elicitation/create"},
                                                       {"params", confirmation_request(message)}}));
  return Confirmation{Consent::Asking, json::Object::record({{"resultType", "input_required"},
                                                             {"inputRequests", std::move(requests)},
                                                             {"requestState", confirmations_.issue(*digest)}})};
}

Confirmation Server::ask_and_wait(const Request& request, const ContextPtr& ctx, const std::string& message) {
  auto ask = std::make_shared<Ask>();
  ask->asked = request.session;
  // Unguessable, so that no other client can answer for this one.
  const json::Value id("tarn-confirm-" + random_hex(16));
  const std::string key = json::encode(id);
  {
    std::lock_guard<std::mutex> lock(asks_mutex_);
    if (stop_asking_) return Confirmation{Consent::Refused, json::Value("the client has gone away")};
    asks_[key] = ask;
  }
  request.outbox->send(encode_request(id, "elicitation/create", confirmation_request(message)), false);
  park_call();
  const auto deadline = std::chrono::steady_clock::now() + options_.confirm_timeout;
  std::unique_lock<std::mutex> lock(asks_mutex_);
  // A person may take their time, within the deadline; a cancelled call, a
  // closed input, a dropped stream or an ended session ends the wait.
  const auto over = [&] {
    return ask->answered || stop_asking_ || ctx->done() || request.outbox->closed() || request.session->ended() ||
           std::chrono::steady_clock::now() >= deadline;
  };
  while (!over()) asks_changed_.wait_for(lock, kAskPoll);
  asks_.erase(key);
  const bool answered = ask->answered;
  const bool lapsed = !answered && std::chrono::steady_clock::now() >= deadline;
  lock.unlock();
  unpark_call();
  if (lapsed) {
    return Confirmation{Consent::Refused, json::Value("the question went unanswered for " +
                                                      format_duration(options_.confirm_timeout))};
  }
  if (!answered) return Confirmation{Consent::Refused, json::Value("the question went unanswered")};
  if (ask->result.is_null()) return Confirmation{Consent::Refused, json::Value("the client could not ask")};
  if (consent_of(ask->result) == Consent::Given) return Confirmation{Consent::Given, nullptr};
  const json::Value* action = ask->result.find("action");
  return Confirmation{Consent::Refused,
                      json::Value(action != nullptr && action->is_string() && action->as_string() == "cancel"
                                      ? "the person cancelled"
                                      : "the person declined")};
}

ProgressFn Server::progress_for(const json::Value& token, const std::shared_ptr<std::atomic<int>>& step,
                                const std::shared_ptr<Outbox>& outbox) {
  if (token.is_null()) return [](const std::string&) {};
  return [this, token, step, outbox](const std::string& message) {
    std::lock_guard<std::mutex> lock(progress_mutex_);
    int n = ++*step;  // under the lock, so the numbers reach the client in order
    outbox->send(encode_notification(
                     "notifications/progress",
                     json::Object::record({{"progressToken", token}, {"progress", n}, {"message", message}})),
                 false);
  };
}

json::Value Server::run_tool(const Request& request, const ContextPtr& ctx) {
  std::string name(request.params.find("name")->as_string());
  const Tool* tool = nullptr;
  for (const Tool& t : tools_) {
    if (t.name == name) tool = &t;
  }
  const json::Object& arguments = object_or_empty(request.params.find("arguments"));
  if (auto problem = check_arguments(tool->input_schema, arguments)) {
    return error_result(invalid_arguments(*problem));
  }
  auto step = std::make_shared<std::atomic<int>>(0);
  ProgressFn progress = progress_for(request.progress_token, step, request.outbox);
  progress("started " + name);
  json::Value result;
  {
    Heartbeat heartbeat(request.progress_token.is_null() ? ProgressFn() : progress);
    ToolEnv env{run_app_, options_, ctx, progress, chart_lock_, confirm_for(request, ctx)};
    result = tool->call(env, arguments);
  }
  progress("finished " + name);
  return result;
}

bool Server::add_worker_if_needed() {
  const std::size_t idle = workers_.size() - running_ - parked_;
  if (waiting_.size() <= idle || workers_.size() >= kMaxRunningCalls + parked_) return true;
  try {
    workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Out of threads or memory: the call waits for a running worker.
    return false;
  }
  return true;
}

void Server::park_call() {
  std::lock_guard<std::mutex> lock(calls_mutex_);
  --running_;
  ++parked_;
  (void)add_worker_if_needed();
  calls_changed_.notify_all();
}

void Server::unpark_call() {
  std::lock_guard<std::mutex> lock(calls_mutex_);
  --parked_;
  // It goes on at once, even past the cap for a moment: it was admitted before.
  ++running_;
}

void Server::start_worker(Request request) {
  std::string key = json::encode(request.id);
  auto call = std::make_shared<Call>();
  call->ctx = Context::with_cancel(ctx_);
  std::unique_lock<std::mutex> lock(calls_mutex_);
  if (calls_.count(key) > 0) {
    lock.unlock();
    return fail(request, kInvalidRequest, "request id " + key + " is already in use by a running request");
  }
  if (calls_.size() >= kMaxRunningCalls + kMaxWaitingCalls) {
    lock.unlock();
    return fail(request, kServerBusy,
                "server busy: " + std::to_string(kMaxRunningCalls) + " calls are running and " +
                    std::to_string(kMaxWaitingCalls) + " waiting; send this call again once one has finished",
                json::Object::record({{"running", kMaxRunningCalls}, {"waiting", kMaxWaitingCalls}}));
  }
  calls_[key] = call;
  waiting_.push_back(Job{std::move(request), std::move(call), std::move(key)});
  // A worker of its own unless one is free to take it; without a worker
  // at all, the call is refused.
  if (!add_worker_if_needed() && workers_.empty()) {
    Job job = std::move(waiting_.back());
    waiting_.pop_back();
    calls_.erase(job.key);
    lock.unlock();
    return fail(job.request, kServerBusy, "cannot start a worker for this call");
  }
  lock.unlock();
  calls_changed_.notify_all();
}

void Server::work() {
  std::unique_lock<std::mutex> lock(calls_mutex_);
  while (true) {
    // Parked calls do not count: at most kMaxRunningCalls run.
    calls_changed_.wait(lock,
                        [this] { return stopping_ || (!waiting_.empty() && running_ < kMaxRunningCalls); });
    if (waiting_.empty()) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    run_call(job);
    lock.lock();
    --running_;
    calls_changed_.notify_all();
  }
}

void Server::run_call(const Job& job) {
  const Request& request = job.request;
  json::Value result;
  std::optional<RpcError> error;
  if (job.call->cancelled) {
    // Cancelled while it waited: nothing to run.
  } else if (request.method == "tools/call") {
    result = run_tool(request, job.call->ctx);
  } else {
    std::string uri(request.params.find("uri")->as_string());
    std::string failure;
    auto read = read_resource(uri, run_app_, job.call->ctx, &failure);
    if (!read) {
      error = RpcError{request.stateless ? kInvalidParams : kResourceNotFound, "resource not found: " + uri,
                       json::Object{{"uri", uri}}};
    } else if (!failure.empty()) {
      error = RpcError{kInternalError, "reading " + uri + " failed", json::Value(failure)};
    } else {
      result = std::move(*read);
    }
  }
  {
    std::lock_guard<std::mutex> lock(calls_mutex_);
    calls_.erase(job.key);
  }
  // A cancelled request gets no answer: the client has stopped waiting.
  if (job.call->cancelled) return request.outbox->unanswered();
  if (error) {
    request.outbox->send(encode_error(request.id, *error), true);
  } else {
    // A resource may change with every read (the context document).
    respond(request, std::move(result), request.method == "resources/read" ? 0 : -1);
  }
}

void Server::wait_idle() {
  std::unique_lock<std::mutex> lock(calls_mutex_);
  calls_changed_.wait(lock, [this] { return waiting_.empty() && running_ == 0 && parked_ == 0; });
}

Error Server::serve(int fd) {
  std::string pending;
  char buffer[65536];
  bool overlong = false;  // discarding the rest of a line that was too long
  for (;;) {
    // Wakes now and then so that an interrupt ends the server even while
    // the client keeps its end open.
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, 250);
    if (ctx_->done()) break;
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR && !ctx_->done()) continue;
      if (errno == EINTR) break;
      stop_asking();
      wait_idle();
      return Error::system("read", "standard input", errno);
    }
    if (n == 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      if (overlong) {
        overlong = false;
        continue;
      }
      handle_line(std::string_view(pending).substr(start, nl - start));
    }
    pending.erase(0, start);
    if (pending.size() > kMaxLineBytes) {
      if (!overlong) fail(*stdio_outbox_, nullptr, kInvalidRequest, "message longer than 16 MiB");
      overlong = true;
      pending.clear();
    }
  }
  if (!overlong) handle_line(pending);
  // Nobody is left to answer a question: the calls waiting for one end.
  stop_asking();
  wait_idle();
  return {};
}

}  // namespace tarn::mcp
