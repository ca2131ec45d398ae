/*
 * Tests the auth commands against a fake transport, an in-memory credential store, a recording
 * browser opener and a recording clock. AuthFixture starts signed out and offers a public config
 * that names fake device and token endpoints. Its helpers queue answers for each endpoint in the
 * order the code will use them. Each test parses words with parse_auth and runs them with
 * run_auth. It then checks the output, the errors, the clock's waits, the saved session and
 * config, and the requests sent.
 */
#include "commands/auth/auth.h"

#include <gtest/gtest.h>

#include "config/local_config.h"
#include "testing/command_fixture.h"
#include "testing/fake_transport.h"
#include "testing/test_tokens.h"

namespace tarn::commands {
namespace {

using testing::FakeTransport;
using client::HttpRequest;
using std::chrono::seconds;

constexpr const char* kHost = testing::kTestHost;
constexpr const char* kDevice = "https://api.workos.com/user_management/authorize/device";
constexpr const char* kToken = "https://api.workos.com/user_management/authenticate";

// Records every address it is asked to open and can run a hook at that moment. It returns the
// failure set by the test, which is empty by default.
class RecordingOpener final : public UrlOpener {
 public:
  std::vector<std::string> opened;
  Error failure;
  std::function<void()> on_open;
  Error open(const std::string& url) override {
    opened.push_back(url);
    if (on_open) on_open();
    return failure;
  }
};

// The tests' instant, where waits are remembered and pass at once, unless a
// test sets how to wait.
class RecordingClock final : public Clock {
 public:
  // mutable because sleep_for is const.
  mutable std::vector<seconds> waits;
  std::function<Error(const ContextPtr&, seconds)> wait;
  std::chrono::system_clock::time_point now() const override { return testing::test_now(); }
  Error sleep_for(const ContextPtr& ctx, std::chrono::nanoseconds d) const override {
    waits.push_back(std::chrono::duration_cast<seconds>(d));
    // Without a wait hook, each sleep returns at once with the context's error, which is empty
    // until the context ends.
    return wait ? wait(ctx, std::chrono::duration_cast<seconds>(d)) : ctx->err();
  }
};

// Signed out, with a browser and a clock that records its waits.
struct AuthFixture : testing::CommandFixture {
  RecordingOpener opener;
  RecordingClock clock;
  // A reference into the clock's list, so tests read the waits directly.
  std::vector<seconds>& waits = clock.waits;

  AuthFixture() : CommandFixture(testing::Session::signed_out) {
    app_clock.use(clock);
    app.default_host = kHost;
    app.opener = &opener;
    client.command.reset();  // requests carry no command label
    transport.offer("GET", std::string(kHost) + "/api/cli/config",
                 FakeTransport::Reply::json(200, R"({"contract":"tarn.cli.v1","workos_client_id":"client_1",)"
                                                 R"("device_authorization_endpoint":")" + std::string(kDevice) +
                                                 R"(","token_endpoint":")" + kToken + R"("})"));
  }

  void device_answer(int status, const std::string& body) { transport.on("POST", kDevice, FakeTransport::Reply::json(status, body)); }
  // The interval defaults to 5, and the answer carries a 600-second lifetime and both verification
  // addresses.
  void device_ok(int interval = 5) {
    device_answer(200, R"({"device_code":"dc","user_code":"ABCD-EFGH","verification_uri":"https://auth.test/activate",)"
                       R"("verification_uri_complete":"https://auth.test/activate?code=ABCD-EFGH","expires_in":600,"interval":)" +
                           std::to_string(interval) + "}");
  }
  void poll_answer(int status, const std::string& body) { transport.on("POST", kToken, FakeTransport::Reply::json(status, body)); }
  // Poll errors are sent with status 400 and only an error code, the shape the login loop reads.
  void poll_error(const std::string& code) { poll_answer(400, R"({"error":")" + code + R"("})"); }
  void poll_success() {
    // The access token is a test JWT that expires in an hour; r1 is the refresh token.
    poll_answer(200, R"({"access_token":")" + testing::jwt_expiring_in(3600) + R"(","refresh_token":"r1"})");
  }
  void context_answer(int status, const std::string& body) {
    transport.on("GET", std::string(kHost) + "/api/cli/v1/context", FakeTransport::Reply::json(status, body));
  }

