/*
 * Tests token expiry reading and the session refresh in ApiClient::access_token, along with token
 * exchange retries, the public config check and the endpoint allow rule. TokenFixture wires an
 * ApiClient to a FakeTransport that plays scripted replies in order, an in-memory credential store
 * and a fixed clock. The store's on_lock hook stands in for another process that refreshes the
 * session while this one waits for the lock. Each test then checks the returned token, the
 * requests the transport recorded and the session the store keeps.
 */
#include <gtest/gtest.h>

#include "client/api_client.h"
#include "testing/fake_transport.h"
#include "testing/test_tokens.h"
#include "testing/memory_credential_store.h"
#include "util/base64.h"

namespace tarn::client {
namespace {

using testing::FakeTransport;
using testing::jwt_expiring_in;

using std::chrono::seconds;

constexpr const char* kHost = "https://tarn.test";
constexpr const char* kTokenEndpoint = "https://api.workos.com/user_management/authenticate";

// Only the middle part is decoded by access_token_valid_for, so a literal signature and an
// unsigned header are enough.
std::string token_with_claims(const std::string& claims) {
  return encode_base64url("{\"alg\":\"none\"}") + "." + encode_base64url(claims) + ".sig";
}

TEST(AccessTokenValidForTest, ReadsExpiryClaim) {
  const auto now = std::chrono::system_clock::now();
  // This is the current time in whole seconds, truncated the same way access_token_valid_for
  // computes its limit. Offsets from t therefore line up exactly with the 90 s margin used below.
  const long long t = std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
  struct Case {
    const char* name;
    std::string token;
    bool valid;
  };
  const std::string good = token_with_claims("{\"exp\":" + std::to_string(t + 120) + "}");
  // With a 90 s margin the limit is t+90. An exp of t+120 passes, while t+90 fails because the
  // comparison is strict, and t+60 also fails. An exp of 0 is rejected by its own check. The
  // padded, fractional, quoted and 1e300 claims are all expected to be rejected as well.
  const Case cases[] = {
      {"120 s ahead", good, true},
      {"surrounding blanks", "  " + good + "\n", true},
      {"60 s ahead", token_with_claims("{\"exp\":" + std::to_string(t + 60) + "}"), false},
      {"exactly at the margin", token_with_claims("{\"exp\":" + std::to_string(t + 90) + "}"), false},
      {"opaque", "opaque-token", false},
      {"four parts", good + ".x", false},
      {"padded payload", "e30." + encode_base64url("{\"exp\":" + std::to_string(t + 999) + "}") + "=.sig", false},
      {"fractional exp", token_with_claims("{\"exp\":" + std::to_string(t + 999) + ".5}"), false},
      {"exp as text", token_with_claims("{\"exp\":\"" + std::to_string(t + 999) + "\"}"), false},
      {"no exp", token_with_claims("{\"sub\":\"x\"}"), false},
      {"exp zero", token_with_claims("{\"exp\":0}"), false},
      {"payload not an object", token_with_claims("[1]"), false},
      {"huge exp", token_with_claims("{\"exp\":1e300}"), false},
  };
  for (const Case& c : cases) {
    // The same now that t came from is passed in, so no second reading of the clock can shift the
    // boundary cases.
    EXPECT_EQ(access_token_valid_for(c.token, seconds(90), now), c.valid) << c.name;
  }
}

struct TokenFixture {
  FakeTransport transport;
  testing::MemoryCredentialStore store;
  MapEnvironment env;
  FixedClock clock{testing::test_now()};
  ApiClient client;

  TokenFixture() {
    client.clock = &clock;
    client.host = kHost;
    client.transport = &transport;
    client.store = &store;
    client.env = &env;
    // Token and device endpoints from the config are only accepted on this host; PublicConfigTest
    // shows another host being refused.
    client.identity_api_host = "api.workos.com";
  }

