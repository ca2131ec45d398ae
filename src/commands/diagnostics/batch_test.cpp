/*
 * Tests diagnostic_batch against fake transports and stores. The cases cover what a receipt
 * records, how the row budget carries from one request to the next, how each kind of response is
 * judged, and what happens on transport failure, a cut body or cancellation. They also cover where
 * credentials come from, the order of the up-front checks, and the progress lines. Most cases swap
 * the fixture's client transport for a fresh FakeTransport or a hand-written one. They then check
 * the receipts, the error (a structured command error or a plain one), and how many requests were
 * actually sent.
 */
#include "commands/diagnostics/batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/command_error.h"
#include "credentials/credentials_file.h"
#include "testing/command_fixture.h"
#include "testing/fake_transport.h"
#include "testing/test_tokens.h"

namespace tarn::commands {
namespace {

using testing::FakeTransport;
using Reply = FakeTransport::Reply;

constexpr const char* kHost = testing::kTestHost;
const std::string kCalendar = "/api/steam-page/calendar?product=my-game";
// A socials path whose `limit` query value the batch checks against the remaining row budget.
std::string events(int limit) {
  return "/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-07&limit=" +
         std::to_string(limit);
}
// A JSON array of `n` zeros.
std::string zeros(int n) {
  // For example, zeros(3) is "[0,0,0]", a body of three elements.
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += i == 0 ? "0" : ",0";
  return out + "]";
}

struct BatchTest : ::testing::Test, testing::CommandFixture {
  // These three values show up in the identifying headers checked below.
  BatchTest() {
    client.version = "test";
    client.invocation_id = "0c6b2b9e-6f43-4a57-9d0c-7f0f5c4b8e21";
    client.command = "diagnostics.get";
  }

  // Runs against the fixture's app and context, with a default budget of 100 rows.
  DiagnosticBatchResult run(std::vector<std::string> paths, long long max_rows = 100) {
    DiagnosticOptions options;
    options.paths = std::move(paths);
    options.max_rows = max_rows;
    return diagnostic_batch(app, kHost, ctx, options);
  }
};

// The structured error a rejected receipt ends the batch with.
void expect_rejected(const DiagnosticBatchResult& result, int status, const std::string& message) {
  // Rejections carry a structured, non-retryable error with the receipt's status.
  ASSERT_TRUE(result.error);
  const CommandError* e = find_command_error(result.error);
  ASSERT_NE(e, nullptr) << result.error.message();
  EXPECT_EQ(e->code, "diagnostic_rejected");
  EXPECT_EQ(e->message, message);
  EXPECT_EQ(e->http_status, status);
  EXPECT_FALSE(e->retryable);
}

TEST_F(BatchTest, CapturesEachRequestWithItsEvidence) {
  Reply calendar = Reply::json(200, R"({"rows":[1,2,3]})");
  calendar.headers.add("x-request-id", "req_1");
  calendar.headers.add("Server-Timing", "db;dur=1");
  calendar.headers.add("server-timing", "app;dur=2");
  calendar.headers.add("ETag", "\"v1\"");
  // Only certain headers are kept. This one must not show up, and the two differently spelled
  // Server-Timing entries are merged, in order, under one spelling.
  calendar.headers.add("X-Unrelated", "not kept");
  transport.on("GET", kHost + kCalendar, calendar);
  // Nested arrays count too: "events" has 2 elements and "tags" has 1, so this body counts 3.
  transport.on("GET", kHost + events(5), Reply::json(200, R"({"events":[{"tags":["a"]},{}]})"));

  DiagnosticBatchResult result = run({kCalendar, events(5)});
  ASSERT_FALSE(result.error) << result.error.message();
  ASSERT_EQ(result.receipts.size(), 2u);

  const DiagnosticReceipt& first = result.receipts[0];
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.path, kCalendar);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.headers, (std::map<std::string, std::vector<std::string>>{
                               {"Content-Type", {"application/json"}},
                               {"ETag", {"\"v1\""}},
                               {"Server-Timing", {"db;dur=1", "app;dur=2"}},
                               {"X-Request-ID", {"req_1"}},
                           }));
  EXPECT_EQ(first.json_text, R"({"rows":[1,2,3]})");
  EXPECT_EQ(first.body_sha256, "0a1952e4361b61e16dbdcac2e26925e489c8bc81fe637ea3f5af424f0fe882af");
  EXPECT_EQ(first.array_elements, 3);
  EXPECT_EQ(first.error, "");
  EXPECT_LE(first.started_at, first.finished_at);
  EXPECT_LE(first.finished_at, result.receipts[1].started_at);
  EXPECT_EQ(result.receipts[1].array_elements, 3);