  // A parse error is returned without running anything.
  Error run(std::vector<std::string> words) {
    auto options = parse_auth(words, err);
    if (!options) return options.error();
    return run_auth(app, ctx, *options);
  }
};

TEST(ParseAuthTest, Words) {
  struct Case {
    std::vector<std::string> words;
    const char* message;  // empty: parses
  };
  // A trailing word after login's flags is ignored, refresh refuses any word, and unknown flags
  // are reported with one dash, as the flag parser prints them.
  const Case cases[] = {
      {{}, "usage: tarn auth login|status|refresh|logout"},
      {{"refresh", "now"}, "usage: tarn auth refresh"},
      {{"whoami"}, "unknown auth command \"whoami\""},
      {{"l\x01gin"}, "unknown auth command \"l\\x01gin\""},
      {{"login", "--no-open", "extra"}, ""},
      {{"login", "--browser"}, "flag provided but not defined: -browser"},
      {{"status", "--json"}, "flag provided but not defined: -json"},
      {{"logout", "--local-only=true"}, ""},
  };
  for (const Case& c : cases) {
    StringWriter err;
    auto parsed = parse_auth(c.words, err);
    EXPECT_EQ(parsed ? std::string() : parsed.error().message(), c.message);
  }
  StringWriter err;
  EXPECT_TRUE(parse_auth({"login", "--no-open"}, err)->no_open);
  // A single dash is accepted as well.
  EXPECT_TRUE(parse_auth({"logout", "-local-only"}, err)->local_only);
  // --help is an error of its own kind, and the usage with the option's help text goes to err.
  auto help = parse_auth({"logout", "--help"}, err);
  ASSERT_FALSE(help);
  EXPECT_TRUE(help.error().is(ErrorKind::HelpRequested));
  EXPECT_NE(err.text().find("Usage of auth logout:"), std::string::npos);
  EXPECT_NE(err.text().find("Remove local credentials without revoking the WorkOS session"), std::string::npos);
}

TEST(LoginTest, SignsInSavesAndChecksAccess) {
  AuthFixture f;
  // A project is set first so the test can show that login clears it.
  f.app.config.set_project(kHost, "my-game");
  f.device_ok();
  // Answers are queued in order: pending, two slow_downs, a retryable 503, then success. The waits
  // are 5 before the first poll and 5 after pending. They are 10 and 15 after the two slow_downs,
  // then 20 after the 503.
  f.poll_error("authorization_pending");
  f.poll_error("slow_down");
  f.poll_error("slow_down");
  f.poll_answer(503, "{}");
  f.poll_success();
  f.context_answer(200, "{}");
  Error e = f.run({"login"});
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(f.out.text(),
            "Open https://auth.test/activate?code=ABCD-EFGH\nConfirm code: ABCD-EFGH\n"
            "Authenticated with Tarn. Credentials saved in memory.\n");
  EXPECT_EQ(f.opener.opened, std::vector<std::string>{"https://auth.test/activate?code=ABCD-EFGH"});
  // The first poll comes one interval after the code is shown; slow_down
  // and a retryable failure each add five seconds.
  EXPECT_EQ(f.waits, (std::vector<seconds>{seconds(5), seconds(5), seconds(10), seconds(15), seconds(20)}));
  // The store keeps sessions in memory, which is why the message says "saved in memory".
  EXPECT_EQ(f.store.sessions[kHost].refresh_token, "r1");
  auto saved = config::load_local_config(f.env);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->host, kHost);
  // The host's project entry still exists, but it is empty.
  EXPECT_EQ(saved->project_for(kHost), "");
  ASSERT_TRUE(saved->projects);
  EXPECT_EQ(saved->projects->count(kHost), 1u);

