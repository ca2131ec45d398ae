#include "mcp/server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "json/parse.h"
#include "util/files.h"
#include "util/strings.h"

namespace tarn::mcp {
namespace {

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
constexpr const char* kStatelessMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}})";

// A server whose commands are answered by `answer` instead of the dispatcher.
struct Harness {
  explicit Harness(ServerOptions options = {}) : server(std::move(options), runner(), out, "test", Context::background()) {}

  CliRunner runner() {
    return [this](const ContextPtr& ctx, const std::vector<std::string>& words) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(words);
      }
      return answer(ctx, words);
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

  std::function<CliOutcome(const ContextPtr&, const std::vector<std::string>&)> answer =
      [](const ContextPtr&, const std::vector<std::string>&) { return CliOutcome{true, "{\"contract\":\"x\"}\n", {}, {}}; };
  std::mutex mutex;
  std::vector<std::vector<std::string>> calls;
  StringWriter out;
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
  EXPECT_TRUE(h.calls.empty());
}

TEST(McpServer, ToolCallsRunCommandWordsAndMapTheOutcome) {
  Harness h;
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "wishlists_history", R"({"project":"my-game","days":7})"));
  json::Value ok = *h.answer_to(1).find("result");
  EXPECT_FALSE(ok.find("isError")->as_bool());
  EXPECT_EQ(ok.find("structuredContent")->find("contract")->as_string(), "x");
  EXPECT_EQ(ok.find("content")->as_array()[0].find("text")->as_string(), "{\"contract\":\"x\"}");
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0], (std::vector<std::string>{"wishlists", "history", "--days=7", "--project=my-game"}));

  h.answer = [](const ContextPtr&, const std::vector<std::string>&) {
    return failed_outcome(CommandError("unauthenticated", "not logged in; run `tarn auth login`"));
  };
  h.server.handle_line(call_line(2, "data_status", "{}"));
  json::Value failed = *h.answer_to(2).find("result");
  EXPECT_TRUE(failed.find("isError")->as_bool());
  EXPECT_EQ(failed.find("structuredContent")->find("error")->find("code")->as_string(), "unauthenticated");

  // Arguments that do not fit the schema never reach a command.
  h.server.handle_line(call_line(3, "wishlists_history", R"({"days":"seven"})"));
  h.server.handle_line(call_line(4, "wishlists_history", R"({"colour":"red"})"));
  h.server.handle_line(call_line(5, "job", R"({"id":"--all","kind":"quill"})"));
  h.server.handle_line(call_line(6, "job", R"({"id":"j1","kind":"other"})"));
  for (int id : {3, 4, 5, 6}) {
    json::Value r = *h.answer_to(id).find("result");
    EXPECT_TRUE(r.find("isError")->as_bool()) << id;
    EXPECT_EQ(r.find("structuredContent")->find("error")->find("code")->as_string(), "invalid_input") << id;
  }
  EXPECT_EQ(h.calls.size(), 2u);
}

TEST(McpServer, CancellationEndsTheRunningCallWithoutAnAnswer) {
  Harness h;
  std::atomic<bool> started{false};
  h.answer = [&](const ContextPtr& ctx, const std::vector<std::string>&) {
    started = true;
    while (!ctx->done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return failed_outcome(CommandError("command_failed", "context canceled"));
  };
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(1, "job", R"({"id":"j1","kind":"quill","wait":true})"));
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
  std::vector<Tool> tools = offered_tools(options);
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

TEST(McpServer, CatalogCallsPassTheGuardsAndBuildTheRunnerWords) {
  const catalog::Operation* write = first_operation("write", true);
  ASSERT_NE(write, nullptr);
  std::string path_name = write->path.substr(write->path.find('{') + 1);
  path_name = path_name.substr(0, path_name.find('}'));

  Harness read_only;
  read_only.server.handle_line(kInitialize);
  read_only.server.handle_line(call_line(1, "catalog_call", R"({"operation":")" + write->id + R"("})"));
  json::Value refused = *read_only.answer_to(1).find("result");
  EXPECT_TRUE(refused.find("isError")->as_bool());
  EXPECT_EQ(refused.find("structuredContent")->find("error")->find("details")->find("needs")->as_string(),
            "--allow-writes");
  EXPECT_TRUE(read_only.calls.empty());

  ServerOptions writes;
  writes.allow_writes = true;
  Harness h(writes);
  std::string body_seen;
  h.answer = [&](const ContextPtr&, const std::vector<std::string>& words) {
    for (const std::string& w : words) {
      if (starts_with(w, "--input=")) body_seen = read_file(w.substr(8)).value();
    }
    return CliOutcome{true, "{\"contract\":\"tarn.commands.v1\"}\n", {}, {}};
  };
  h.server.handle_line(kInitialize);
  h.server.handle_line(call_line(2, "catalog_call", R"({"operation":")" + write->id + R"("})"));
  EXPECT_EQ(h.answer_to(2).find("result")->find("structuredContent")->find("error")->find("details")->find("needs")
                ->as_string(),
            "idempotency_key");
  h.server.handle_line(call_line(3, "catalog_call",
                                 R"({"operation":")" + write->id + R"(","path":{")" + path_name +
                                     R"(":"v-1"},"query":{"q":["a","b"]},"body":{"name":"x"},"idempotency_key":"k-1"})"));
  EXPECT_FALSE(h.answer_to(3).find("result")->find("isError")->as_bool());
  ASSERT_EQ(h.calls.size(), 1u);
  const std::vector<std::string>& words = h.calls[0];
  EXPECT_EQ(words[0], write->id);
  auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  std::string option = path_name;
  std::replace(option.begin(), option.end(), '_', '-');
  EXPECT_TRUE(has("--" + option + "=v-1"));
  EXPECT_TRUE(has("--query=q=a"));
  EXPECT_TRUE(has("--query=q=b"));
  EXPECT_TRUE(has("--idempotency-key=k-1"));
  EXPECT_EQ(body_seen, R"({"name":"x"})");
}

}  // namespace
}  // namespace tarn::mcp