  // Each refresh fetches the config again, so a test that refreshes twice must serve it twice.
  void serve_config(int times = 1) {
    transport.on("GET", std::string(kHost) + "/api/cli/config",
                 [](const HttpRequest&) {
                   return FakeTransport::Reply::json(
                       200, R"({"contract":"tarn.cli.v1","workos_client_id":"client_1",)"
                            R"("device_authorization_endpoint":"https://api.workos.com/user_management/authorize/device",)"
                            R"("token_endpoint":"https://api.workos.com/user_management/authenticate"})");
                 },
                 times);
  }
};

// A token well clear of the validity margin is returned from the store as it is, with no config
// fetch and no exchange.
TEST(AccessTokenTest, ValidTokenNeedsNoNetwork) {
  TokenFixture f;
  std::string token = jwt_expiring_in(120);
  f.store.sessions[kHost] = {token, "r"};
  auto got = f.client.access_token(Context::background(), false);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, token);
  EXPECT_TRUE(f.transport.requests().empty());
}

// A token 60 s from expiry is refreshed. The form body lists its fields in key order. The exchange
// carries no Authorization header and no invocation id.
TEST(AccessTokenTest, RefreshesTokenNearExpiry) {
  TokenFixture f;
  f.store.sessions[kHost] = {jwt_expiring_in(60), "old-refresh"};
  f.serve_config();
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::json(200, R"({"access_token":"new-access"})"));
  auto got = f.client.access_token(Context::background(), false);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, "new-access");
  const HttpRequest& exchange = f.transport.requests().back();
  EXPECT_EQ(exchange.body, "client_id=client_1&grant_type=refresh_token&refresh_token=old-refresh");
  EXPECT_EQ(exchange.headers.get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(exchange.headers.get("Accept"), "application/json");
  EXPECT_FALSE(exchange.headers.has("Authorization"));
  EXPECT_FALSE(exchange.headers.has("X-Tarn-Invocation-Id"));
  // No new refresh token in the answer: the old one stays in use.
  EXPECT_EQ(f.store.sessions[kHost].refresh_token, "old-refresh");
  EXPECT_EQ(f.store.sessions[kHost].access_token, "new-access");
}

// An opaque token has no readable expiry, so every call refreshes. The second request uses r2,
// which shows the first call saved the rotated refresh token before returning.
TEST(AccessTokenTest, OpaqueTokenWithRefreshTokenIsRefreshedEveryTime) {
  TokenFixture f;
  f.store.sessions[kHost] = {"opaque", "r1"};
  f.serve_config(2);
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::json(200, R"({"access_token":"opaque-2","refresh_token":"r2"})"));
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::json(200, R"({"access_token":"opaque-3","refresh_token":"r3"})"));
  EXPECT_EQ(*f.client.access_token(Context::background(), false), "opaque-2");
  EXPECT_EQ(*f.client.access_token(Context::background(), false), "opaque-3");
  EXPECT_NE(f.transport.requests().back().body.find("refresh_token=r2"), std::string::npos);
}

// A refresh token of blanks counts as none once trimmed. Unforced, the stored access token is
// returned anyway. Forced, the call fails, and neither path touches the network.
TEST(AccessTokenTest, SessionWithoutRefreshToken) {
  TokenFixture f;
  f.store.sessions[kHost] = {"opaque", " "};
  auto unforced = f.client.access_token(Context::background(), false);
  ASSERT_TRUE(unforced);
  EXPECT_EQ(*unforced, "opaque");
  auto forced = f.client.access_token(Context::background(), true);
  ASSERT_FALSE(forced);
  EXPECT_EQ(forced.error().message(), "session cannot be refreshed; run `tarn auth login`");
  EXPECT_TRUE(f.transport.requests().empty());
}

// The lock hook replaces the stored pair, as if another process had finished a refresh. The reload
// under the lock finds a different, valid token and returns it. force skips only the first
// validity check, not this reuse.
TEST(AccessTokenTest, ReusesTokenRefreshedByAnotherProcessWhileWaiting) {
  TokenFixture f;
  std::string fresh = jwt_expiring_in(3600, "other-process");
  f.store.sessions[kHost] = {jwt_expiring_in(3600, "mine"), "r1"};
  // Another process holds the lock, refreshes and saves; then we get it.
  f.store.on_lock = [&](const ContextPtr&, const std::string& host) {
    EXPECT_EQ(host, kHost);
    f.store.sessions[kHost] = {fresh, "r2"};
    // The release callback does nothing here; other tests record it to see when the lock is let
    // go.
    return Result<credentials::SessionLock>(credentials::SessionLock([] {}));
  };
  auto got = f.client.access_token(Context::background(), true);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, fresh);
  EXPECT_TRUE(f.transport.requests().empty());
}