  // Request 0 is the config fetch, so request 1 is the device request and request 2 is the first
  // poll.
  const HttpRequest& device = f.transport.requests().at(1);
  EXPECT_EQ(device.body, "client_id=client_1");
  EXPECT_EQ(device.headers.get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(device.headers.has("User-Agent"));
  EXPECT_EQ(f.transport.requests().at(2).body,
            "client_id=client_1&device_code=dc&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
  // Every queued answer was used.
  EXPECT_TRUE(f.transport.unused().empty());
}

TEST(LoginTest, DefaultsForIntervalAndLifetime) {
  AuthFixture f;
  // A zero interval and zero lifetime take the defaults, and the spaces around the address are
  // trimmed.
  f.device_answer(200, R"({"device_code":"dc","user_code":"U","verification_uri":" https://auth.test/x ","interval":0,"expires_in":0})");
  f.poll_success();
  f.context_answer(200, "{}");
  ASSERT_FALSE(f.run({"login", "--no-open"}));
  // One wait of the default five seconds comes before the single successful poll.
  EXPECT_EQ(f.waits, std::vector<seconds>{seconds(5)});
  EXPECT_TRUE(f.opener.opened.empty());
  // Only the first 44 characters are compared, enough to reach the start of the closing line.
  EXPECT_EQ(f.out.text().substr(0, 44), "Open https://auth.test/x\nConfirm code: U\nAut");
}

TEST(LoginTest, Failures) {
  struct Case {
    const char* name;
    int device_status;
    std::string device_body;
    std::vector<std::string> polls;  // error codes answered in turn; "ok" for success
    const char* message;
  };
  const std::string ok_device =
      R"({"device_code":"dc","user_code":"U","verification_uri":"https://auth.test/a","interval":1})";
  // Every case stops before tokens are saved. The last case shows an unknown poll code ending as
  // the exchange's error.
  const Case cases[] = {
      {"device answer not JSON", 500, "<html>", {},
       "decode device authorization: invalid character '<' looking for beginning of value"},
      {"device refused with description", 400, R"({"error":"invalid_client","error_description":" bad client "})", {},
       "device authorization failed: bad client"},
      {"device refused without texts", 429, "{}", {}, "device authorization failed: 429 Too Many Requests"},
      {"no user code", 200, R"({"device_code":"dc","verification_uri":"https://auth.test/a"})", {},
       "incomplete device authorization response"},
      {"user code with a terminal escape", 200,
       R"({"device_code":"dc","user_code":"\u001b]0;x\u0007","verification_uri":"https://auth.test/a"})", {},
       "incomplete device authorization response"},
      {"http verification URL", 200, R"({"device_code":"dc","user_code":"U","verification_uri":"http://auth.test/a"})",
       {}, "invalid device verification URL"},
      {"verification URL with user", 200,
       R"({"device_code":"dc","user_code":"U","verification_uri":"https://me@auth.test/a"})", {},
       "invalid device verification URL"},
      {"verification URL without host", 200, R"({"device_code":"dc","user_code":"U","verification_uri":"https:///a"})",
       {}, "invalid device verification URL"},
      {"denied", 200, ok_device, {"authorization_pending", "access_denied"}, "authorization was denied"},
      {"expired", 200, ok_device, {"expired_token"}, "authorization expired; run `tarn auth login` again"},
      {"unknown error code", 200, ok_device, {"invalid_grant"}, "authentication failed: invalid_grant"},
  };
  // A fresh fixture for each case, so no queued answer carries over to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthFixture f;
    f.device_answer(c.device_status, c.device_body);
    for (const std::string& code : c.polls) f.poll_error(code);
    Error e = f.run({"login", "--no-open"});
    EXPECT_EQ(e.message(), c.message);
    // No case may leave a session saved.
    EXPECT_TRUE(f.store.sessions.empty());
  }
}

TEST(LoginTest, BrowserFailureIsReportedAndSignInGoesOn) {
  AuthFixture f;
  f.device_ok();
  // The failure text only has to come back in the warning.
  f.opener.failure = Error::plain("exec: xdg-open: no such file or directory");
  f.poll_success();
  f.context_answer(200, "{}");
  ASSERT_FALSE(f.run({"login"}));
  EXPECT_EQ(f.err.text(), "Could not open a browser automatically: exec: xdg-open: no such file or directory\n");
}

TEST(LoginTest, InterruptWhileWaitingEndsWithTheContextError) {
  AuthFixture f;
  f.device_ok();
  // Cancelling during the open makes the first sleep fail. No poll is sent, and the parent
  // context's error is returned.
  f.opener.on_open = [&] { f.ctx->cancel(); };
  EXPECT_EQ(f.run({"login"}).message(), "context canceled");
}

TEST(LoginTest, ExpiryOfTheDeviceCodeIsReportedAsSuch) {
  AuthFixture f;
  f.device_answer(200, R"({"device_code":"dc","user_code":"U","verification_uri":"https://auth.test/a","expires_in":1,"interval":1})");
  // Each sleep runs one second past its wait on the given context. With a one-second lifetime, the
  // polling deadline fires first and the result is reported as expiry.
  f.clock.wait = [](const ContextPtr& c, seconds wait) { return c->sleep_for(wait + seconds(1)); };
  EXPECT_EQ(f.run({"login", "--no-open"}).message(), "authorization expired; run `tarn auth login` again");
}

TEST(LoginTest, AccessCheckFailureKeepsTheSession) {
  AuthFixture f;
  f.device_ok();
  f.poll_success();
  // The access check fails only after the tokens are saved.
  f.context_answer(403, R"({"error":{"code":"forbidden","message":"no seat"}})");
  Error e = f.run({"login", "--no-open"});
  EXPECT_EQ(e.message(),
            R"(signed in, but Tarn access is not ready: Tarn API 403 Forbidden: {"error":{"code":"forbidden","message":"no seat"}})");
  EXPECT_EQ(f.store.sessions.count(kHost), 1u);
  // The config, with its project map, was still written.
  EXPECT_TRUE(config::load_local_config(f.env)->projects);
}

// Each refusal happens before any request and leaves the stored session untouched.
TEST(AuthTest, EnvironmentTokenRefusals) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"login"}, "unset TARN_TOKEN before logging in"},
      {{"refresh"}, "TARN_TOKEN cannot be refreshed; unset it to use the saved login"},
      {{"logout", "--local-only"},
       "unset TARN_TOKEN before logout; remove it from your environment to stop using that token"},
  };
  for (const auto& [words, message] : cases) {
    AuthFixture f;
    f.env.set("TARN_TOKEN", "t");
    f.store.sessions[kHost] = {"stored", "r"};
    EXPECT_EQ(f.run(words).message(), message);
    EXPECT_EQ(f.store.sessions.count(kHost), 1u);
    EXPECT_EQ(f.transport.requests().size(), 0u);
  }
}

