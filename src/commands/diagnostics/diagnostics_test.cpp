/*
 * Drives `tarn diagnostics` end to end through the command fixture and a fake transport, and
 * checks what reaches the output writer. Usage and option errors write nothing to `out`. A host
 * mismatch writes a document with null receipts and sends no request. A batch with one success and
 * one transport failure writes both receipts in field order and then returns the batch error.
 */
#include "commands/diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <regex>

#include "testing/command_fixture.h"
#include "testing/fake_transport.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_diagnostics;

using testing::FakeTransport;
using Reply = FakeTransport::Reply;

constexpr const char* kHost = testing::kTestHost;
const std::string kCalendar = "/api/steam-page/calendar?product=my-game";

struct DiagnosticsCommand : ::testing::Test, testing::CommandFixture {
  DiagnosticsCommand() {
    // Documents name this host as their origin; a test that sets `app.host` to something else
    // makes the two differ.
    app.default_host = kHost;
  }

  Error run(const std::vector<std::string>& words) {
    return run_diagnostics(app, Context::background(), words);
  }
};

TEST_F(DiagnosticsCommand, OnlyGetIsACommand) {
  // The four word lists cover no words, an unknown subcommand, help without "get", and options
  // without "get".
  for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"list"},
                            std::vector<std::string>{"--help"}, std::vector<std::string>{"--path", kCalendar}}) {
    Error e = run(words);
    ASSERT_TRUE(e);
    EXPECT_EQ(e.message(), "use diagnostics get --path <audited API path>");
  }
  // None of these cases writes anything to standard output.
  EXPECT_EQ(out.text(), "");
}

TEST_F(DiagnosticsCommand, OptionErrorsWriteNoDocument) {
  Error e = run({"get", "--path", kCalendar, "extra"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "unexpected diagnostics arguments");
  // Help after "get" is reported as a HelpRequested error, and the usage text goes to `err`, not
  // `out`.
  Error help = run({"get", "-h"});
  EXPECT_TRUE(help.is(ErrorKind::HelpRequested));
  EXPECT_NE(err.text().find("Usage of diagnostics get:"), std::string::npos);
  EXPECT_EQ(out.text(), "");
}

TEST_F(DiagnosticsCommand, FailureBeforeAnyRequestStillWritesTheDocument) {
  // Because the app host differs from the default host, the batch refuses before any request is
  // made.
  app.host = "https://elsewhere.test";
  Error e = run({"get", "--path", kCalendar});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "diagnostics require exactly https://tarn.test");
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"contract\": \"tarn.diagnostics.v1\",\n"
            "  \"origin\": \"https://tarn.test\",\n"
            "  \"receipts\": null\n"
            "}\n");
  EXPECT_TRUE(transport.requests().empty());
}

TEST_F(DiagnosticsCommand, WritesReceiptsInFieldOrderAndThenTheBatchError) {
  // The expected output shows the first request getting this reply and the second getting the
  // transport failure queued below for the same URL.
  Reply ok = Reply::json(200, "[1,2]");
  ok.headers.set("X-Request-ID", "req_1");
  transport.on("GET", std::string(kHost) + kCalendar, ok);
  transport.on("GET", std::string(kHost) + kCalendar, Reply::transport_failure("connection refused"));

  // The same path is given twice, once in each flag form, to make a two-request batch.
  Error e = run({"get", "--path", kCalendar, "--path=" + kCalendar});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "diagnostic transport failed or deadline exceeded");

  // Timestamps vary between runs, so they are matched by shape: date, "T", time, an optional
  // fraction of one to nine digits, then "Z" or an offset.
  const std::string time = R"re("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?(Z|[+-]\d\d:\d\d)")re";
  std::regex expected(
      "\\{\n"
      "  \"contract\": \"tarn\\.diagnostics\\.v1\",\n"
      "  \"origin\": \"https://tarn\\.test\",\n"
      "  \"receipts\": \\[\n"
      "    \\{\n"
      "      \"method\": \"GET\",\n"
      "      \"path\": \"/api/steam-page/calendar\\?product=my-game\",\n"
      "      \"started_at\": " + time + ",\n"
      "      \"finished_at\": " + time + ",\n"
      "      \"status\": 200,\n"
      "      \"headers\": \\{\n"
      "        \"Content-Type\": \\[\n"
      "          \"application/json\"\n"
      "        \\],\n"
      "        \"X-Request-ID\": \\[\n"
      "          \"req_1\"\n"
      "        \\]\n"
      "      \\},\n"
      "      \"json_text\": \"\\[1,2\\]\",\n"
      "      \"body_sha256\": \"[0-9a-f]{64}\",\n"
      "      \"array_elements\": 2\n"
      "    \\},\n"
      "    \\{\n"
      "      \"method\": \"GET\",\n"
      "      \"path\": \"/api/steam-page/calendar\\?product=my-game\",\n"
      "      \"started_at\": " + time + ",\n"
      "      \"finished_at\": " + time + ",\n"
      "      \"array_elements\": 0,\n"
      "      \"error\": \"diagnostic transport failed or deadline exceeded\"\n"
      "    \\}\n"
      "  \\]\n"
      "\\}\n");
  // The failed receipt carries no status, headers or body hash, only zero array elements and the
  // error text. On a mismatch the assertion prints the actual output.
  EXPECT_TRUE(std::regex_match(out.text(), expected)) << out.text();
}

}  // namespace
}  // namespace tarn::commands