// The other process's access token differs from the stored one but cannot be shown valid. The
// refresh therefore goes ahead, and it must spend r2, read under the lock, rather than the stale
// r1.
TEST(AccessTokenTest, RefreshesWithTheTokenReadUnderTheLock) {
  TokenFixture f;
  bool released = false;
  f.store.sessions[kHost] = {"opaque", "r1"};
  f.store.on_lock = [&](const ContextPtr&, const std::string&) {
    // Another process refreshed, but its access token is no better.
    f.store.sessions[kHost] = {"opaque-other", "r2"};
    return Result<credentials::SessionLock>(credentials::SessionLock([&] { released = true; }));
  };
  f.serve_config();
  f.transport.on("POST", kTokenEndpoint, [&](const HttpRequest& r) {
    // The release callback has not run while the request is being served, which proves the lock is
    // held across the exchange.
    EXPECT_FALSE(released) << "the lock is held across the exchange";
    EXPECT_NE(r.body.find("refresh_token=r2"), std::string::npos);
    return FakeTransport::Reply::json(200, R"({"access_token":"a3","refresh_token":"r3"})");
  });
  auto got = f.client.access_token(Context::background(), false);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, "a3");
  EXPECT_TRUE(released);
}

// A rejected exchange still releases the lock on the way out. The error description is trimmed of
// its blanks before it is put into the message.
TEST(AccessTokenTest, LockIsReleasedWhenTheExchangeFails) {
  TokenFixture f;
  bool released = false;
  f.store.sessions[kHost] = {"opaque", "r1"};
  f.store.on_lock = [&](const ContextPtr&, const std::string&) {
    return Result<credentials::SessionLock>(credentials::SessionLock([&] { released = true; }));
  };
  f.serve_config();
  f.transport.on("POST", kTokenEndpoint,
                 FakeTransport::Reply::json(400, R"({"error":"invalid_grant","error_description":" refresh token spent "})"));
  auto got = f.client.access_token(Context::background(), false);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "authentication failed: refresh token spent");
  EXPECT_TRUE(released);
}

// Cancelling inside the reply handler means the interrupt lands between the request and its
// answer. The new pair must still be saved, and only afterwards does ctx->err() turn the call into
// a Cancelled error. The recorded exchange is expected to carry finish_once_sent.
TEST(AccessTokenTest, InterruptDuringTheExchangeKeepsTheRotatedSession) {
  // The provider spends the old refresh token as soon as it has the
  // request: an interrupt that arrives while its answer is on the way must
  // not lose the new pair.
  TokenFixture f;
  f.store.sessions[kHost] = {jwt_expiring_in(60), "old-refresh"};
  f.serve_config();
  ContextPtr ctx = Context::with_cancel(Context::background());
  f.transport.on("POST", kTokenEndpoint, [&](const HttpRequest&) {
    ctx->cancel();
    return FakeTransport::Reply::json(200, R"({"access_token":"new-access","refresh_token":"new-refresh"})");
  });
  auto got = f.client.access_token(ctx, false);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is(ErrorKind::Cancelled)) << got.error().message();
  EXPECT_TRUE(f.transport.requests().back().finish_once_sent);
  EXPECT_EQ(f.store.sessions[kHost].access_token, "new-access");
  EXPECT_EQ(f.store.sessions[kHost].refresh_token, "new-refresh");
}

// With an empty store the load error keeps its NotExist kind, and the wrap adds the login hint in
// front of its message.
TEST(AccessTokenTest, NothingStored) {
  TokenFixture f;
  auto got = f.client.access_token(Context::background(), false);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "not authenticated; run `tarn auth login`: secret not found in keyring");
  EXPECT_TRUE(got.error().is(ErrorKind::NotExist));
}

