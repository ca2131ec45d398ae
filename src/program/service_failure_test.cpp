// One failure the service answers, through every way it is reported: the
// agent server gives the same structured error for a built-in command's
// tool and for the catalog's, while the command line keeps each command's
// own envelope and exit status.
#include <gtest/gtest.h>

#include <date/date.h>

#include "client/api_client.h"
#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "mcp/server.h"
#include "program/builtin_commands.h"
#include "program/dispatch.h"
#include "program/exit_status.h"
#include "testing/fake_transport.h"
#include "testing/locked_writer.h"
#include "testing/memory_credential_store.h"
#include "testing/temp_dir.h"
#include "testing/test_tokens.h"
#include "util/clock.h"
#include "util/environment.h"
#include "util/strings.h"
#include "util/writer.h"

namespace tarn::program {
namespace {

using testing::FakeTransport;

// The host that the stored session and every offered reply are keyed on.
constexpr const char* kHost = "https://tarn.test";

// One run's world: a signed-in session, "today" 2025-03-12 and a service
// that gives `reply` to every request for the paths below.
struct World {
  // Only requests built exactly as these URLs receive `reply`. Their query parameters are in
  // sorted order, and the wishlists range 2025-03-06 to 2025-03-12 is seven inclusive days ending
  // on the fixed clock's day.
  explicit World(const FakeTransport::Reply& reply) {
    // The configuration directory is a fresh temporary one, so runs read no configuration from
    // outside the test.
    env.set("TARN_CONFIG_DIR", dir.path());
    env.set("TARN_API_URL", kHost);
    // A stored session for kHost whose token expires 24 hours on.
    store.sessions[kHost] = {testing::jwt_expiring_in(24 * 3600), "r"};
    for (const char* path : {"/api/wishlists?end_date=2025-03-12&granularity=day&group_by=source&product=nope&"
                             "start_date=2025-03-06",
                             "/api/quill/batch?id=j1&product=nope", "/api/cli/v1/agent-context?product=nope&topic=overview",
                             "/api/reviews?product=nope"}) {
      transport.offer("GET", std::string(kHost) + path, reply);
    }
  }

  testing::TempDir dir;
  MapEnvironment env;
  FakeTransport transport;
  testing::MemoryCredentialStore store;
  // 23:00 on 2025-03-12, so "today" is the 12th, the last day of the wishlists range.
  FixedClock clock{date::sys_days{date::year{2025} / 3 / 12} + std::chrono::hours{23}};
  RunSettings settings{"https://api.tarn.example", "api.workos.com", &transport, &clock};
};

// The command line: the envelope written to standard error and the exit status.
std::pair<std::string, int> command_line_failure(World& world, const std::vector<std::string>& words) {
  StringWriter out;
  StringWriter err;
  Error e = run(Context::background(), words, out, err, &world.store, world.env, world.settings);
  // Every word list given here must fail; the pair returned is what a person sees: the envelope
  // and the exit status.
  EXPECT_TRUE(e) << ::testing::PrintToString(words);
  CommandError shown = command_line_error(e);
  return {error_envelope(shown), exit_status(shown)};
}

// The agent server: the result of one tool call, each call a run of its
// own as `tarn mcp` makes it.
json::Value tool_call(World& world, const std::string& tool, const std::string& arguments) {
  // Mirrors the call that serve_mcp makes, without appending --host or borrowing from a pool; the
  // world's settings already carry the fake transport and clock.
  mcp::AppRunner run_app = [&world](const std::vector<std::string>& label, const mcp::AppWork& work) {
    StringWriter out;
    StringWriter err;
    Error error = run_with_app(label, out, err, &world.store, world.env, world.settings,
                               [&work](cli::App& app, const std::vector<std::string>&) { return work(app); });
    mcp::CliOutcome outcome;
    // Failures go through reported_error into a failed outcome, the same conversion outcome_of
    // uses in the real server.
    if (error) outcome = mcp::failed_outcome(reported_error(error));
    outcome.out = out.text();
    return outcome;
  };
  testing::LockedWriter written;
  mcp::Server server(mcp::ServerOptions{}, builtin_commands(), run_app, written, "test", Context::background());
  // The initialize handshake is sent first, as id 0, before the tool call.
  server.handle_line(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                     R"(","arguments":)" + arguments + "}}");
  // Waits for the call in flight to finish, so that its answer has been written before the output
  // is read.
  server.wait_idle();
  // Each message is a line of JSON; the answer to the tool call is the one with id 1, which skips
  // the initialize answer.
  for (const std::string& line : split(written.text(), "\n")) {
    auto message = json::parse(line);
    if (!message) continue;
    const json::Value* id = message->find("id");
    if (id != nullptr && id->is_number() && id->as_number() == 1) return *message->find("result");
  }
  ADD_FAILURE() << "no answer to the call of " << tool << " in " << written.text();
  return json::Value();
}