  ASSERT_EQ(transport.requests().size(), 2u);
  const client::HttpRequest& sent = transport.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url, std::string(kHost) + kCalendar);
  EXPECT_FALSE(sent.has_body());
  // The per-request exchange timeout, not the batch timeout.
  EXPECT_EQ(sent.timeout, std::chrono::seconds(30));
  EXPECT_EQ(sent.headers.get("Accept"), "application/json");
  EXPECT_EQ(sent.headers.get("Authorization"), "Bearer " + token);
  EXPECT_EQ(sent.headers.get("User-Agent"), "tarn-cli/test");
  EXPECT_EQ(sent.headers.get("X-Tarn-Invocation-Id"), client.invocation_id);
  EXPECT_EQ(sent.headers.get("X-Tarn-Command"), "diagnostics.get");
  // No credentials were written, so no refresh took place.
  EXPECT_EQ(store.saves, 0);
}

TEST_F(BatchTest, RowBudgetCarriesAcrossRequests) {
  // After a body of 60 elements under a budget of 100, a limit of 40 is the most.
  for (int limit : {41, 40}) {
    FakeTransport fresh;
    fresh.allow_unused_stubs();  // a limit over the budget is refused before it is sent
    client.transport = &fresh;
    fresh.on("GET", kHost + kCalendar, Reply::json(200, zeros(60)));
    fresh.on("GET", kHost + events(40), Reply::json(200, zeros(40)));
    DiagnosticBatchResult result = run({kCalendar, events(limit)});
    // With 41 the second path is refused by path validation before it is sent, so only the first
    // receipt and request exist.
    if (limit == 41) {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error.message(), "diagnostic limit exceeds remaining row budget");
      EXPECT_EQ(result.receipts.size(), 1u);
      EXPECT_EQ(fresh.requests().size(), 1u);
    } else {
      EXPECT_FALSE(result.error) << result.error.message();
      ASSERT_EQ(result.receipts.size(), 2u);
      EXPECT_EQ(result.receipts[1].array_elements, 40);
    }
  }
}

TEST_F(BatchTest, ExhaustedRowBudgetStopsBeforeTheNextRequest) {
  transport.on("GET", kHost + kCalendar, Reply::json(200, zeros(3)));
  // A budget of 3, used up entirely by the first body, so the loop stops before the second request
  // with a plain error.
  DiagnosticBatchResult result = run({kCalendar, kCalendar}, 3);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error.message(), "diagnostic row budget exhausted");
  EXPECT_EQ(find_command_error(result.error), nullptr);
  EXPECT_EQ(result.receipts.size(), 1u);
  EXPECT_EQ(transport.requests().size(), 1u);
}

TEST_F(BatchTest, ResponseOverTheRemainingBudgetIsCountedButNotKept) {
  // The path's limit of 5 passes validation, but the body counts 6 elements across both arrays,
  // which is one over the 5 that remain.
  transport.on("GET", kHost + events(5), Reply::json(200, R"({"events":[1,2,3,4,5],"more":[6]})"));
  DiagnosticBatchResult result = run({events(5)}, 5);
  expect_rejected(result, 200, "diagnostic response exceeds remaining row budget");
  ASSERT_EQ(result.receipts.size(), 1u);
  EXPECT_EQ(result.receipts[0].array_elements, 6);
  EXPECT_EQ(result.receipts[0].json_text, "");
  EXPECT_EQ(result.receipts[0].body_sha256, "");
}

