#include "mcp/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <condition_variable>
#include <thread>

#include "catalog/catalog.h"
#include "program/builtin_commands.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/locked_writer.h"
#include "util/files.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {
namespace {

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
constexpr const char* kStatelessMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}})";

// A server started with --allow-writes.
ServerOptions writes_allowed() {
  ServerOptions options;
  options.allow_writes = true;
  return options;
}

// A server whose calls run against a test App (a scripted service, the
// project "my-game" selected).
struct Harness {
  explicit Harness(ServerOptions options = {})
      : server(std::move(options), program::builtin_commands(), app_runner(), out, "test", Context::background()) {}

  AppRunner app_runner() {
    return [this](const std::vector<std::string>& label_words, const AppWork& work) {
      testing::CommandFixture fixture;
      fixture.select_project("my-game");
      prepare(fixture, label_words);
      // A write the test lets through meets a service that has no answer scripted.
      if (writes_reach_service) fixture.transport.allow_unmatched_requests();
      Error error = work(fixture.app);
      std::lock_guard<std::mutex> lock(mutex);
      labels.push_back(label_words);
      requests_sent += fixture.transport.requests().size();
      CliOutcome outcome;
      if (error) outcome = failed_outcome(reported_error(error));
      outcome.out = fixture.out.text();
      return outcome;
    };
  }

  // Every line written so far, decoded.
  std::vector<json::Value> messages() {
    server.wait_idle();
    std::vector<json::Value> out_messages;
    for (const std::string& line : split(out.text(), "\n")) {
      if (line.empty()) continue;
      auto parsed = json::parse(line);
      EXPECT_TRUE(parsed) << line;
      if (parsed) out_messages.push_back(*parsed);
    }
    return out_messages;
  }

  // The one answer to request `id`.
  json::Value answer_to(int id) {
    for (const json::Value& m : messages()) {
      const json::Value* mid = m.find("id");
      if (mid != nullptr && mid->is_number() && mid->as_number() == id) return m;
    }
    ADD_FAILURE() << "no answer to " << id << " in " << out.text();
    return json::Value();
  }

  // Readies each call's fixture before the call's work runs (its service
  // answers), given the call's command label; runs on the call's worker.
  using Prepare = std::function<void(testing::CommandFixture&, const std::vector<std::string>& label)>;
  Prepare prepare = [](testing::CommandFixture&, const std::vector<std::string>&) {};
  std::mutex mutex;
  std::vector<std::vector<std::string>> labels;  // of the calls
  std::size_t requests_sent = 0;                 // by the calls
  bool writes_reach_service = false;
  testing::LockedWriter out;
  Server server;
};

int error_code(const json::Value& message) {
  const json::Value* error = message.find("error");
  return error != nullptr ? static_cast<int>(error->find("code")->as_number()) : 0;
}

std::string call_line(int id, const std::string& tool, const std::string& arguments, const std::string& meta = "") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
         R"(","arguments":)" + arguments + (meta.empty() ? "" : "," + meta) + "}}";
}

TEST(McpServer, HandshakeNegotiatesAndGatesOtherRequests) {
  Harness h;
  h.server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  EXPECT_EQ(error_code(h.answer_to(1)), kInvalidRequest);

  h.server.handle_line(kInitialize);
  json::Value init = h.answer_to(0);
  EXPECT_EQ(init.find("result")->find("protocolVersion")->as_string(), "2025-11-25");
  EXPECT_EQ(init.find("result")->find("serverInfo")->find("name")->as_string(), "tarn");
  EXPECT_FALSE(init.find("result")->find("instructions")->as_string().empty());

  h.server.handle_line(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})");
  EXPECT_EQ(h.answer_to(2).find("result")->find("protocolVersion")->as_string(), "2025-11-25");
  h.server.handle_line(R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  EXPECT_EQ(h.answer_to(3).find("result")->find("protocolVersion")->as_string(), "2025-06-18");

  h.server.handle_line(R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})");
  json::Value list = h.answer_to(4);
  EXPECT_EQ(list.find("result")->find("tools")->as_array().size(), h.server.tools().size());
  EXPECT_EQ(list.find("result")->find("resultType"), nullptr);
}

TEST(McpServer, StatelessRevisionReadsItsMetaOnEveryRequest) {
  Harness h;
  h.server.handle_line(std::string(R"({"jsonrpc":"2.0","id":1,"method":"server/discover","params":{)") +
                       kStatelessMeta + "}}");
  json::Value discover = h.answer_to(1).find("result") != nullptr ? *h.answer_to(1).find("result") : json::Value();
  ASSERT_TRUE(discover.is_object());
  EXPECT_EQ(discover.find("supportedVersions")->as_array().front().as_string(), "2026-07-28");
  EXPECT_EQ(discover.find("resultType")->as_string(), "complete");
  EXPECT_TRUE(discover.find("capabilities")->find("tools") != nullptr);
  EXPECT_EQ(discover.find("cacheScope")->as_string(), "private");

  h.server.handle_line(std::string(R"({"jsonrpc":"2.0","id":2,"method":"prompts/list","params":{)") + kStatelessMeta +
                       "}}");
  json::Value prompts = *h.answer_to(2).find("result");
  EXPECT_EQ(prompts.find("prompts")->as_array().size(), 8u);
  EXPECT_EQ(prompts.find("_meta")->find("io.modelcontextprotocol/serverInfo")->find("name")->as_string(), "tarn");

  h.server.handle_line(
      R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2030-01-01","io.modelcontextprotocol/clientCapabilities":{}}}})");
  json::Value unsupported = h.answer_to(3);
  EXPECT_EQ(error_code(unsupported), kUnsupportedProtocolVersion);
  EXPECT_EQ(unsupported.find("error")->find("data")->find("requested")->as_string(), "2030-01-01");

  h.server.handle_line(
      R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})");
  EXPECT_EQ(error_code(h.answer_to(4)), kInvalidParams);
}