// Each case pairs a reply with four expectations. The first is the structured content that every
// tool must give. The second is the message inside the built-in commands' envelope. The third is
// the record that the catalog and `context` write. The fourth is the exit status of that record.
TEST(ServiceFailureTest, OneStructuredErrorForEveryToolAndEachCommandLineEnvelopeAsBefore) {
  struct Case {
    const char* name;
    FakeTransport::Reply reply;
    // What every tool gives as structured content.
    std::string structured;
    // The command line's envelope of the built-in commands (status 1), and
    // the error record of the catalog and of `context` with its status.
    std::string plain_message;
    std::string record;
    int record_exit;
  };
  FakeTransport::Reply not_found = FakeTransport::Reply::json(
      404, R"({"error":{"code":"project_not_found","message":"Project \"nope\" is not accessible in this organization"}})");
  // The request id header surfaces as "request_id" in both the structured content and the record.
  not_found.headers.set("X-Request-Id", "req-404");
  FakeTransport::Reply limited =
      FakeTransport::Reply::json(429, R"({"error":{"code":"rate_limited","message":"Slow down"}})");
  limited.headers.set("Retry-After", "30");
  // In the record form a 404 exits 5, a 429 exits 7 and a 500 exits 1; the built-in commands exit
  // 1 every time. A text reply's message is trimmed: "  upstream failed\n" becomes "upstream
  // failed".
  const Case cases[] = {
      {"unknown project", not_found,
       R"({"code":"project_not_found","message":"Project \"nope\" is not accessible in this organization",)"
       R"("retryable":false,"http_status":404,"request_id":"req-404","details":{"error":{"code":"project_not_found",)"
       R"("message":"Project \"nope\" is not accessible in this organization"}}})",
       R"(Tarn API 404 Not Found: {\"error\":{\"code\":\"project_not_found\",\"message\":\"Project \\\"nope\\\" is not )"
       R"(accessible in this organization\"}})",
       R"({"code":"project_not_found","message":"Project \"nope\" is not accessible in this organization",)"
       R"("http_status":404,"request_id":"req-404","retryable":false,"details":{"error":{"code":"project_not_found",)"
       R"("message":"Project \"nope\" is not accessible in this organization"}}})",
       5},
      {"rate limited, with Retry-After", limited,
       R"({"code":"rate_limited","message":"Slow down","retryable":true,"http_status":429,)"
       R"("details":{"error":{"code":"rate_limited","message":"Slow down"}}})",
       R"(Tarn API 429 Too Many Requests: {\"error\":{\"code\":\"rate_limited\",\"message\":\"Slow down\"}})",
       R"({"code":"rate_limited","message":"Slow down","http_status":429,"retryable":true,)"
       R"("details":{"error":{"code":"rate_limited","message":"Slow down"}}})",
       7},
      {"server error without JSON", FakeTransport::Reply::text(500, "  upstream failed\n"),
       R"({"code":"api_error","message":"upstream failed","retryable":true,"http_status":500})",
       "Tarn API 500 Internal Server Error: upstream failed",
       R"({"code":"api_error","message":"upstream failed","http_status":500,"retryable":true})", 1},
  };
  // Two built-in commands, `context` and a catalog operation: every tool must give the identical
  // structured error.
  const std::pair<const char*, const char*> tools[] = {
      {"wishlists_history", R"({"project":"nope","days":7})"},
      {"job", R"({"id":"j1","kind":"quill","project":"nope"})"},
      {"context", R"({"project":"nope"})"},
      {"catalog_call", R"({"operation":"reviews.list","project":"nope"})"},
  };
  // Built-in commands report code "command_failed" with the whole service text as message and
  // retryable false. The commands in with_record keep the service's own code, status and details.
  const std::vector<std::string> built_in[] = {
      {"wishlists", "history", "--project", "nope", "--days", "7"},
      {"jobs", "get", "j1", "--kind", "quill", "--project", "nope"},
  };
  const std::vector<std::string> with_record[] = {
      {"context", "--project", "nope"},
      {"reviews", "list", "--project", "nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Value structured = *json::parse(c.structured);
    for (const auto& [tool, arguments] : tools) {
      SCOPED_TRACE(tool);
      // A fresh world for each run, so that its request count belongs to that single call.
      World world(c.reply);
      json::Value result = tool_call(world, tool, arguments);
      ASSERT_TRUE(result.is_object()) << json::encode(result);
      EXPECT_TRUE(result.find("isError")->as_bool());
      EXPECT_EQ(*result.find("structuredContent"), structured) << json::encode(*result.find("structuredContent"));
      // Each call makes exactly one request, even when the failure is marked retryable.
      EXPECT_EQ(world.transport.requests().size(), 1u);
    }
    for (const std::vector<std::string>& words : built_in) {
      SCOPED_TRACE(join(words, " "));
      World world(c.reply);
      EXPECT_EQ(command_line_failure(world, words),
                std::make_pair(R"({"contract":"tarn.commands.v1","error":{"code":"command_failed","message":")" +
                                   c.plain_message + R"(","retryable":false}})" + "\n",
                               1));
    }
    for (const std::vector<std::string>& words : with_record) {
      SCOPED_TRACE(join(words, " "));
      World world(c.reply);
      EXPECT_EQ(command_line_failure(world, words),
                std::make_pair(R"({"contract":"tarn.commands.v1","error":)" + c.record + "}\n", c.record_exit));
    }
  }
}

