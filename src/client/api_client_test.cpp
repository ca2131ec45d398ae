/*
 * Tests the service client against a fake transport. They cover how api_error maps statuses and
 * bodies, the headers, body limit and 401 retry of request_json, how one service failure is
 * structured and rendered by request_json, execute and service_error, header name
 * canonicalisation, and form encoding. Each request case builds a fresh fixture, signs in with a
 * token that needs no refresh, and registers the replies the fake gives. It then checks both the
 * result and the requests that were actually sent.
 */
#include "client/api_client.h"

#include <gtest/gtest.h>

#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/fake_transport.h"
#include "testing/test_client.h"
#include "testing/test_tokens.h"

namespace tarn::client {
namespace {

using testing::FakeTransport;
using testing::jwt_expiring_in;

constexpr const char* kHost = testing::kTestHost;

// Signed out until sign_in(), which stores the test client's session.
struct ClientFixture : testing::TestClient {
  // The command label is fixed up front, so identify never needs describe_command, and the
  // X-Tarn-Command header has a known value.
  ClientFixture() : TestClient(testing::Session::signed_out) { client.command = "auth.status"; }

  // A session whose access token stays valid, so no refresh happens.
  std::string sign_in() {
    // The session is stored under the test host. Its refresh token matters only when a 401 forces
    // a refresh.
    store.sessions[kHost] = {token, "refresh-1"};
    return token;
  }
};

TEST(ApiErrorTest, MapsStatusAndBody) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* request_id;
    const char* code;
    const char* message;
    bool retryable;
    bool has_details;
  };
  // Each case pairs a status and body with the expected record. A code from the service beats the
  // status-derived code, and retryable follows from both: a 503 carrying idempotency_conflict is
  // not retryable. With no message string, the message stays the whole trimmed body.
  const Case cases[] = {
      {"service code and message win", 404, R"({"error":{"code":"project_missing","message":"No such project"}})",
       "req-1", "project_missing", "No such project", false, true},
      {"non-JSON 502", 502, "  bad gateway\n", "", "api_error", "bad gateway", true, false},
      {"outcome_unknown is never retryable", 500, R"({"error":{"code":"outcome_unknown","message":"m"}})", "",
       "outcome_unknown", "m", false, true},
      {"idempotency_conflict is never retryable", 503, R"({"error":{"code":"idempotency_conflict"}})", "",
       "idempotency_conflict", R"({"error":{"code":"idempotency_conflict"}})", false, true},
      {"error as text", 429, R"({"error":"slow down"})", "", "rate_limited", "slow down", true, true},
      {"400", 400, "x", "", "invalid_input", "x", false, false},
      {"422", 422, "x", "", "invalid_input", "x", false, false},
      {"401", 401, "x", "", "unauthenticated", "x", false, false},
      {"403", 403, "x", "", "forbidden", "x", false, false},
      {"409", 409, "x", "", "conflict", "x", false, false},
      {"412", 412, "x", "", "conflict", "x", false, false},
      {"503", 503, "", "", "unavailable", "", true, false},
      {"418", 418, "x", "", "api_error", "x", false, false},
      {"bare redirect", 302, "", "", "api_error",
       "Tarn API 302 Found: the service redirected the request, and redirects are not followed", false, false},
      {"redirect with a text", 307, "moved", "", "api_error", "moved", false, false},
      {"JSON that is not an object", 400, "[1,2]", "", "invalid_input", "[1,2]", false, true},
      {"error object without texts", 409, R"({"error":{"code":7}})", "", "conflict", R"({"error":{"code":7}})",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headers headers;
    // The id is set with a lower-case name while api_error reads "X-Request-Id", so header lookup
    // ignores case. Without an id, request_id stays empty.
    if (*c.request_id != '\0') headers.set("x-request-id", c.request_id);
    CommandError e = api_error(c.status, c.body, headers);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.http_status, c.status);
    EXPECT_EQ(e.request_id, c.request_id);
    EXPECT_EQ(e.retryable, c.retryable);
    // Details exist exactly when the body parses as JSON. The "x", empty and "bad gateway" bodies
    // have none.
    ASSERT_EQ(e.details.has_value(), c.has_details);
    if (c.has_details) {
      // The details are compared with the whole parsed body, not just its inner "error" member.
      EXPECT_EQ(*e.details, *json::parse(c.body));
    }
  }
}