TEST(McpServer, BadRequestsGetProtocolErrors) {
  Harness h;
  h.server.handle_line(kInitialize);
  struct Case {
    int id;
    std::string line;
    int code;
  };
  const Case cases[] = {
      {1, R"({"jsonrpc":"2.0","id":1,"method":"no/such"})", kMethodNotFound},
      {2, call_line(2, "no_such_tool", "{}"), kInvalidParams},
      {3, R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"context","arguments":[]}})", kInvalidParams},
      {4, R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{}})", kInvalidParams},
      {5, R"({"jsonrpc":"2.0","id":5,"method":"prompts/get","params":{"name":"nope"}})", kInvalidParams},
      {6, R"({"jsonrpc":"2.0","id":6,"method":"prompts/get","params":{"name":"analytics","arguments":{"x":"1"}}})",
       kInvalidParams},
      {7, R"({"jsonrpc":"2.0","id":7,"method":"resources/read","params":{"uri":"tarn://nothing"}})", -32002},
      {8, R"({"jsonrpc":"2.0","id":8,"method":"ping","params":{"_meta":3}})", kInvalidParams},
  };
  for (const Case& c : cases) {
    h.server.handle_line(c.line);
    EXPECT_EQ(error_code(h.answer_to(c.id)), c.code) << c.line;
  }
}

constexpr const char* kHistoryRequest =
    "/api/wishlists?end_date=2025-03-12&granularity=day&group_by=source&product=my-game&start_date=2025-03-06";

TEST(McpServer, ToolCallsRunTheirCommandAndMapTheOutcome) {
  Harness h;
  h.prepare = [](testing::CommandFixture& f, const std::vector<std::string>& label) {
    if (label[0] == "wishlists") f.answer(kHistoryRequest, 200, R"({"contract":"x"})");
    if (label[0] == "data") f.answer("/api/integrations/summary?product=my-game", 404, R"({"error":"no"})");
  };
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "wishlists_history", R"({"project":"my-game","days":7})"));
  json::Value ok = *h.answer_to(1).find("result");
  EXPECT_FALSE(ok.find("isError")->as_bool());
  EXPECT_EQ(ok.find("structuredContent")->find("command")->as_string(), "wishlists history");
  EXPECT_EQ(ok.find("structuredContent")->find("data")->find("contract")->as_string(), "x");
  EXPECT_EQ(ok.find("content")->as_array()[0].find("text")->as_string(), json::encode(*ok.find("structuredContent")));
  ASSERT_EQ(h.labels.size(), 1u);
  EXPECT_EQ(h.labels[0], (std::vector<std::string>{"wishlists", "history"}));
  EXPECT_EQ(h.requests_sent, 1u);

  h.server.handle_line(call_line(2, "data_status", "{}"));
  json::Value failed = *h.answer_to(2).find("result");
  EXPECT_TRUE(failed.find("isError")->as_bool());
  // The service's failure as the runner gives it: its class and HTTP status.
  EXPECT_EQ(failed.find("structuredContent")->find("code")->as_string(), "not_found");
  EXPECT_EQ(failed.find("structuredContent")->find("message")->as_string(), "no");
  EXPECT_EQ(failed.find("structuredContent")->find("http_status")->as_number(), 404);

  // Arguments that do not fit the schema never reach a command.
  h.server.handle_line(call_line(3, "wishlists_history", R"({"days":"seven"})"));
  h.server.handle_line(call_line(4, "wishlists_history", R"({"colour":"red"})"));
  h.server.handle_line(call_line(5, "wishlists_history", R"({"days":181})"));
  h.server.handle_line(call_line(6, "job", R"({"id":"j1","kind":"other"})"));
  for (int id : {3, 4, 5, 6}) {
    json::Value r = *h.answer_to(id).find("result");
    EXPECT_TRUE(r.find("isError")->as_bool()) << id;
    EXPECT_EQ(r.find("structuredContent")->find("code")->as_string(), "invalid_input") << id;
  }
  EXPECT_EQ(h.labels.size(), 2u);
}