// Context wrapped around a service failure stays in the command line's
// message, as it always did; the agent sees the failure itself.
TEST(ServiceFailureTest, WrappedFailureKeepsItsContextOnTheCommandLine) {
  client::ResponseHead head;
  head.status = 403;
  // The service error is wrapped with context. The command line shows the wrap's text before the
  // service text. reported_error reaches the service failure beneath it.
  Error failure = client::service_error(head, R"({"error":{"code":"forbidden","message":"no seat"}})",
                                        CommandLineReport::PlainText)
                      .wrap("signed in, but Tarn access is not ready");
  CommandError shown = command_line_error(failure);
  EXPECT_EQ(error_envelope(shown),
            R"({"contract":"tarn.commands.v1","error":{"code":"command_failed","message":"signed in, but Tarn access )"
            R"(is not ready: Tarn API 403 Forbidden: {\"error\":{\"code\":\"forbidden\",\"message\":\"no seat\"}}",)"
            R"("retryable":false}})"
            "\n");
  EXPECT_EQ(exit_status(shown), 1);
  CommandError reported = reported_error(failure);
  EXPECT_EQ(reported.code, "forbidden");
  EXPECT_EQ(reported.message, "no seat");
  EXPECT_EQ(reported.http_status, 403);
  // The same failure exits 4 when reported as the service's own 403, but 1 on the command line.
  EXPECT_EQ(exit_status(reported), 4);
}

}  // namespace
}  // namespace tarn::program