TEST_F(BatchTest, JudgesEachResponse) {
  // Two quote marks plus 1048574 letters make exactly 1048576 bytes; adding one space makes it one
  // byte too many.
  const std::string mib_string = "\"" + std::string(1024 * 1024 - 2, 'a') + "\"";
  struct Case {
    std::string name;
    Reply reply;
    std::string error;  // empty: accepted
    bool keeps_body;
  };
  Reply redirect = Reply::text(302, "");
  redirect.headers.set("Location", kHost + events(5));
  Reply json_redirect = Reply::json(302, R"({"moved":true})");
  json_redirect.headers.set("Location", "https://elsewhere.example/");
  const std::vector<Case> cases = {
      {"ok", Reply::json(200, "[1]"), "", true},
      {"exactly 1 MiB", Reply::json(200, mib_string), "", true},
      {"over 1 MiB", Reply::json(200, mib_string + " "), "diagnostic response exceeds 1 MiB", false},
      {"redirect", redirect, "diagnostic redirect rejected", false},
      {"redirect with JSON", json_redirect, "diagnostic redirect rejected", false},
      {"404 JSON", Reply::json(404, R"({"error":"nope"})"), "diagnostic HTTP error", true},
      {"500 text", Reply::text(500, "oops"), "diagnostic response is not UTF-8 JSON", false},
      {"401 JSON", Reply::json(401, R"({"error":"expired"})"), "diagnostic unauthorized; no refresh or retry attempted", true},
      {"401 text", Reply::text(401, "<html>"), "diagnostic unauthorized; no refresh or retry attempted", false},
      {"empty", Reply::text(200, ""), "diagnostic response is not UTF-8 JSON", false},
      {"204", Reply::text(204, ""), "diagnostic response is not UTF-8 JSON", false},
      {"not JSON", Reply::json(200, "{"), "diagnostic response is not UTF-8 JSON", false},
      {"not UTF-8", Reply::json(200, "[\"\xff\"]"), "diagnostic response is not UTF-8 JSON", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport fresh;
    // A fresh transport for each case, so the request count belongs to that case alone.
    client.transport = &fresh;
    fresh.on("GET", kHost + kCalendar, c.reply);
    DiagnosticBatchResult result = run({kCalendar});
    ASSERT_EQ(result.receipts.size(), 1u);
    const DiagnosticReceipt& r = result.receipts[0];
    EXPECT_EQ(r.status, c.reply.status);
    EXPECT_EQ(r.error, c.error);
    if (c.error.empty()) {
      EXPECT_FALSE(result.error) << result.error.message();
    } else {
      expect_rejected(result, c.reply.status, c.error);
    }
    EXPECT_EQ(r.json_text, c.keeps_body ? c.reply.body : "");
    EXPECT_EQ(r.body_sha256.size(), c.keeps_body ? 64u : 0u);
    // Never retried, never refreshed, no redirect followed.
    EXPECT_EQ(fresh.requests().size(), 1u);
    EXPECT_EQ(store.saves, 0);
  }
}

TEST_F(BatchTest, TransportFailureKeepsAReceiptWithoutStatus) {
  transport.on("GET", kHost + kCalendar, Reply::transport_failure("connection refused"));
  // Two paths are given so the test can show that the batch stops after the first failure.
  DiagnosticBatchResult result = run({kCalendar, kCalendar});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error.message(), "diagnostic transport failed or deadline exceeded");
  EXPECT_EQ(find_command_error(result.error), nullptr);
  ASSERT_EQ(result.receipts.size(), 1u);
  // No head arrived, so the status stays 0 and no headers were captured; the error is plain, not a
  // command error.
  EXPECT_EQ(result.receipts[0].status, 0);
  EXPECT_TRUE(result.receipts[0].headers.empty());
  EXPECT_EQ(result.receipts[0].error, "diagnostic transport failed or deadline exceeded");
  EXPECT_EQ(transport.requests().size(), 1u);
}

// Answers with a head and then fails while the body is read.
class BrokenBodyTransport final : public client::Transport {
 public:
  // Delivers a head and part of a body, then returns an error, which the batch treats as a failed
  // body read.
  Result<client::ResponseHead> send(const ContextPtr&, const client::HttpRequest&, client::ResponseSink& sink) override {
    client::ResponseHead head;
    head.status = 200;
    head.headers.set("X-Request-ID", "req_cut");
    sink.on_head(head);
    sink.on_body("[1,");
    return Error::plain("connection reset by peer");
  }
};

TEST_F(BatchTest, FailedBodyReadKeepsStatusAndHeaders) {
  BrokenBodyTransport broken;
  client.transport = &broken;
  DiagnosticBatchResult result = run({kCalendar});
  expect_rejected(result, 200, "diagnostic body read failed or deadline exceeded");
  ASSERT_EQ(result.receipts.size(), 1u);
  // Headers from the head are kept even though the body is dropped.
  EXPECT_EQ(result.receipts[0].headers.at("X-Request-ID"), std::vector<std::string>{"req_cut"});
  EXPECT_EQ(result.receipts[0].json_text, "");
}

TEST_F(BatchTest, RunEndingDuringARequestRejectsItsBody) {
  transport.on("GET", kHost + kCalendar, [this](const client::HttpRequest&) {
    // Cancelling the parent context also ends the batch's own timed context, so a valid "[]" body
    // is rejected as a read failed or deadline exceeded.
    ctx->cancel();  // an interrupt while the answer arrives
    return Reply::json(200, "[]");
  });
  DiagnosticBatchResult result = run({kCalendar, kCalendar});
  expect_rejected(result, 200, "diagnostic body read failed or deadline exceeded");
  EXPECT_EQ(transport.requests().size(), 1u);
}