TEST(McpServer, CancellationEndsTheRunningCallWithoutAnAnswer) {
  Harness h;
  std::atomic<bool> started{false};
  // The job keeps running, so the call waits between polls until cancelled;
  // a cancellation that comes before its first poll leaves the answer unused.
  h.prepare = [&](testing::CommandFixture& f, const std::vector<std::string>&) {
    f.answer("/api/quill/batch?id=j1&product=my-game", 200, R"({"batch":{"status":"running"}})");
    f.transport.allow_unused_stubs();
    started = true;
  };
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "job", R"({"id":"j1","kind":"quill","wait":true,"timeout":"10m"})"));
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The reader stays free while the call runs.
  h.server.handle_line(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  h.server.handle_line(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
  std::vector<json::Value> messages = h.messages();
  for (const json::Value& m : messages) {
    const json::Value* id = m.find("id");
    EXPECT_FALSE(id != nullptr && id->is_number() && id->as_number() == 1) << json::encode(m);
  }
  EXPECT_TRUE(h.answer_to(2).find("result") != nullptr);
}

TEST(McpServer, ProgressIsSentOnlyWhenAskedAndBeforeTheResult) {
  Harness h;
  h.prepare = [](testing::CommandFixture& f, const std::vector<std::string>&) {
    f.answer("/api/integrations/summary?product=my-game", 200, "{}");
  };
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "data_status", "{}"));
  h.server.handle_line(call_line(2, "data_status", "{}", R"("_meta":{"progressToken":"p-2"})"));
  std::vector<json::Value> messages = h.messages();
  std::vector<double> steps;
  bool answered = false;
  for (const json::Value& m : messages) {
    const json::Value* method = m.find("method");
    if (method != nullptr && method->as_string() == "notifications/progress") {
      EXPECT_FALSE(answered);
      EXPECT_EQ(m.find("params")->find("progressToken")->as_string(), "p-2");
      steps.push_back(m.find("params")->find("progress")->as_number());
    }
    const json::Value* id = m.find("id");
    if (id != nullptr && id->is_number() && id->as_number() == 2) answered = true;
  }
  ASSERT_GE(steps.size(), 2u);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
}

TEST(McpServer, ToolsetsPickTheOfferedTools) {
  ServerOptions options;
  options.toolsets = {"catalog"};
  std::vector<Tool> tools = offered_tools(options, program::builtin_commands());
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0].name, "catalog_search");

  StringWriter err;
  EXPECT_FALSE(parse_server_options({"--toolsets", "data,bogus"}, err));
  EXPECT_FALSE(parse_server_options({"--allow-external"}, err));
  auto parsed = parse_server_options({"--allow-writes", "--toolsets=charts, jobs"}, err);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->allow_writes);
  EXPECT_EQ(parsed->toolsets, (std::set<std::string>{"charts", "jobs"}));
}

const catalog::Operation* first_operation(std::string_view effect, bool idempotency) {
  static const std::vector<catalog::Operation> all = catalog::All();
  for (const catalog::Operation& op : all) {
    if (op.effect == effect && op.idempotency == idempotency && op.path.find('{') != std::string::npos) return &op;
  }
  return nullptr;
}

// No tool takes an argument that would become one of the options that read
// or write local files; the server offers no way to allow them.
TEST(McpServer, NoToolTakesAFileOption) {
  ServerOptions everything;
  everything.allow_writes = true;
  everything.allow_external = true;
  for (const Tool& tool : offered_tools(everything, program::builtin_commands())) {
    for (const json::Member& property : tool.input_schema.find("properties")->as_object()) {
      for (std::string_view file_option : {"input", "output", "upload", "file", "file_field", "file-field"}) {
        EXPECT_NE(property.key(), file_option) << tool.name;
      }
    }
  }
}

const catalog::Operation* find_operation(const std::function<bool(const catalog::Operation&)>& wanted) {
  static const std::vector<catalog::Operation> all = catalog::All();
  for (const catalog::Operation& op : all) {
    if (wanted(op)) return &op;
  }
  return nullptr;
}

std::string first_path_parameter(const catalog::Operation& op) {
  std::string name = op.path.substr(op.path.find('{') + 1);
  return name.substr(0, name.find('}'));
}

json::Value structured_of(Harness& h, int id) {
  const json::Value answer = h.answer_to(id);
  const json::Value* result = answer.find("result");
  return result != nullptr && result->find("structuredContent") != nullptr ? *result->find("structuredContent")
                                                                          : json::Value();
}