TEST(RequestJsonTest, SendsIdentityAndToken) {
  ClientFixture f;
  std::string token = f.sign_in();
  f.transport.on("GET", std::string(kHost) + "/api/cli/v1/context", FakeTransport::Reply::json(200, R"({"a":1})"));
  auto body = f.client.request_json(Context::background(), "GET", "/api/cli/v1/context");
  ASSERT_TRUE(body) << body.error().message();
  EXPECT_EQ(*body, R"({"a":1})");
  const HttpRequest& sent = f.transport.requests().at(0);
  // The order is significant: request_json sets Accept and Authorization before identify adds the
  // three identity headers.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Accept", "application/json"},
      {"Authorization", "Bearer " + token},
      {"User-Agent", "tarn-cli/c8724418"},
      {"X-Tarn-Invocation-Id", "0b6f3a52-8d1e-4c1a-9f3e-2a7c5d9e1b40"},
      {"X-Tarn-Command", "auth.status"},
  };
  EXPECT_EQ(sent.headers.entries(), expected);
  EXPECT_EQ(sent.timeout, kExchangeTimeout);
  // request_json never sends a body, whatever the method.
  EXPECT_FALSE(sent.has_body());
}

// This client has no invocation id, command or describe_command, so only User-Agent is written.
TEST(RequestJsonTest, IdentifyLeavesOutEmptyValuesAndReplacesEarlierOnes) {
  ApiClient client;
  client.version = "v1";
  Headers headers;
  headers.add("user-agent", "other");
  client.identify(headers);
  // set replaces the earlier header even when its name differs in case, leaving exactly one value.
  EXPECT_EQ(headers.values("User-Agent"), std::vector<std::string>{"tarn-cli/v1"});
  EXPECT_FALSE(headers.has("X-Tarn-Invocation-Id"));
  EXPECT_FALSE(headers.has("X-Tarn-Command"));
}

TEST(RequestJsonTest, UnsuccessfulAnswers) {
  struct Case {
    const char* name;
    FakeTransport::Reply reply;
    const char* message;
  };
  FakeTransport::Reply redirect = FakeTransport::Reply::text(302, "  moved  ");
  // A Location header is present, yet request_json does not follow it. The error text uses the
  // trimmed body, "moved".
  redirect.headers.set("Location", "https://elsewhere.test/");
  const Case cases[] = {
      {"empty 200", FakeTransport::Reply::json(200, ""), "Tarn returned invalid JSON"},
      {"not JSON", FakeTransport::Reply::json(200, "<html>"), "Tarn returned invalid JSON"},
      {"redirect is not followed", redirect, "Tarn API 302 Found: moved"},
      {"service error stays plain", FakeTransport::Reply::json(404, R"( {"error":"gone"} )"),
       R"(Tarn API 404 Not Found: {"error":"gone"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientFixture f;
    f.sign_in();
    f.transport.on("GET", std::string(kHost) + "/api/x", c.reply);
    auto body = f.client.request_json(Context::background(), "GET", "/api/x");
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message(), c.message);
    // The command line reports each as a plain failure, with no HTTP status.
    EXPECT_EQ(error_envelope(command_line_error(body.error())),
              error_envelope(CommandError("command_failed", c.message)));
    // None of these answers is a 401, so no second attempt is made.
    EXPECT_EQ(f.transport.requests().size(), 1u);
  }
}