// A 503 and a transport failure are each retried. The third attempt succeeds, so exactly three
// requests go out.
TEST(TokenExchangeTest, RetriesRetryableFailuresTwice) {
  TokenFixture f;
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::text(503, "busy"));
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::transport_failure("connection reset"));
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::json(200, R"({"access_token":"a"})"));
  auto got = f.client.exchange_token_with_retry(Context::background(), kTokenEndpoint, {{"grant_type", "x"}});
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->access_token, "a");
  EXPECT_EQ(f.transport.requests().size(), 3u);
}

TEST(TokenExchangeTest, GivesUpAfterThreeAttempts) {
  TokenFixture f;
  // Five 429 replies are available, but attempts stop at three and the last status becomes the
  // error.
  f.transport.on("POST", kTokenEndpoint, [](const HttpRequest&) { return FakeTransport::Reply::json(429, "{}"); }, 5);
  auto got = f.client.exchange_token_with_retry(Context::background(), kTokenEndpoint, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "authentication failed: 429 Too Many Requests");
  EXPECT_EQ(f.transport.requests().size(), 3u);
}

// A 400 such as invalid_grant is final after one request.
TEST(TokenExchangeTest, ClientErrorIsNotRetried) {
  TokenFixture f;
  f.transport.on("POST", kTokenEndpoint, FakeTransport::Reply::json(400, R"({"error":"invalid_grant"})"));
  auto got = f.client.exchange_token_with_retry(Context::background(), kTokenEndpoint, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "authentication failed: invalid_grant");
  EXPECT_EQ(f.transport.requests().size(), 1u);
}

// The 502 would normally be retried, but the cancel made during the first attempt ends the call
// before a second request.
TEST(TokenExchangeTest, CancellationDuringTheWaitEndsAtOnce) {
  TokenFixture f;
  ContextPtr ctx = Context::with_cancel(Context::background());
  f.transport.on("POST", kTokenEndpoint, [&](const HttpRequest&) {
    ctx->cancel();
    return FakeTransport::Reply::text(502, "");
  });
  auto got = f.client.exchange_token_with_retry(ctx, kTokenEndpoint, {});
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is(ErrorKind::Cancelled));
  EXPECT_EQ(f.transport.requests().size(), 1u);
}