TEST(McpServer, CatalogCallsPassTheGuardsAndRunTheRunnerDirectly) {
  const catalog::Operation* write = first_operation("write", true);
  ASSERT_NE(write, nullptr);
  const std::string path_name = first_path_parameter(*write);

  Harness read_only;
  read_only.server.handle_line(kInitialize);
  read_only.server.handle_line(call_line(1, "catalog_call", R"({"operation":")" + write->id + R"("})"));
  json::Value refused = *read_only.answer_to(1).find("result");
  EXPECT_TRUE(refused.find("isError")->as_bool());
  EXPECT_EQ(refused.find("structuredContent")->find("details")->find("needs")->as_string(),
            "--allow-writes");
  EXPECT_TRUE(read_only.labels.empty());

  const ServerOptions writes = writes_allowed();
  Harness h(writes);
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(2, "catalog_call", R"({"operation":")" + write->id + R"("})"));
  EXPECT_EQ(structured_of(h, 2).find("details")->find("needs")->as_string(), "idempotency_key");

  // A dry run shows what the runner would send: path, query and body as given.
  h.server.handle_line(call_line(3, "catalog_call",
                                 R"({"operation":")" + write->id + R"(","path":{")" + path_name +
                                     R"(":"v-1"},"query":{"q":["a","b"]},"body":{"name":"x"},"idempotency_key":"k-1",)"
                                     R"("dry_run":true})"));
  json::Value preview = structured_of(h, 3);
  ASSERT_TRUE(preview.is_object()) << json::encode(h.answer_to(3));
  EXPECT_EQ(preview.find("operation")->as_string(), write->id);
  EXPECT_EQ(preview.find("file")->as_string(), "");
  EXPECT_NE(preview.find("path")->as_string().find("/v-1"), std::string::npos);
  EXPECT_NE(preview.find("path")->as_string().find("q=a&q=b"), std::string::npos);
  EXPECT_EQ(preview.find("input")->find("name")->as_string(), "x");
  // The service sees the operation's own command.
  ASSERT_EQ(h.labels.size(), 1u);
  EXPECT_EQ(join(h.labels[0], " "), write->command);
  EXPECT_EQ(h.requests_sent, 0u);
}

// What a hostile client sent to turn catalog_call against its user; each is
// refused before anything runs, and nothing reaches the file system.
TEST(McpServer, CatalogCallArgumentsNeverBecomeOptions) {
  const catalog::Operation* get = find_operation([](const catalog::Operation& op) {
    return op.method == "GET" && op.effect == "read" && op.path.find('{') != std::string::npos;
  });
  const catalog::Operation* plain_get = find_operation([](const catalog::Operation& op) {
    return op.method == "GET" && op.effect == "read" && op.path.find('{') == std::string::npos;
  });
  ASSERT_NE(get, nullptr);
  ASSERT_NE(plain_get, nullptr);
  testing::TempDir dir;
  const std::string secret = join_path(dir.path(), "service-account.json");
  ASSERT_FALSE(create_new_file(secret, R"({"private_key":"-----BEGIN PRIVATE KEY-----"})"));
  const std::string written = join_path(dir.path(), "profile");

  struct Case {
    const catalog::Operation* op;
    std::string path;  // the "path" argument
    std::string extra;
  };
  const Case cases[] = {
      {get, R"({"input":")" + secret + R"("})", R"(,"dry_run":true)"},
      {plain_get, R"({"input":")" + secret + R"("})", R"(,"dry_run":true)"},
      {get, R"({"output":")" + written + R"("})", ""},
      {get, R"({"upload":")" + secret + R"("})", ""},
      {get, R"({"file":")" + secret + R"("})", ""},
      {get, R"({"input":"-"})", ""},
      {get, R"({"input":"/dev/zero"})", ""},
      {get, R"({"format":"csv"})", ""},
      {get, R"({"timeout":"1ns"})", ""},
      {get, R"({"set":"a=1"})", ""},
      {get, R"({"query":"a=1"})", ""},
      {get, R"({"host":"https://elsewhere.example"})", ""},
      {plain_get, "{}", R"(,"body":{"a":1})"},
  };
  Harness h;
  h.server.handle_line(kInitialize);
  int id = 1;
  for (const Case& c : cases) {
    h.server.handle_line(call_line(id, "catalog_call",
                                   R"({"operation":")" + c.op->id + R"(","path":)" + c.path + c.extra + "}"));
    json::Value result = *h.answer_to(id).find("result");
    EXPECT_TRUE(result.find("isError")->as_bool()) << c.path << c.extra;
    const json::Value* error = result.find("structuredContent");
    EXPECT_EQ(error->find("code")->as_string(), "invalid_input") << c.path;
    // The refusal names the keys the operation takes.
    const std::string message(error->find("message")->as_string());
    if (c.path != "{}") {
      const bool has_parameters = c.op->path.find('{') != std::string::npos;
      const std::string allowed = has_parameters ? quote(first_path_parameter(*c.op)) : "takes no path values";
      EXPECT_NE(message.find(allowed), std::string::npos) << message;
    }
    ++id;
  }
  const std::string answers = h.out.text();
  EXPECT_EQ(answers.find("PRIVATE KEY"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_TRUE(h.labels.empty());
  EXPECT_EQ(h.requests_sent, 0u);
}

TEST(McpServer, CallsBeyondTheCapWaitOrAreRefused) {
  Harness h;
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  h.prepare = [&](testing::CommandFixture& f, const std::vector<std::string>&) {
    f.answer("/api/integrations/summary?product=my-game", 200, "{}");
    int now = ++running;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::unique_lock<std::mutex> lock(gate);
    opened.wait(lock, [&] { return open; });
    --running;
  };
  h.server.handle_line(kInitialize);
  const int accepted = static_cast<int>(kMaxRunningCalls + kMaxWaitingCalls);
  for (int id = 1; id <= accepted + 2; ++id) h.server.handle_line(call_line(id, "data_status", "{}"));
  // A waiting call that is cancelled is never run and never answered.
  h.server.handle_line(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
                       std::to_string(accepted) + "}}");
  // Every worker is busy before any call may finish.
  for (int waited = 0; running < static_cast<int>(kMaxRunningCalls) && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::lock_guard<std::mutex> lock(gate);
    open = true;
  }
  opened.notify_all();
  for (int id = 1; id < accepted; ++id) EXPECT_FALSE(h.answer_to(id).find("result")->find("isError")->as_bool());
  for (int id : {accepted + 1, accepted + 2}) EXPECT_EQ(error_code(h.answer_to(id)), kServerBusy);
  for (const json::Value& m : h.messages()) {
    const json::Value* mid = m.find("id");
    EXPECT_FALSE(mid != nullptr && mid->is_number() && mid->as_number() == accepted);
  }
  EXPECT_EQ(most.load(), static_cast<int>(kMaxRunningCalls));
  EXPECT_EQ(h.labels.size(), static_cast<std::size_t>(accepted - 1));
}

TEST(McpServer, ResultsAreCompactAndBounded) {
  Harness h;
  h.server.handle_line(kInitialize);
  std::string answer = R"({"a":[1,2]})";
  h.prepare = [&](testing::CommandFixture& f, const std::vector<std::string>&) {
    f.answer("/api/integrations/summary?product=my-game", 200, answer);
  };
  h.server.handle_line(call_line(1, "data_status", "{}"));
  json::Value first = *h.answer_to(1).find("result");
  const std::string text(first.find("content")->as_array()[0].find("text")->as_string());
  EXPECT_EQ(text, json::encode(*first.find("structuredContent")));
  EXPECT_NE(text.find(R"("data":{"a":[1,2]})"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);

  answer = "{\"a\":\"" + std::string(kMaxResultBytes, 'x') + "\"}";
  h.server.handle_line(call_line(2, "data_status", "{}"));
  json::Value result = *h.answer_to(2).find("result");
  EXPECT_TRUE(result.find("isError")->as_bool());
  EXPECT_EQ(result.find("structuredContent")->find("code")->as_string(), "result_too_large");
  EXPECT_LT(h.out.text().size(), 4096u);
}

// Every tool declares an output schema, so every successful result has
// structured content, which must be an object: a service answer that is a
// list or a scalar is given as its "value", and the text is the answer.
TEST(McpServer, AnAnswerThatIsNoObjectIsStructuredAsItsValue) {
  const struct {
    std::string answer;
    std::string structured;
  } cases[] = {
      {"[1,2]\n", R"({"value":[1,2]})"},
      {"\"done\"\n", R"({"value":"done"})"},
      {"{\"a\":1}\n", R"({"a":1})"},
  };
  for (const auto& c : cases) {
    json::Value result = output_result(cli::CommandOutput::of_json_text(c.answer));
    EXPECT_EQ(json::encode(*result.find("structuredContent")), c.structured) << c.answer;
    EXPECT_EQ(result.find("content")->as_array()[0].find("text")->as_string(),
              c.answer.substr(0, c.answer.size() - 1));
    EXPECT_FALSE(result.find("isError")->as_bool());
  }
}

}  // namespace
}  // namespace tarn::mcp

namespace tarn::mcp {
namespace {

constexpr const char* kInitializeAsking =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{"elicitation":{}},"clientInfo":{"name":"t","version":"1"}}})";
constexpr const char* kStatelessAskingMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{"elicitation":{"form":{}}}})";