// The built-in commands' request and the runner's turn one service failure
// into one structured error; only the command line's rendering differs.
TEST(RequestJsonTest, ServiceFailuresAreStructuredAsTheRunnerGivesThem) {
  struct Case {
    const char* name;
    FakeTransport::Reply reply;
    const char* text;  // the command line's message for request_json
    const char* code;
    bool retryable;
  };
  FakeTransport::Reply not_found =
      FakeTransport::Reply::json(404, R"({"error":{"code":"project_not_found","message":"No project \"p\""}})");
  not_found.headers.set("X-Request-Id", "req-7");
  FakeTransport::Reply limited = FakeTransport::Reply::json(429, R"({"error":"slow down"})");
  // The Retry-After header does not change the record here, and the retryable flag comes from the
  // 429 status.
  limited.headers.set("Retry-After", "30");
  // A bare 307 gives request_json's text an empty tail after the status line, while api_error's
  // own message explains the redirect.
  FakeTransport::Reply redirect = FakeTransport::Reply::text(307, "");
  const Case cases[] = {
      {"service code", not_found,
       R"(Tarn API 404 Not Found: {"error":{"code":"project_not_found","message":"No project \"p\""}})",
       "project_not_found", false},
      {"rate limited", limited, R"(Tarn API 429 Too Many Requests: {"error":"slow down"})", "rate_limited", true},
      {"server error", FakeTransport::Reply::text(500, " boom\n"), "Tarn API 500 Internal Server Error: boom",
       "api_error", true},
      {"bare redirect", redirect, "Tarn API 307 Temporary Redirect: ", "api_error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientFixture f;
    f.sign_in();
    f.transport.on("GET", std::string(kHost) + "/api/x", c.reply);
    // The second reply serves execute, which sends the same GET after request_json has used the
    // first one.
    f.transport.on("GET", std::string(kHost) + "/api/x", c.reply);
    auto body = f.client.request_json(Context::background(), "GET", "/api/x");
    OperationRequest read;
    read.method = "GET";
    read.path = "/api/x";
    auto executed = f.client.execute(Context::background(), read);
    ASSERT_FALSE(body);
    ASSERT_FALSE(executed);

    const CommandError* from_json = find_command_error(body.error());
    const CommandError* from_runner = find_command_error(executed.error());
    ASSERT_NE(from_json, nullptr);
    ASSERT_NE(from_runner, nullptr);
    // Both paths carry the same structured record, so only the command line rendering may differ.
    EXPECT_EQ(reported_error(body.error()).to_json(), reported_error(executed.error()).to_json());
    EXPECT_EQ(from_json->code, c.code);
    EXPECT_EQ(from_json->http_status, c.reply.status);
    EXPECT_EQ(from_json->retryable, c.retryable);
    EXPECT_EQ(from_json->request_id, c.reply.headers.get("X-Request-Id"));

    EXPECT_EQ(body.error().message(), c.text);
    // request_json's failure is reported as plain text, so the command line flattens it to
    // "command_failed" with the full status line.
    EXPECT_EQ(command_line_error(body.error()).to_json(), CommandError("command_failed", c.text).to_json());
    // execute's failure is reported as a record, so the command line gives that record unchanged.
    EXPECT_EQ(command_line_error(executed.error()).to_json(), from_runner->to_json());
  }
}

TEST(ServiceErrorTest, WritesAreNeverRetryableAndTheTextFollowsTheRendering) {
  ResponseHead head;
  head.status = 503;
  head.headers.set("X-Request-Id", "r1");
  const std::string body = R"({"error":{"code":"unavailable","message":"later"}})";
  struct Case {
    const char* name;
    CommandLineReport report;
    bool write;
    const char* text;
    bool retryable;
  };
  // Both Record cases take "later" from the inner message. A write only clears retryable and
  // leaves the text unchanged.
  const Case cases[] = {
      {"read, as a record", CommandLineReport::Record, false, "later", true},
      {"write, as a record", CommandLineReport::Record, true, "later", false},
      {"read, as plain text", CommandLineReport::PlainText, false,
       R"(Tarn API 503 Service Unavailable: {"error":{"code":"unavailable","message":"later"}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error e = service_error(head, body, c.report, c.write);
    EXPECT_EQ(e.message(), c.text);
    const CommandError* found = find_command_error(e);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->code, "unavailable");
    EXPECT_EQ(found->message, "later");
    EXPECT_EQ(found->http_status, 503);
    EXPECT_EQ(found->request_id, "r1");
    EXPECT_EQ(found->retryable, c.retryable);
    EXPECT_EQ(found->command_line, c.report);
  }
}

