// Sign-in, status, refresh and sign-out of the real binary against
// tarn-mock, with the credentials file standing in for an unreachable
// keyring.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "json/parse.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"

namespace tarn::e2e {
namespace {

using json::Object;
using json::Value;

std::string header(const Value& request, const std::string& name) {
  const Value* v = request.find("headers")->find(name);
  return v == nullptr ? std::string() : std::string(v->as_string());
}

// The message of the error envelope, the last line of standard error.
std::string envelope_message(const ProcessResult& r) {
  std::string text = r.err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  auto v = json::parse(text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1));
  if (!v || !v->is_object()) return r.err;
  const Value* e = v->find("error");
  return e == nullptr ? r.err : std::string(e->find("message")->as_string());
}

class AuthE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override { ASSERT_TRUE(mock.running()); }
};

TEST_F(AuthE2E, LoginStatusRefreshLogout) {
  ProcessResult login = tarn.run({"auth", "login", "--no-open"});
  ASSERT_EQ(login.exit_code, 0) << login.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(login.out, m,
                               std::regex("Open https://auth\\.tarn\\.example/activate\\?user_code=(\\d{4}-\\d{4})\n"
                                          "Confirm code: (\\d{4}-\\d{4})\n"
                                          "Authenticated with Tarn\\. Credentials saved in 0600 credentials file\\.\n")))
      << login.out;
  EXPECT_EQ(m[1], m[2]);
  EXPECT_EQ(login.err, "");

  struct stat st {};
  ASSERT_EQ(::stat((tarn.config_dir() + "/credentials.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(tarn.config_file("config.json"),
            "{\n  \"host\": \"" + mock.url() + "\",\n  \"projects\": {\n    \"" + mock.url() + "\": \"\"\n  }\n}\n");
  auto stored = json::parse(tarn.config_file("credentials.json"));
  ASSERT_TRUE(stored);
  std::string first_token(stored->find(mock.url())->find("access_token")->as_string());

  // The identity provider sees neither our identity headers nor a token.
  for (const char* path : {"/user_management/authorize/device", "/user_management/authenticate"}) {
    for (const Value& r : mock.requests_to("POST", path)) {
      EXPECT_EQ(header(r, "Content-Type"), "application/x-www-form-urlencoded");
      EXPECT_EQ(header(r, "Accept"), "application/json");
      EXPECT_EQ(header(r, "Authorization"), "");
      EXPECT_EQ(header(r, "X-Tarn-Invocation-Id"), "");
    }
  }
  EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 2u) << "one pending poll, then approval";
  auto check = mock.requests_to("GET", "/api/cli/v1/context");
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(header(check[0], "Authorization"), "Bearer " + first_token);
  EXPECT_EQ(header(check[0], "User-Agent"), "tarn-cli/" + tarn_version());
  EXPECT_EQ(header(check[0], "X-Tarn-Command"), "auth.login");
  EXPECT_TRUE(std::regex_match(header(check[0], "X-Tarn-Invocation-Id"),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  ProcessResult status = tarn.run({"auth", "status"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  // The service's document, keys in the order it sent them.
  EXPECT_EQ(status.out.rfind("{\n  \"contract\": \"tarn.cli.v1\",\n  \"user\": {\n    \"id\": ", 0), 0u) << status.out;
  EXPECT_NE(status.out.find("\"slug\": \"my-game\""), std::string::npos);

  ProcessResult refresh = tarn.run({"auth", "refresh"});
  ASSERT_EQ(refresh.exit_code, 0) << refresh.err;
  EXPECT_EQ(refresh.out, status.out);
  stored = json::parse(tarn.config_file("credentials.json"));
  std::string second_token(stored->find(mock.url())->find("access_token")->as_string());
  EXPECT_NE(second_token, first_token);
  EXPECT_EQ(header(mock.requests_to("GET", "/api/cli/v1/context").back(), "X-Tarn-Command"), "auth.refresh");

  ProcessResult logout = tarn.run({"auth", "logout"});
  ASSERT_EQ(logout.exit_code, 0) << logout.err;
  EXPECT_EQ(logout.out, "Logged out of Tarn.\n");
  EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));
  auto revoke = mock.requests_to("POST", "/api/cli/v1/logout");
  ASSERT_EQ(revoke.size(), 1u);
  EXPECT_EQ(header(revoke[0], "Authorization"), "Bearer " + second_token);

  ProcessResult after = tarn.run({"auth", "status"});
  EXPECT_EQ(after.exit_code, 1);
  EXPECT_EQ(after.err,
            "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"command_failed\",\"message\":\"not "
            "authenticated; run `tarn auth login`: secret not found in keyring\",\"retryable\":false}}\n");
}

TEST_F(AuthE2E, InvocationIdIsSharedWithinARunOnly) {
  tarn.store_session(mock.url(), mock.new_session());
  // A 401 makes the run refresh and ask again.
  mock.script(Object::record({{"method", "GET"}, {"path", "/api/cli/v1/context"}, {"status", 401}, {"body", "expired"}}));
  ASSERT_EQ(tarn.run({"auth", "status"}).exit_code, 0);
  ASSERT_EQ(tarn.run({"auth", "status"}).exit_code, 0);
  auto seen = mock.requests_to("GET", "/api/cli/v1/context");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(header(seen[0], "X-Tarn-Invocation-Id"), header(seen[1], "X-Tarn-Invocation-Id"));
  EXPECT_NE(header(seen[1], "X-Tarn-Invocation-Id"), header(seen[2], "X-Tarn-Invocation-Id"));
  EXPECT_NE(header(seen[0], "Authorization"), header(seen[1], "Authorization"));
}

TEST_F(AuthE2E, LoginFailures) {
  struct Case {
    const char* name;
    Value knobs;
    const char* message;
  };
  const Case cases[] = {
      {"denied", Object{{"deny", true}}, "authorization was denied"},
      {"untrusted token endpoint", Object{{"token_endpoint", "http://127.0.0.2:9/user_management/authenticate"}},
       "Tarn returned an untrusted authentication endpoint"},
      {"wrong contract", Object{{"config_contract", "tarn.cli.v0"}},
       "Tarn returned an incomplete CLI authentication configuration"},
      {"plain-HTTP verification page", Object{{"verification_uri", mock.url() + "/activate"}},
       "invalid device verification URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mock.reset();
    mock.settings(c.knobs);
    ProcessResult r = tarn.run({"auth", "login", "--no-open"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(envelope_message(r), c.message);
    EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));
    EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/config.json"));
  }
}

TEST_F(AuthE2E, EnvironmentToken) {
  credentials::Credentials session = mock.new_session();
  tarn.env["TARN_TOKEN"] = " " + session.access_token + " ";
  ProcessResult status = tarn.run({"auth", "status"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(envelope_message(tarn.run({"auth", "login", "--no-open"})), "unset TARN_TOKEN before logging in");
  EXPECT_EQ(mock.requests_to("GET", "/api/cli/config").size(), 0u);
  // A rejected environment token is not refreshed.
  tarn.env["TARN_TOKEN"] = "not-a-session";
  ProcessResult rejected = tarn.run({"auth", "status"});
  EXPECT_EQ(rejected.exit_code, 1);
  EXPECT_EQ(envelope_message(rejected).rfind("Tarn API 401 Unauthorized: ", 0), 0u) << rejected.err;
  EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 0u);
}

TEST_F(AuthE2E, LogoutWithUnreachableService) {
  // A port nobody listens on: take one from a mock that is gone.
  std::string dead_host;
  {
    MockServer gone;
    dead_host = gone.url();
  }
  TarnEnv offline(dead_host);
  offline.store_session(dead_host, mock.new_session());
  ProcessResult kept = offline.run({"auth", "logout"});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_EQ(envelope_message(kept).rfind("remote logout failed; credentials were kept (use --local-only to remove "
                                         "them anyway): Post \"" + dead_host + "/api/cli/v1/logout\": ",
                                         0),
            0u)
      << kept.err;
  EXPECT_TRUE(std::filesystem::exists(offline.config_dir() + "/credentials.json"));

  ProcessResult local = offline.run({"auth", "logout", "--local-only"});
  EXPECT_EQ(local.exit_code, 0) << local.err;
  EXPECT_EQ(local.out, "Logged out of Tarn.\n");
  EXPECT_FALSE(std::filesystem::exists(offline.config_dir() + "/credentials.json"));
  // With nothing stored anywhere, an unreachable keyring can't confirm that
  // it holds nothing either.
  ProcessResult nothing = offline.run({"auth", "logout", "--local-only"});
  EXPECT_EQ(nothing.exit_code, 1);
  EXPECT_EQ(envelope_message(nothing).rfind("secret service: open the session bus: ", 0), 0u) << nothing.err;
}

TEST_F(AuthE2E, RedirectIsNotFollowed) {
  tarn.store_session(mock.url(), mock.new_session());
  mock.script(Object::record({{"path", "/api/cli/v1/context"},
                              {"status", 302},
                              {"headers", Object{{"Location", mock.url() + "/api/cli/v1/other"}}},
                              {"body", "elsewhere"}}));
  ProcessResult r = tarn.run({"auth", "status"});
  EXPECT_EQ(envelope_message(r), "Tarn API 302 Found: elsewhere");
  EXPECT_EQ(mock.requests_to("GET", "/api/cli/v1/other").size(), 0u);
}

TEST_F(AuthE2E, ConcurrentRefreshSpendsTheRefreshTokenOnce) {
  // A session whose access token is inside the refresh margin, and a slow
  // identity provider, so that both runs want to refresh at once.
  mock.settings(Object{{"access_token_ttl", 30}});
  tarn.store_session(mock.url(), mock.new_session());
  mock.settings(Object{{"access_token_ttl", nullptr}, {"token_delay_ms", 400}});
  auto first = tarn.start({"auth", "status"});
  auto second = tarn.start({"auth", "status"});
  ProcessResult a = first->finish();
  ProcessResult b = second->finish();
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 1u);
  auto seen = mock.requests_to("GET", "/api/cli/v1/context");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(header(seen[0], "Authorization"), header(seen[1], "Authorization"));
  for (const auto& entry : std::filesystem::directory_iterator(tarn.config_dir())) {
    EXPECT_EQ(entry.path().extension(), ".json") << "lock or temporary file left: " << entry.path();
  }
}

TEST_F(AuthE2E, InterruptAbortsTheRequestInFlight) {
  tarn.store_session(mock.url(), mock.new_session());
  mock.script(Object::record({{"path", "/api/cli/v1/context"}, {"delay_ms", 20000}, {"body", "{}"}}));
  auto run = tarn.start({"auth", "status"});
  // Time for the request to be on its way; the answer would take 20 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run->signal(SIGINT);
  // Well before the scripted answer would come.
  ProcessResult r = run->finish(std::chrono::seconds(10));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(envelope_message(r), "Get \"" + mock.url() + "/api/cli/v1/context\": context canceled");
}

TEST_F(AuthE2E, InterruptDuringARefreshKeepsTheSession) {
  // The identity provider rotates the refresh token when it gets the
  // request; the run must save the new pair before it stops, whichever
  // signal stops it: Ctrl-C, or the SIGTERM of `timeout`, a service manager
  // or an agent host, or the SIGHUP of a closed terminal.
  const std::pair<const char*, int> signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& [name, sig] : signals) {
    SCOPED_TRACE(name);
    mock.reset();
    mock.settings(Object{{"access_token_ttl", 30}});
    tarn.store_session(mock.url(), mock.new_session());
    mock.settings(Object{{"access_token_ttl", nullptr}, {"token_delay_ms", 1500}});
    auto run = tarn.start({"auth", "status"});
    // Time for the exchange to be on its way; its answer takes 1.5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    run->signal(sig);
    ProcessResult r = run->finish(std::chrono::seconds(20));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(envelope_message(r), "context canceled");
    ASSERT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 1u);
    EXPECT_EQ(mock.requests_to("GET", "/api/cli/v1/context").size(), 0u);

    // The next run uses the saved pair without another exchange.
    mock.settings(Object{{"token_delay_ms", nullptr}});
    ProcessResult again = tarn.run({"auth", "status"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 1u);
  }
}

TEST_F(AuthE2E, TerminationOutsideARefreshEndsTheRunAtOnce) {
  // Only a token exchange holds off SIGTERM and SIGHUP; a run that waits
  // on anything else ends by the signal, as it always has.
  tarn.store_session(mock.url(), mock.new_session());
  mock.script(Object::record({{"path", "/api/cli/v1/context"}, {"delay_ms", 20000}, {"body", "{}"}, {"times", 2}}));
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto run = tarn.start({"auth", "status"});
    // Time for the request to be on its way; the answer would take 20 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run->signal(sig);
    ProcessResult r = run->finish(std::chrono::seconds(10));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(AuthE2E, OpensTheBrowserWithoutAShellAndWithInterruptsUnblocked) {
  // A stand-in for xdg-open that notes its arguments and the signals
  // blocked in what it runs.
  std::filesystem::create_directory(tarn.path("bin"));
  std::string opener = tarn.path("bin/xdg-open");
  std::string note = tarn.path("opened.txt");
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\n"
           << "{ printf '%s|' \"$@\"; echo; grep SigBlk /proc/self/status; } > " << note << ".tmp\n"
           << "mv " << note << ".tmp " << note << "\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  tarn.env["PATH"] = tarn.path("bin") + ":" + tarn.env["PATH"];
  mock.settings(Object{{"verification_uri", "https://auth.tarn.example/activate;$(touch pwned)"}, {"pending_polls", 0}});
  ProcessResult r = tarn.run({"auth", "login"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int i = 0; i < 250 && !std::filesystem::exists(note); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(note);
  std::string args;
  std::string blocked;
  std::getline(in, args);
  std::getline(in, blocked);
  EXPECT_TRUE(std::regex_match(args, std::regex("https://auth\\.tarn\\.example/activate;\\$\\(touch pwned\\)\\?user_code=\\d{4}-\\d{4}\\|")))
      << args;
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  EXPECT_FALSE(std::filesystem::exists(tarn.path("home/pwned")));
}

TEST_F(AuthE2E, TheBrowserGetsNoDescriptorOfOurs) {
  // A stand-in for xdg-open that lists the descriptors a program it runs
  // inherits. By the time the browser opens, tarn holds a connection to
  // the service.
  std::filesystem::create_directory(tarn.path("bin"));
  std::string opener = tarn.path("bin/xdg-open");
  std::string note = tarn.path("descriptors.txt");
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\n"
           << "ls -l /proc/self/fd > " << note << ".tmp\n"
           << "mv " << note << ".tmp " << note << "\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  tarn.env["PATH"] = tarn.path("bin") + ":" + tarn.env["PATH"];
  mock.settings(Object{{"pending_polls", 0}});
  ProcessResult r = tarn.run({"auth", "login"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int i = 0; i < 250 && !std::filesystem::exists(note); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(note);
  ASSERT_TRUE(in) << "the opener never ran";
  // "lr-x------ 1 user group 64 Dec 17 08:16 3 -> /proc/4242/fd": beyond
  // the standard three, only the listing's own view of /proc.
  std::string line;
  int listed = 0;
  const std::regex entry(".* ([0-9]+) -> (.*)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    ++listed;
    if (std::stoi(m[1]) <= 2) continue;
    EXPECT_EQ(m[2].str().rfind("/proc/", 0), 0u) << "inherited: " << line;
  }
  EXPECT_GE(listed, 3);
}

TEST_F(AuthE2E, MissingBrowserIsReportedAndSignInGoesOn) {
  tarn.env["PATH"] = tarn.path("empty");
  mock.settings(Object{{"pending_polls", 0}});
  ProcessResult r = tarn.run({"auth", "login"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.rfind("Could not open a browser automatically: ", 0), 0u) << r.err;
  EXPECT_NE(r.out.find("Authenticated with Tarn."), std::string::npos);
}

}  // namespace
}  // namespace tarn::e2e