// The first request the server sent to the client with `method`, once it came.
json::Value request_sent(Harness& h, std::string_view method) {
  for (int i = 0; i < 500; ++i) {
    for (const std::string& line : split(h.out.text(), "\n")) {
      auto parsed = json::parse(line);
      if (!parsed || parsed->find("method") == nullptr || parsed->find("id") == nullptr) continue;
      if (parsed->find("method")->as_string() == method) return *parsed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no " << method << " request in " << h.out.text();
  return json::Value();
}

// A write this server allows, with the arguments that satisfy its guards
// and its body's schema.
std::string write_arguments(const catalog::Operation& op, const std::string& key = "k-1") {
  return R"({"operation":")" + op.id + R"(","body":{"platform":"x","internal_title":"Launch"},"idempotency_key":")" +
         key + R"("})";
}

const catalog::Operation* plain_write() {
  static const std::optional<catalog::Operation> create = catalog::Find("publishing.publications.create");
  return create ? &*create : nullptr;
}

TEST(McpConfirmation, AWriteWaitsForThePersonWhenTheClientCanAsk) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  const ServerOptions writes = writes_allowed();
  struct AnswerCase {
    std::string response;  // the client's answer to elicitation/create
    bool performed;
  };
  const AnswerCase cases[] = {
      {R"("result":{"action":"accept","content":{}})", true},
      {R"("result":{"action":"decline"})", false},
      {R"("result":{"action":"cancel"})", false},
      {R"("result":{"action":"maybe"})", false},
      {R"("error":{"code":-32601,"message":"no"})", false},
  };
  for (const AnswerCase& c : cases) {
    Harness h(writes);
    h.writes_reach_service = true;
    h.server.handle_line(kInitializeAsking);
    h.server.handle_line(call_line(1, "catalog_call", write_arguments(*write)));
    json::Value ask = request_sent(h, "elicitation/create");
    const json::Value* params = ask.find("params");
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->find("mode")->as_string(), "form");
    // The person sees the operation and the request it would send.
    EXPECT_NE(params->find("message")->as_string().find(write->id), std::string_view::npos);
    EXPECT_NE(params->find("message")->as_string().find(write->path), std::string_view::npos);
    EXPECT_EQ(h.requests_sent, 0u) << "nothing is sent before the answer";
    h.server.handle_line(R"({"jsonrpc":"2.0","id":)" + json::encode(*ask.find("id")) + "," + c.response + "}");
    json::Value result = *h.answer_to(1).find("result");
    if (c.performed) {
      EXPECT_NE(h.requests_sent, 0u) << c.response;
      const json::Value* code = result.find("structuredContent")->find("code");
      EXPECT_TRUE(code == nullptr || code->as_string() != "not_confirmed") << json::encode(result);
    } else {
      EXPECT_EQ(h.requests_sent, 0u) << c.response;
      EXPECT_TRUE(result.find("isError")->as_bool()) << c.response;
      EXPECT_EQ(result.find("structuredContent")->find("code")->as_string(), "not_confirmed") << c.response;
    }
  }
}