// Each case runs exchange_token_once a single time. It is then checked for its message, whether
// the failure may be retried, and the provider's error code where one was decoded.
TEST(TokenExchangeTest, OutcomesOfOneExchange) {
  struct Case {
    const char* name;
    FakeTransport::Reply reply;
    const char* message;  // empty: success
    bool retryable;
    const char* error_code;
  };
  const Case cases[] = {
      {"success", FakeTransport::Reply::json(200, R"({"access_token":"a","user":{"id":"u"}})"), "", false, ""},
      {"200 with blank access token", FakeTransport::Reply::json(200, R"({"access_token":" "})"),
       "authentication failed: 200 OK", false, ""},
      {"pending", FakeTransport::Reply::json(400, R"({"error":"authorization_pending"})"),
       "authentication failed: authorization_pending", false, "authorization_pending"},
      {"description first", FakeTransport::Reply::json(400, R"({"error":"e","error_description":"d"})"),
       "authentication failed: d", false, "e"},
      {"not JSON from a 502", FakeTransport::Reply::text(502, "<html>"),
       "decode token response: invalid character '<' looking for beginning of value", true, ""},
      {"not JSON from a 400", FakeTransport::Reply::text(400, ""),
       "decode token response: unexpected end of JSON input", false, ""},
      {"wrong type", FakeTransport::Reply::json(200, R"({"access_token":5})"),
       "decode token response: json: cannot unmarshal number into tokenResponse.access_token of type string", false,
       ""},
      {"transport", FakeTransport::Reply::transport_failure("dial failed"), "dial failed", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenFixture f;
    f.transport.on("POST", kTokenEndpoint, c.reply);
    TokenExchange ex = f.client.exchange_token_once(Context::background(), kTokenEndpoint, {});
    EXPECT_EQ(ex.error.message(), c.message);
    // An empty message means success, so retryable is compared only for failures. A 502 whose body
    // is not JSON is expected to be retryable, while a 400 with the same kind of body is not.
    if (*c.message != '\0') {
      EXPECT_EQ(ex.retryable, c.retryable);
    }
    // An error code is only expected when the body decoded into a response, so that response must
    // be present before its code is read.
    if (*c.error_code != '\0') {
      ASSERT_TRUE(ex.response);
      EXPECT_EQ(ex.response->error, c.error_code);
    }
  }
}

TEST(PublicConfigTest, ChecksContractAndEndpoints) {
  struct Case {
    const char* name;
    FakeTransport::Reply reply;
    const char* message;
  };
  // Builds a well-formed config reply in which the contract, the client id and the token endpoint
  // can each be varied separately.
  auto config = [](const std::string& contract, const std::string& client, const std::string& token_endpoint) {
    return FakeTransport::Reply::json(200, R"({"contract":")" + contract + R"(","workos_client_id":")" + client +
                                               R"(","device_authorization_endpoint":"https://api.workos.com/user_management/authorize/device",)"
                                               R"("token_endpoint":")" + token_endpoint + R"("})");
  };
  const Case cases[] = {
      {"good", config("tarn.cli.v1", "c", kTokenEndpoint), ""},
      {"wrong contract", config("tarn.cli.v2", "c", kTokenEndpoint),
       "Tarn returned an incomplete CLI authentication configuration"},
      {"blank client", config("tarn.cli.v1", "  ", kTokenEndpoint),
       "Tarn returned an incomplete CLI authentication configuration"},
      {"untrusted endpoint", config("tarn.cli.v1", "c", "https://evil.test/user_management/authenticate"),
       "Tarn returned an untrusted authentication endpoint"},
      {"status other than 200", FakeTransport::Reply::json(201, "{}"), "Tarn API 201 Created: {}"},
      {"not JSON", FakeTransport::Reply::json(200, "nope"), "invalid character 'o' in literal null (expecting 'u')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenFixture f;
    f.transport.on("GET", std::string(kHost) + "/api/cli/config", c.reply);
    auto got = f.client.public_config(Context::background());
    EXPECT_EQ(got ? std::string() : got.error().message(), c.message);
    // Whether the config passes or fails, it is fetched without credentials.
    EXPECT_FALSE(f.transport.requests().at(0).headers.has("Authorization"));
  }
}

TEST(AuthEndpointAllowedTest, AllowRule) {
  struct Case {
    const char* run_host;
    const char* endpoint;
    bool allowed;
  };
  const Case cases[] = {
      {"https://tarn.test", "https://api.workos.com/user_management/authenticate", true},
      {"https://tarn.test", "https://api.workos.com/user_management/authorize/device", true},
      {"https://tarn.test", "https://api.workos.com/user_management/other", false},
      {"https://tarn.test", "https://api.workos.com:443/user_management/authenticate", false},
      {"https://tarn.test", "https://evil.test/user_management/authenticate", false},
      {"https://tarn.test", "http://api.workos.com/user_management/authenticate", false},
      {"https://tarn.test", "https://api.workos.com/user_management/authenticate?x=1", false},
      {"https://tarn.test", "https://api.workos.com/user_management/authenticate#f", false},
      {"https://tarn.test", "https://u@api.workos.com/user_management/authenticate", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/anything", true},
      {"http://localhost:8080", "http://localhost:8080/token", true},
      {"http://[::1]:8080", "http://[::1]:8080/token", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8081/token", false},
      {"http://127.0.0.1:8080", "http://localhost:8080/token", false},
      {"http://127.0.0.1:8080", "https://127.0.0.1:8080/token", false},
      {"https://localhost:8080", "http://localhost:8080/token", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/token?x=1", false},
  };
  for (const Case& c : cases) {
    ApiClient client;
    client.host = c.run_host;
    client.identity_api_host = "api.workos.com";
    EXPECT_EQ(client.auth_endpoint_allowed(c.endpoint), c.allowed) << c.run_host << " " << c.endpoint;
  }
}

}  // namespace
}  // namespace tarn::client
