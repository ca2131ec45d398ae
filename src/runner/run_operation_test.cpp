/*
 * Drives run_operation and the built-in commands against a fake transport, with project "my-game"
 * selected. Each test checks the requests sent and the text written. The Runner fixture finds a
 * catalog operation by its command words and gives it a stdin reader that returns fixed text, so
 * no test reads real input. Most cases create a fresh Runner, so recorded requests and output
 * start empty.
 */
#include "runner/run_operation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "catalog/catalog.h"
#include "client/command_error.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/temp_dir.h"

namespace tarn::runner {
namespace {

using testing::FakeTransport;
using Reply = testing::FakeTransport::Reply;

struct Runner : testing::CommandFixture {
  Runner() {
    // Catalog operations scoped to a project then carry product=my-game in their query.
    select_project("my-game");
  }

  Error run(const std::string& operation, const std::vector<std::string>& words, std::string stdin_text = {}) {
    auto op = catalog::Find(operation);
    EXPECT_TRUE(op) << operation;
    // The reader ignores the size it is given and always returns stdin_text.
    return run_operation(app, Context::background(), words, *op,
                         [stdin_text](std::size_t) -> Result<std::string> { return stdin_text; });
  }
};

std::string read(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

TEST(RunOperation, HelpShowsTheRecordAnywhere) {
  Runner r;
  // --help is found even where it follows --fields as that option's value; nothing is sent.
  ASSERT_FALSE(r.run("wishlists list", {"--fields", "--help"}));
  auto record = json::parse(r.out.text());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->find("id")->as_string(), "wishlists.list");
  EXPECT_TRUE(r.transport.requests().empty());
}

TEST(RunOperation, DryRunShowsTheRequestAndSendsNothing) {
  Runner r;
  // The upload file does not exist and is never opened. The nested "Token" is redacted despite its
  // case, and "u 1" appears as u+1 in the query.
  ASSERT_FALSE(r.run("account avatar create", {"--dry-run", "--file", "missing.png", "--set", "api_key=\"k\"", "--set",
                                               "nested={\"Token\":1}", "--user-id", "u 1"}));
  EXPECT_EQ(r.out.text(), R"({
  "contract": "tarn.commands.v1",
  "effect": "write",
  "file": "missing.png",
  "host": "https://tarn.test",
  "input": {
    "api_key": "[redacted]",
    "nested": {
      "Token": "[redacted]"
    }
  },
  "method": "POST",
  "operation": "account.avatar.create",
  "path": "/api/account/avatar?user_id=u+1",
  "preview_only": true,
  "server_validated": false
}
)");
  EXPECT_TRUE(r.transport.requests().empty());
}

TEST(RunOperation, SuccessEnvelope) {
  Runner r;
  Reply reply = Reply::json(200, R"({"zeta":1,"rows":[{"note":"<b>"}],"alpha":2})");
  // The header is set as "X-Request-ID" yet appears as request_id, so header lookup ignores case.
  reply.headers.set("X-Request-ID", "req-1");
  // --from becomes start_date, and product comes from the selected project.
  r.transport.on("GET", r.url("/api/wishlists?product=my-game&start_date=2026-03-01"), reply);
  ASSERT_FALSE(r.run("wishlists list", {"--from", "2026-03-01"}));
  std::string text = r.out.text();
  std::smatch m;
  // generated_at comes from a real clock, so its value is captured and spliced into the expected
  // text.
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re("generated_at": "(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")re")))
      << text;
  EXPECT_EQ(text, std::string(R"({
  "command": "wishlists.list",
  "contract": "tarn.commands.v1",
  "data": {
    "alpha": 2,
    "rows": [
      {
        "note": "\u003cb\u003e"
      }
    ],
    "zeta": 1
  },
  "project": "my-game",
  "provenance": {
    "agent_context": "tarn context --project my-game",
    "freshness_note": "generated_at is response time; inspect dataset coverage and tarn context --topic analytics for freshness",
    "generated_at": ")") +
                      m[1].str() + R"(",
    "host": "https://tarn.test",
    "invocation_id": "0b6f3a52-8d1e-4c1a-9f3e-2a7c5d9e1b40",
    "request_id": "req-1"
  }
}
)");
}