TEST(McpConfirmation, FlagsAloneDecideForAClientThatCannotAskAndForDryRuns) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  const ServerOptions writes = writes_allowed();
  Harness h(writes);
  h.writes_reach_service = true;
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "catalog_call", write_arguments(*write)));
  const json::Value answer = h.answer_to(1);
  EXPECT_NE(h.requests_sent, 0u) << json::encode(answer);

  Harness asking(writes);
  asking.server.handle_line(kInitializeAsking);
  std::string dry_run = write_arguments(*write);
  dry_run.insert(dry_run.size() - 1, R"(,"dry_run":true)");
  asking.server.handle_line(call_line(1, "catalog_call", dry_run));
  EXPECT_FALSE(asking.answer_to(1).find("result")->find("isError")->as_bool()) << json::encode(asking.answer_to(1));
  EXPECT_EQ(asking.out.text().find("elicitation/create"), std::string::npos);
}

TEST(McpConfirmation, ACallWaitingForThePersonEndsWhenTheClientGoesAway) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  const ServerOptions writes = writes_allowed();
  Harness h(writes);
  h.server.handle_line(kInitializeAsking);
  h.server.handle_line(call_line(1, "catalog_call", write_arguments(*write)));
  request_sent(h, "elicitation/create");
  h.server.stop_asking();
  EXPECT_EQ(structured_of(h, 1).find("code")->as_string(), "not_confirmed");
  EXPECT_EQ(h.requests_sent, 0u);
}

// An exchange of the HTTP transport as the server sees it: lines to the
// shared writer, and a client that may hang up.
class DroppableOutbox final : public Outbox {
 public:
  explicit DroppableOutbox(Writer& out) : line_(out) {}
  void send(const std::string& line, bool answer) override { line_.send(line, answer); }
  bool closed() const override { return dropped; }
  std::atomic<bool> dropped{false};

 private:
  LineOutbox line_;
};

// The id of every elicitation/create request sent so far.
std::vector<json::Value> questions_asked(Harness& h, std::size_t at_least) {
  std::vector<json::Value> ids;
  for (int i = 0; i < 500 && ids.size() < at_least; ++i) {
    ids.clear();
    for (const std::string& line : split(h.out.text(), "\n")) {
      auto parsed = json::parse(line);
      const json::Value* method = parsed ? parsed->find("method") : nullptr;
      if (method != nullptr && method->as_string() == "elicitation/create") ids.push_back(*parsed->find("id"));
    }
    if (ids.size() < at_least) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(ids.size(), at_least) << h.out.text();
  return ids;
}

std::string answer_line(const json::Value& id, std::string_view action) {
  return R"({"jsonrpc":"2.0","id":)" + json::encode(id) + R"(,"result":{"action":")" + std::string(action) + "\"}}";
}