TEST(AuthTest, StatusPassesTheDocumentOnAsReceived) {
  AuthFixture f;
  f.store.sessions[kHost] = {testing::jwt_expiring_in(3600), "r"};
  f.context_answer(200, R"({"zeta":1.50,"alpha":{"b":[],"a":{}},"text":"\u00e9<"})");
  ASSERT_FALSE(f.run({"status"}));
  EXPECT_EQ(f.out.text(),
            "{\n"
            "  \"zeta\": 1.50,\n"
            "  \"alpha\": {\n"
            "    \"b\": [],\n"
            "    \"a\": {}\n"
            "  },\n"
            "  \"text\": \"\\u00e9<\"\n"
            "}\n");
}

TEST(AuthTest, RefreshForcesANewToken) {
  AuthFixture f;
  // The old refresh token r1 is exchanged. The renewed token replaces the old one and is sent on
  // the status request that follows.
  f.store.sessions[kHost] = {testing::jwt_expiring_in(3600, "old"), "r1"};
  const std::string renewed = testing::jwt_expiring_in(3600, "new");
  f.transport.on("POST", kToken, FakeTransport::Reply::json(200, R"({"access_token":")" + renewed + R"(","refresh_token":"r2"})"));
  f.context_answer(200, R"({"ok":true})");
  Error e = f.run({"refresh"});
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(f.store.sessions[kHost].access_token, renewed);
  EXPECT_EQ(f.transport.requests().back().headers.get("Authorization"), "Bearer " + renewed);
  EXPECT_EQ(f.out.text(), "{\n  \"ok\": true\n}\n");
}

TEST(LogoutTest, RevokesThenDeletes) {
  AuthFixture f;
  f.store.sessions[kHost] = {testing::jwt_expiring_in(3600), "r"};
  f.transport.on("POST", std::string(kHost) + "/api/cli/v1/logout", FakeTransport::Reply::json(200, "{}"));
  ASSERT_FALSE(f.run({"logout"}));
  EXPECT_EQ(f.out.text(), "Logged out of Tarn.\n");
  EXPECT_TRUE(f.store.sessions.empty());
  const HttpRequest& sent = f.transport.requests().back();
  // The logout POST has no body.
  EXPECT_FALSE(sent.has_body());
  EXPECT_EQ(sent.headers.get("X-Tarn-Command"), "");  // the fixture's client has no label
}

TEST(LogoutTest, UnreachableService) {
  // Runs twice. A remote logout that can't reach the service keeps the session; a local logout
  // removes it without sending a request.
  for (bool local_only : {false, true}) {
    SCOPED_TRACE(local_only);
    AuthFixture f;
    if (local_only) f.transport.allow_unused_stubs();  // a local logout asks the service nothing
    f.store.sessions[kHost] = {testing::jwt_expiring_in(3600), "r"};
    f.transport.on("POST", std::string(kHost) + "/api/cli/v1/logout",
                   FakeTransport::Reply::transport_failure("Post \"https://tarn.test/api/cli/v1/logout\": refused"));
    std::vector<std::string> words{"logout"};
    if (local_only) words.push_back("--local-only");
    Error e = f.run(words);
    if (local_only) {
      EXPECT_FALSE(e) << e.message();
      EXPECT_TRUE(f.store.sessions.empty());
      EXPECT_TRUE(f.transport.requests().empty());
    } else {
      EXPECT_EQ(e.message(),
                "remote logout failed; credentials were kept (use --local-only to remove them anyway): "
                "Post \"https://tarn.test/api/cli/v1/logout\": refused");
      EXPECT_EQ(f.store.sessions.count(kHost), 1u);
      // Nothing is written to the output when logout fails.
      EXPECT_EQ(f.out.text(), "");
    }
  }
}

}  // namespace
}  // namespace tarn::commands