TEST(RunOperation, FormatsAndFields) {
  struct Case {
    std::vector<std::string> words;
    std::string out;    // expected standard output, or
    std::string error;  // the error
  };
  const std::string body = R"({"rows":[{"a":1,"b":"x,y"},{"c":null}],"total":{"value":2}})";
  // In the CSV case the header is the union of the rows' keys, "x,y" is quoted, and null or
  // missing values are empty cells, so the second row is ",,". In the NDJSON case each element is
  // one compact line. Without --fields the answer is an object, so both formats fail. "rows.5"
  // names an index past the two rows, and "total.value.x" goes below a number.
  const Case cases[] = {
      {{"--fields", "rows", "--format", "csv"}, "a,b,c\n1,\"x,y\",\n,,\n", ""},
      {{"--fields", "rows", "--format", "ndjson"}, "{\"a\":1,\"b\":\"x,y\"}\n{\"c\":null}\n", ""},
      {{"--format", "csv"}, "", "CSV requires an array; select it with --fields <array path>"},
      {{"--format", "ndjson"}, "", "NDJSON requires an array; select it with --fields <array path>"},
      {{"--fields", "rows.5"}, "", "invalid array field \"rows.5\""},
      {{"--fields", "total.value.x"}, "", "field \"total.value.x\" not found"},
  };
  for (const Case& c : cases) {
    Runner r;
    r.transport.on("GET", r.url("/api/wishlists?product=my-game"), Reply::json(200, body));
    Error e = r.run("wishlists list", c.words);
    EXPECT_EQ(e.message(), c.error);
    // On each error nothing at all is printed, since formats are checked before writing.
    EXPECT_EQ(r.out.text(), c.out);
  }
}

TEST(RunOperation, EmptyAnswersAndFiles) {
  testing::TempDir dir;
  {
    Runner r;
    r.transport.on("GET", r.url("/api/wishlists?product=my-game"), Reply::text(204, ""));
    ASSERT_FALSE(r.run("wishlists list", {}));
    // A 204 with no body shows data {"ok": true} in the envelope.
    EXPECT_NE(r.out.text().find("\"data\": {\n    \"ok\": true\n  },"), std::string::npos) << r.out.text();
  }
  {
    // Not JSON and no --output.
    Runner r;
    r.transport.on("GET", r.url("/api/wishlists?product=my-game"), Reply::text(200, "a,b\n"));
    Error e = r.run("wishlists list", {});
    ASSERT_NE(find_command_error(e), nullptr);
    EXPECT_EQ(find_command_error(e)->code, "output_required");
    EXPECT_EQ(e.message(), "This operation returns a file or stream; pass --output <path> to save it.");
  }
  {
    // Not JSON, no type, --output: the raw bytes are saved and nothing printed.
    Runner r;
    r.transport.on("GET", r.url("/api/wishlists?product=my-game"), Reply::text(200, "raw"));
    ASSERT_FALSE(r.run("wishlists list", {"--output", dir.file("raw.bin")}));
    EXPECT_EQ(read(dir.file("raw.bin")), "raw");
    EXPECT_EQ(r.out.text(), "");
  }
  {
    // JSON with --output: the whole envelope goes to the file.
    Runner r;
    r.transport.on("GET", r.url("/api/wishlists?product=my-game"), Reply::json(200, "[1]"));
    ASSERT_FALSE(r.run("wishlists list", {"--output", dir.file("out.json")}));
    EXPECT_EQ(r.out.text(), "");
    // The file holds the whole envelope, not only the answer.
    EXPECT_NE(read(dir.file("out.json")).find("\"command\": \"wishlists.list\""), std::string::npos);
  }
  {
    // A download prints the saved-file summary.
    Runner r;
    Reply png = Reply::text(200, "PNG");
    // With an image type the client saves the bytes itself and prints the summary; the path's "a
    // 1" is encoded as a%201.
    png.headers.set("Content-Type", "image/png");
    r.transport.on("GET", r.url("/api/content/assets/a%201/preview?product=my-game"), png);
    ASSERT_FALSE(r.run("content assets download", {"--id", "a 1", "--output", dir.file("a1.png")}));
    EXPECT_EQ(r.out.text(),
              "{\n  \"command\": \"content.assets.download\",\n  \"contract\": \"tarn.commands.v1\",\n"
              "  \"output\": \"" +
                  dir.file("a1.png") +
                  "\",\n"
                  "  \"sha256\": \"796120837694d3f3f29259cfeb25091698c2a0aa87873658d840b4993ee889b3\"\n}\n");
    EXPECT_EQ(read(dir.file("a1.png")), "PNG");
  }
}