TEST(McpConfirmation, OnlyTheFirstAnswerFromTheSessionAskedCounts) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  // Each case answers the one question with these lines, in order, from
  // the session asked ("mine") or another one ("other").
  struct Line {
    bool mine;
    std::string_view action;
    bool made_up_id = false;
  };
  struct AnswerCase {
    std::string_view name;
    std::vector<Line> lines;
    bool performed;
  };
  const AnswerCase cases[] = {
      {"declined then accepted", {{true, "decline"}, {true, "accept"}}, false},
      {"cancelled then accepted", {{true, "cancel"}, {true, "accept"}}, false},
      {"accepted by another session, then declined", {{false, "accept"}, {true, "decline"}}, false},
      {"accepted under a guessed id, then declined", {{true, "accept", true}, {true, "decline"}}, false},
      {"accepted, then declined", {{true, "accept"}, {true, "decline"}}, true},
  };
  for (const AnswerCase& c : cases) {
    Harness h(writes_allowed());
    h.writes_reach_service = true;
    auto mine = std::make_shared<Session>();
    auto other = std::make_shared<Session>();
    auto outbox = std::make_shared<LineOutbox>(h.out);
    h.server.handle_message(kInitializeAsking, outbox, mine);
    h.server.handle_message(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{"elicitation":{}},"clientInfo":{"name":"o","version":"1"}}})",
                            outbox, other);
    h.server.handle_message(call_line(1, "catalog_call", write_arguments(*write)), outbox, mine);
    const json::Value id = questions_asked(h, 1).front();
    // Unguessable: 128 random bits in hex after the prefix.
    const std::string_view text = id.as_string();
    ASSERT_EQ(text.size(), std::string_view("tarn-confirm-").size() + 32) << text;
    // Every line arrives before the waiting call looks again.
    for (const Line& line : c.lines) {
      const json::Value answered = line.made_up_id ? json::Value("tarn-confirm-1") : id;
      h.server.handle_message(answer_line(answered, line.action), outbox, line.mine ? mine : other);
    }
    const json::Value result = *h.answer_to(1).find("result");
    EXPECT_EQ(h.requests_sent != 0, c.performed) << c.name;
    if (!c.performed) {
      EXPECT_EQ(result.find("structuredContent")->find("code")->as_string(), "not_confirmed") << c.name;
    }
  }
}

TEST(McpConfirmation, AQuestionLapsesWhenItsTimeIsUpItsStreamDropsOrItsSessionEnds) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  enum class End { TimeUp, StreamDropped, SessionEnded };
  for (End end : {End::TimeUp, End::StreamDropped, End::SessionEnded}) {
    ServerOptions options = writes_allowed();
    if (end == End::TimeUp) options.confirm_timeout = std::chrono::milliseconds(50);
    Harness h(options);
    h.writes_reach_service = true;
    auto session = std::make_shared<Session>();
    auto outbox = std::make_shared<DroppableOutbox>(h.out);
    h.server.handle_message(kInitializeAsking, outbox, session);
    h.server.handle_message(call_line(1, "catalog_call", write_arguments(*write)), outbox, session);
    const json::Value id = questions_asked(h, 1).front();
    if (end == End::StreamDropped) outbox->dropped = true;
    if (end == End::SessionEnded) session->end();
    const json::Value result = *h.answer_to(1).find("result");
    EXPECT_EQ(result.find("structuredContent")->find("code")->as_string(), "not_confirmed");
    // An answer once the question has lapsed performs nothing.
    h.server.handle_message(answer_line(id, "accept"), outbox, session);
    h.server.wait_idle();
    EXPECT_EQ(h.requests_sent, 0u);
  }
}

TEST(McpConfirmation, ReadsAreAnsweredWhileEveryRunningPlaceWaitsForAPerson) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  Harness h(writes_allowed());
  h.prepare = [](testing::CommandFixture& f, const std::vector<std::string>& label) {
    if (label == std::vector<std::string>{"data", "status"}) f.answer("/api/integrations/summary?product=my-game", 200, "{}");
  };
  h.server.handle_line(kInitializeAsking);
  const int questions = static_cast<int>(kMaxRunningCalls);
  for (int id = 1; id <= questions; ++id) {
    h.server.handle_line(call_line(id, "catalog_call", write_arguments(*write, "k-" + std::to_string(id))));
  }
  const std::vector<json::Value> ids = questions_asked(h, kMaxRunningCalls);
  h.server.handle_line(call_line(100, "data_status", "{}"));
  // Answered while the questions still wait (answer_to waits for every call, so look by hand).
  bool read_answered = false;
  for (int i = 0; i < 1000 && !read_answered; ++i) {
    read_answered = h.out.text().find(R"("id":100,"result")") != std::string::npos;
    if (!read_answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(read_answered) << h.out.text();
  for (const json::Value& id : ids) h.server.handle_line(answer_line(id, "decline"));
  for (int id = 1; id <= questions; ++id) {
    EXPECT_EQ(structured_of(h, id).find("code")->as_string(), "not_confirmed");
  }
}

TEST(McpConfirmation, TheStatelessRevisionAsksInARoundTripWithASingleUseState) {
  const catalog::Operation* write = plain_write();
  ASSERT_NE(write, nullptr);
  const ServerOptions writes = writes_allowed();
  Harness h(writes);
  h.writes_reach_service = true;
  const std::string arguments = write_arguments(*write);
  h.server.handle_line(call_line(1, "catalog_call", arguments, kStatelessAskingMeta));
  json::Value asked = *h.answer_to(1).find("result");
  EXPECT_EQ(asked.find("resultType")->as_string(), "input_required");
  const json::Value* question = asked.find("inputRequests")->find("confirm");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->find("method")->as_string(), "elicitation/create");
  EXPECT_EQ(question->find("params")->find("mode")->as_string(), "form");
  const std::string state(asked.find("requestState")->as_string());
  EXPECT_EQ(h.requests_sent, 0u);

  auto retry = [&](int id, const std::string& args, const std::string& with_state, const std::string& action) {
    std::string extra = std::string(kStatelessAskingMeta) + R"(,"requestState":)" + json::encode(json::Value(with_state));
    if (!action.empty()) extra += R"(,"inputResponses":{"confirm":{"action":")" + action + R"("}})";
    h.server.handle_line(call_line(id, "catalog_call", args, extra));
    return *h.answer_to(id).find("result");
  };
  // Declined: nothing is sent, and the state is spent.
  EXPECT_EQ(retry(2, arguments, state, "decline").find("structuredContent")->find("code")->as_string(),
            "not_confirmed");
  EXPECT_EQ(retry(3, arguments, state, "accept").find("structuredContent")->find("code")->as_string(),
            "not_confirmed");
  EXPECT_EQ(h.requests_sent, 0u);

  // A state moved to other arguments, or made up, is refused.
  h.server.handle_line(call_line(4, "catalog_call", arguments, kStatelessAskingMeta));
  const std::string fresh(h.answer_to(4).find("result")->find("requestState")->as_string());
  const std::string other = write_arguments(*write, "k-2");
  EXPECT_EQ(retry(5, other, fresh, "accept").find("structuredContent")->find("code")->as_string(), "not_confirmed");
  EXPECT_EQ(retry(6, arguments, "made-up", "accept").find("structuredContent")->find("code")->as_string(),
            "not_confirmed");
  EXPECT_EQ(h.requests_sent, 0u);

  // Accepted with the state of this very call: performed.
  h.server.handle_line(call_line(7, "catalog_call", arguments, kStatelessAskingMeta));
  const std::string good(h.answer_to(7).find("result")->find("requestState")->as_string());
  json::Value done = retry(8, arguments, good, "accept");
  EXPECT_EQ(done.find("resultType")->as_string(), "complete");
  EXPECT_NE(h.requests_sent, 0u);
}