TEST_F(BatchTest, EndedContextStopsBeforeAnyRequest) {
  // Cancelled before the call, so the first deadline check in the loop stops the batch with no
  // receipt.
  ctx->cancel();
  DiagnosticBatchResult result = run({kCalendar});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error.message(), "diagnostic deadline exceeded");
  EXPECT_TRUE(result.receipts.empty());

  // A fresh context, because the fixture's context is now cancelled.
  ctx = Context::background();
  DiagnosticOptions options;
  options.paths = {kCalendar};
  // One nanosecond has passed by the time the loop first checks the deadline, so nothing is sent.
  options.timeout = std::chrono::nanoseconds(1);
  DiagnosticBatchResult timed_out = diagnostic_batch(app, kHost, ctx, options);
  ASSERT_TRUE(timed_out.error);
  EXPECT_EQ(timed_out.error.message(), "diagnostic deadline exceeded");
  EXPECT_TRUE(transport.requests().empty());
}

// Credentials come from load_diagnostic only: here the store's ordinary
// load (the keyring's way) has a session that diagnostics must not use.
class KeyringOnlyStore final : public credentials::CredentialStore {
 public:
  std::string token;
  Error remove(const std::string&) override { return {}; }
  // The ordinary load would hand back a usable token; the test passes only if the batch never
  // calls it.
  Result<credentials::Credentials> load(const std::string&) override { return credentials::Credentials{token, "r"}; }
  Result<std::string> save(const std::string&, const credentials::Credentials&) override { return std::string("x"); }
  Result<credentials::Credentials> load_diagnostic(const ContextPtr&, const std::string&) override {
    return credentials::secret_not_found();
  }
};

TEST_F(BatchTest, NeedsAStoredTokenValidForMoreThan90Seconds) {
  const std::string message =
      "diagnostic requires an existing access token valid for more than 90s; no refresh attempted";
  // No session, a token that expires in 60s (under the margin), and an opaque string are each
  // refused without a receipt.
  for (const std::string& stored : {std::string(), testing::jwt_expiring_in(60), std::string("opaque-token")}) {
    store.sessions.clear();
    if (!stored.empty()) store.sessions[kHost] = {stored, "refresh-1"};
    DiagnosticBatchResult result = run({kCalendar});
    ASSERT_TRUE(result.error) << stored;
    const CommandError* e = find_command_error(result.error);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, "unauthenticated");
    EXPECT_EQ(e->message, message);
    EXPECT_TRUE(result.receipts.empty());
  }

  KeyringOnlyStore keyring_only;
  keyring_only.token = token;
  app.store = &keyring_only;
  DiagnosticBatchResult result = run({kCalendar});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error.message(), message);
  EXPECT_TRUE(transport.requests().empty());
  EXPECT_EQ(store.saves, 0);
}

TEST_F(BatchTest, HostAndBudgetsAreCheckedFirst) {
  std::vector<std::string> eleven(11, kCalendar);

  // Because this run also has too many paths, the host error shows that the host is checked before
  // the budgets.
  app.host = "https://TARN.test";  // the same host, but not exactly the default
  DiagnosticBatchResult other_host = run(eleven);
  ASSERT_TRUE(other_host.error);
  EXPECT_EQ(other_host.error.message(), "diagnostics require exactly https://tarn.test");

  app.host = kHost;
  // Eleven paths are more than the default request budget allows.
  DiagnosticBatchResult too_many = run(eleven);
  ASSERT_TRUE(too_many.error);
  EXPECT_EQ(too_many.error.message(), "diagnostic request/row/time budget invalid or exceeded");

  DiagnosticOptions options;
  options.paths = {kCalendar, kCalendar, kCalendar};
  // An explicit budget of 2 requests against 3 paths is refused the same way.
  options.max_requests = 2;
  DiagnosticBatchResult over_requests = diagnostic_batch(app, kHost, ctx, options);
  ASSERT_TRUE(over_requests.error);
  EXPECT_EQ(over_requests.error.message(), "diagnostic request/row/time budget invalid or exceeded");

  EXPECT_TRUE(transport.requests().empty());
}

// Keeps every line shown and counts the erasures.
class RecordingProgress final : public Progress {
 public:
  // Keeps each line so the test can compare the exact text.
  void show(std::string_view line) override { lines.emplace_back(line); }
  void clear() override { ++clears; }
  std::vector<std::string> lines;
  int clears = 0;
};

TEST_F(BatchTest, ShowsWhichRequestRunsAndErasesAtTheEnd) {
  RecordingProgress progress;
  client.progress = &progress;
  transport.on("GET", kHost + kCalendar, Reply::json(200, zeros(3)));
  transport.on("GET", kHost + events(5), Reply::json(200, zeros(2)));
  DiagnosticBatchResult result = run({kCalendar, events(5)});
  ASSERT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(progress.lines, (std::vector<std::string>{"Diagnostics: request 1 of 2, 0 rows so far",
                                                      "Diagnostics: request 2 of 2, 3 rows so far"}));
  // The display is cleared once, when the batch ends.
  EXPECT_EQ(progress.clears, 1);
}

}  // namespace
}  // namespace tarn::commands