TEST(RequestJsonTest, BodyCutAtSixteenMebibytesIsInvalid) {
  ClientFixture f;
  f.sign_in();
  // A number that is still valid JSON where it is cut.
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(200, std::string(16 * kMiB + 1, '7')));
  auto body = f.client.request_json(Context::background(), "GET", "/api/x");
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "Tarn returned invalid JSON");
}

TEST(RequestJsonTest, RetriesOnceAfter401WithRefreshedToken) {
  ClientFixture f;
  f.sign_in();
  std::string renewed = jwt_expiring_in(3600, "renewed");
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(401, "expired"));
  // The refresh between the two GETs must hand out the renewed token, and the retry has to carry
  // it.
  f.expect_refresh(renewed);
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(200, "{}"));
  auto body = f.client.request_json(Context::background(), "GET", "/api/x");
  ASSERT_TRUE(body) << body.error().message();
  EXPECT_EQ(f.transport.requests().back().headers.get("Authorization"), "Bearer " + renewed);
  // The refreshed session, including its rotated refresh token, is saved to the store.
  EXPECT_EQ(f.store.sessions[kHost].access_token, renewed);
  EXPECT_EQ(f.store.sessions[kHost].refresh_token, "refresh-2");
  EXPECT_TRUE(f.transport.unused().empty());
}

TEST(RequestJsonTest, SecondUnauthorizedFails) {
  ClientFixture f;
  f.sign_in();
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(401, "no"));
  f.expect_refresh(jwt_expiring_in(3600, "renewed"));
  // The renewed token is also refused, and this 401 is not retried again, so its trimmed body
  // becomes the error text.
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(401, " still no "));
  auto body = f.client.request_json(Context::background(), "GET", "/api/x");
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "Tarn API 401 Unauthorized: still no");
}

TEST(RequestJsonTest, EnvironmentTokenIsNeverRefreshed) {
  ClientFixture f;
  f.env.set("TARN_TOKEN", "  opaque-env-token ");
  // The token also comes from the environment, trimmed, with no refresh token.
  f.store.sessions[kHost] = {"opaque-env-token", ""};  // what the system store gives for TARN_TOKEN
  f.transport.on("GET", std::string(kHost) + "/api/x", FakeTransport::Reply::json(401, "bad token"));
  auto body = f.client.request_json(Context::background(), "GET", "/api/x");
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "Tarn API 401 Unauthorized: bad token");
  // No refresh and no second request happen for a TARN_TOKEN session.
  EXPECT_EQ(f.transport.requests().size(), 1u);
}

TEST(RequestJsonTest, NotSignedIn) {
  ClientFixture f;
  auto body = f.client.request_json(Context::background(), "GET", "/api/x");
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "not authenticated; run `tarn auth login`: secret not found in keyring");
  // access_token fails before any request reaches the transport.
  EXPECT_TRUE(f.transport.requests().empty());
}

TEST(HeadersTest, CanonicalNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"x-tarn-invocation-id", "X-Tarn-Invocation-Id"},
      {"USER-AGENT", "User-Agent"},
      {"x-request-ID", "X-Request-Id"},
      {"accept", "Accept"},
      {"with space", "with space"},  // not a token: kept as given
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(canonical_header_name(in), out) << in;
}

TEST(FormTest, EncodesSortedAndEscaped) {
  // Sorting by name gives client_id, grant_type, refresh_token. In the value, the space becomes
  // "+", "&" becomes "%26" and "=" becomes "%3D".
  EXPECT_EQ(encode_form({{"refresh_token", "a b&c=d"}, {"client_id", "c1"}, {"grant_type", "refresh_token"}}),
            "client_id=c1&grant_type=refresh_token&refresh_token=a+b%26c%3Dd");
}

}  // namespace
}  // namespace tarn::client