// Tools are made from the commands' declarations: an option the command
// takes but ignores is no argument, and the declared row caps are.
TEST(McpServer, ToolsOfferTheArgumentsTheirCommandsUse) {
  ServerOptions everything;
  std::map<std::string, json::Value> properties;
  for (const Tool& tool : offered_tools(everything, program::builtin_commands())) {
    properties[tool.name] = *tool.input_schema.find("properties");
  }
  struct ArgumentCase {
    std::string tool;
    std::string argument;
    bool offered;
  };
  const ArgumentCase cases[] = {
      {"wishlists_history", "group_by", true},      {"wishlists_history", "granularity", true},
      {"wishlists_geography", "group_by", false},   {"wishlists_geography", "granularity", false},
      {"wishlists_geography", "max_rows", true},    {"wishlists_geography", "days", true},
      {"projects_list", "max_rows", false},         {"context", "fields", true},
      {"job", "wait", true},                        {"chart", "id", true},
  };
  for (const ArgumentCase& c : cases) {
    ASSERT_EQ(properties.count(c.tool), 1u) << c.tool;
    EXPECT_EQ(properties[c.tool].find(c.argument) != nullptr, c.offered) << c.tool << " " << c.argument;
  }
}

TEST(McpServer, FailuresAreStructuredWithOneLineOfText) {
  json::Value limited = tool_result(failed_outcome(CommandError(
      "rate_limited", "slow down;\nretry later", CommandErrorExtras().with_http_status(429).with_retryable(true))));
  json::Value local = tool_result(failed_outcome(CommandError("unauthenticated", "not logged in")));

  EXPECT_TRUE(limited.find("isError")->as_bool());
  EXPECT_EQ(*limited.find("structuredContent"),
            *json::parse(R"({"code":"rate_limited","message":"slow down;\nretry later","retryable":true,"http_status":429})"));
  ASSERT_EQ(limited.find("content")->as_array().size(), 1u);
  EXPECT_EQ(limited.find("content")->as_array()[0].find("text")->as_string(), "rate_limited: slow down; retry later");
  EXPECT_EQ(*local.find("structuredContent"),
            *json::parse(R"({"code":"unauthenticated","message":"not logged in","retryable":false,"http_status":null})"));
}

TEST(McpServer, LoggingLevelIsAcceptedAndChecked) {
  Harness h;
  h.server.handle_line(kInitialize);
  EXPECT_NE(h.answer_to(0).find("result")->find("capabilities")->find("logging"), nullptr);
  h.server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"logging/setLevel","params":{"level":"info"}})");
  h.server.handle_line(R"({"jsonrpc":"2.0","id":2,"method":"logging/setLevel","params":{"level":"loud"}})");
  h.server.handle_line(R"({"jsonrpc":"2.0","id":3,"method":"logging/setLevel"})");
  EXPECT_EQ(json::encode(*h.answer_to(1).find("result")), "{}");
  EXPECT_EQ(error_code(h.answer_to(2)), kInvalidParams);
  EXPECT_EQ(error_code(h.answer_to(3)), kInvalidParams);
}

}  // namespace
}  // namespace tarn::mcp