// The existing file is refused before the POST is sent, and its content "keep" is left as it was.
TEST(RunOperation, AnExistingOutputFileIsRefusedBeforeAWriteIsSent) {
  testing::TempDir dir;
  std::ofstream(dir.file("taken.json")) << "keep";
  Runner r;
  Error e = r.run("publishing publications create", {"--platform", "x", "--output", dir.file("taken.json")});
  EXPECT_EQ(e.message(), "open " + dir.file("taken.json") + ": file exists");
  EXPECT_TRUE(r.transport.requests().empty());
  EXPECT_EQ(read(dir.file("taken.json")), "keep");
}

TEST(RunOperation, WritesCarryTheirBodyAndIdempotencyKey) {
  Runner r;
  r.transport.on("POST", r.url("/api/publishing/publications?product=my-game"),
                   Reply::json(201, R"({"publication":{"id":"p1"}})"));
  ASSERT_FALSE(r.run("publishing publications create",
                     {"--platform", "x", "--internal-title", "<Launch>", "--idempotency-key", "key-1"}));
  const client::HttpRequest& sent = r.transport.requests().at(0);
  // Keys are sorted and "<" and ">" are escaped in the sent body too.
  EXPECT_EQ(sent.body, R"({"internal_title":"\u003cLaunch\u003e","platform":"x"})");
  EXPECT_EQ(sent.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(sent.headers.get("Idempotency-Key"), "key-1");
}

TEST(RunOperation, UploadsAreMultipart) {
  testing::TempDir dir;
  std::ofstream(dir.file("me.png")) << "PNGDATA";
  Runner r;
  r.transport.on("POST", r.url("/api/account/avatar"), Reply::json(200, R"({"ok":true})"));
  // --set parses its value as JSON, so size is the number 1000000, written in the form as "1e+06".
  ASSERT_FALSE(r.run("account avatar create", {"--file", dir.file("me.png"), "--set", "size=1000000"}));
  const client::HttpRequest& sent = r.transport.requests().at(0);
  std::string type = sent.headers.get("Content-Type");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  // The boundary is whatever follows the first '=' in the Content-Type header.
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(sent.body,
            "--" + boundary + "\r\nContent-Disposition: form-data; name=size\r\n\r\n1e+06\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; filename=me.png; name=file\r\nContent-Type: image/png\r\n\r\n"
                "PNGDATA\r\n--" +
                boundary + "--\r\n");
}

TEST(RunOperation, RoutesToPagingAndStreams) {
  {
    Runner r;
    // --all on a write is refused before any request is sent.
    EXPECT_EQ(r.run("publishing publications create", {"--platform", "x", "--all"}).message(),
              "--all requires a read operation");
    EXPECT_TRUE(r.transport.requests().empty());
  }
  {
    Runner r;
    // The --all fetch adds limit=200 to the query; selecting rows as NDJSON leaves the single line
    // "1".
    r.transport.on("GET", r.url("/api/reviews?limit=200&product=my-game"), Reply::json(200, R"({"rows":[1]})"));
    ASSERT_FALSE(r.run("reviews list", {"--all", "--format", "ndjson", "--fields", "rows"}));
    EXPECT_EQ(r.out.text(), "1\n");
  }
  {
    // Chat messages stream without --stream; --format has no effect there.
    Runner r;
    Reply events = Reply::text(200, "data: {\"t\":1}\n\n");
    events.headers.set("Content-Type", "text/event-stream");
    r.transport.on("POST", r.url("/api/ai/chat/threads/t1/messages?product=my-game"), events);
    ASSERT_FALSE(r.run("chat messages create", {"--id", "t1", "--format", "csv"}));
    // The event becomes one compact line under its own contract; --format csv has no effect on it.
    EXPECT_EQ(r.out.text(), "{\"contract\":\"tarn.events.v1\",\"data\":{\"t\":1},\"event\":\"\",\"id\":\"\"}\n");
  }
}

TEST(RunOperation, BuiltInOperations) {
  Runner r;
  r.transport.on("GET", r.url("/api/cli/v1/usage?days=7"), Reply::json(200, "{}"));
  ASSERT_FALSE(run_operation(r.app, Context::background(), {"--days", "7"}, usage_operation()));
  EXPECT_NE(r.out.text().find("\"command\": \"usage\""), std::string::npos);
  // usage is not project-scoped, so its project is "" even with my-game selected.
  EXPECT_NE(r.out.text().find("\"project\": \"\""), std::string::npos) << "not project-scoped";
  r.out.clear();
  // --project other replaces the selected project in both the query and agent_context.
  r.transport.on("GET", r.url("/api/cli/v1/capabilities?product=other"), Reply::json(200, "{}"));
  ASSERT_FALSE(run_operation(r.app, Context::background(), {"--project", "other"}, capabilities_operation()));
  EXPECT_NE(r.out.text().find("\"agent_context\": \"tarn context --project other\""), std::string::npos);
  // capabilities lists no query names, so --days is refused as an unknown flag.
  EXPECT_EQ(run_operation(r.app, Context::background(), {"--days", "7"}, capabilities_operation()).message(),
            "unknown flag --days; use --help, --input, --query name=value or --set field=JSON");
}

// The declared runs of the built-in operations take the runner's path: the
// same request and the same envelope as the command line.
TEST(RunOperation, DeclaredBuiltInOperationsAnswerAsTheCommandLine) {
  struct BuiltInCase {
    std::vector<std::string> words;
    catalog::Operation operation;
    std::function<cli::CommandResult(cli::App&)> declared;
    std::string path;  // the request both send
  };
  const std::vector<BuiltInCase> cases = {
      {{"--days", "7"}, usage_operation(),
       [](cli::App& app) { return usage_command().run(app, Context::background(), UsageOptions{7}); },
       "/api/cli/v1/usage?days=7"},
      {{}, usage_operation(),
       [](cli::App& app) { return usage_command().run(app, Context::background(), UsageOptions{}); },
       "/api/cli/v1/usage"},
      {{"--project", "other"}, capabilities_operation(),
       [](cli::App& app) {
         return capabilities_command().run(app, Context::background(), CapabilitiesOptions{"other"});
       },
       "/api/cli/v1/capabilities?product=other"},
  };
  for (const BuiltInCase& c : cases) {
    Runner r;
    // A fixed clock makes generated_at equal in the two runs, so their outputs can be compared
    // whole.
    r.app_clock.use(r.fixed_clock);
    r.transport.on("GET", r.url(c.path), Reply::json(200, R"({"b":1,"a":[2]})"));
    // Each case makes two requests to the same path, one from the command line and one from the
    // declared run, so the reply is registered once for each.
    r.transport.on("GET", r.url(c.path), Reply::json(200, R"({"b":1,"a":[2]})"));
    ASSERT_FALSE(run_operation(r.app, Context::background(), c.words, c.operation)) << c.path;
    auto output = c.declared(r.app);
    ASSERT_TRUE(output) << c.path << ": " << output.error().message();
    EXPECT_EQ(output->kind, cli::CommandOutput::Kind::JsonText) << c.path;
    EXPECT_EQ(output->text, r.out.text()) << c.path;
  }
}

}  // namespace
}  // namespace tarn::runner
