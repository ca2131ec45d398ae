#include "program/dispatch.h"

#include <gtest/gtest.h>

#include <date/date.h>

#include "testing/fake_transport.h"
#include "testing/memory_credential_store.h"
#include "testing/temp_dir.h"
#include "testing/test_tokens.h"

namespace tarn::program {
namespace {

constexpr const char* kHost = "https://tarn.test";

// One run of the program with a private configuration, against a fake service.
struct FakeRun {
  FakeRun() {
    env.set("TARN_CONFIG_DIR", dir.path());
    env.set("TARN_API_URL", kHost);
  }
  Error run(const std::vector<std::string>& words) {
    return program::run(Context::background(), words, out, err, &store, env, settings);
  }

  testing::TempDir dir;
  MapEnvironment env;
  testing::FakeTransport transport;
  testing::MemoryCredentialStore store;
  FixedClock clock{date::sys_days{date::year{2025} / 3 / 12} + std::chrono::hours{23}};
  RunSettings settings{"https://api.tarn.example", "api.workos.com", &transport, &clock};
  StringWriter out;
  StringWriter err;
};

// A person at a terminal who asks a built-in command for help reads its
// page; a pipe gets the documents it always had.
TEST(DispatchTest, HelpOfABuiltInCommandIsItsPageOnATerminal) {
  struct Case {
    std::vector<std::string> words;
    bool terminal;
    const char* starts;  // what standard output begins with
    const char* message;  // "" when the command succeeds
  };
  const Case cases[] = {
      {{"wishlists", "history", "--help"}, true, "tarn wishlists history\n", ""},
      {{"context", "-h"}, true, "tarn context\n", ""},
      {{"auth", "login", "--help"}, true, "tarn auth login\n", ""},
      {{"wishlists", "history", "--help"}, false, "{", ""},
      {{"help", "wishlists", "histroy"}, true, "",
       "no built-in command is called \"wishlists histroy\"; did you mean \"wishlists history\"? Run `tarn help` for "
       "the list"},
      {{"help", "zzz"}, true, "", "no built-in command is called \"zzz\"; run `tarn help` for the list"},
      {{"help", "wishlists", "histroy"}, false, "Tarn CLI\n", ""},
  };
  for (const Case& c : cases) {
    FakeRun r;
    r.settings.output_to_terminal = c.terminal;
    Error e = r.run(c.words);
    const std::string where = ::testing::PrintToString(c.words) + (c.terminal ? " on a terminal" : " in a pipe");
    EXPECT_EQ(e ? e.message() : std::string(), c.message) << where;
    EXPECT_EQ(r.out.text().substr(0, std::string(c.starts).size()), c.starts) << where << "\n" << r.out.text();
  }
}

// Which handler the dispatcher picks for the account and data commands:
// seen from the request it sends, or the message it fails with.
TEST(DispatchTest, AccountAndDataCommandsAtTheirPlaces) {
  struct Case {
    std::vector<std::string> words;
    const char* request;  // path and query of the one request sent, or ""
    const char* message;  // "" when the command succeeds
  };
  const Case cases[] = {
      {{"organizations"}, "", "usage: tarn organizations list|current|use <id-or-name>"},
      // Other second words fall through to the catalog.
      {{"organizations", "settings", "get"}, "/api/org", "*"},
      {{"achievements", "stats"}, "", "usage: tarn achievements list|get [--project ID]"},
      {{"wishlists", "summary", "--week-start", "sunday"}, "", "--week-start must be monday"},
      {{"wishlists"}, "", "usage: tarn wishlists history|geography"},
      {{"timeline", "--project", "p"},
       "/api/timeline?end_date=2025-03-12&granularity=day&product=p&start_date=2025-03-06", ""},
      {{"projects", "pick"}, "", "unknown projects command \"pick\""},
      {{"context", "--format", "yaml"}, "", "format must be json or markdown"},
      // Diagnostics answer their own trailing "--help".
      {{"diagnostics", "list", "--help"}, "", "use diagnostics get --path <audited API path>"},
      {{"diagnostics", "get", "--host", kHost}, "", "diagnostics require exactly https://api.tarn.example"},
  };
  for (const Case& c : cases) {
    FakeRun r;
    testing::FakeTransport& transport = r.transport;
    if (std::string(c.message) == "*") transport.allow_unmatched_requests();  // the catalog's request fails
    std::string answered = *c.request == '\0' ? std::string() : std::string(kHost) + c.request;
    if (!answered.empty() && *c.message == '\0') transport.on("GET", answered, testing::FakeTransport::Reply::json(200, "{}"));
    // Valid until a day after the tests' instant, past the run's clock.
    r.store.sessions[kHost] = {testing::jwt_expiring_in(24 * 3600), "r"};
    Error e = r.run(c.words);
    std::string where = ::testing::PrintToString(c.words);
    if (std::string(c.message) == "*") {
      EXPECT_TRUE(e) << where;
    } else {
      EXPECT_EQ(e ? e.message() : std::string(), c.message) << where;
    }
    std::vector<std::string> sent;
    for (const auto& request : transport.requests()) sent.push_back(request.url);
    EXPECT_EQ(sent, answered.empty() ? std::vector<std::string>{} : std::vector<std::string>{answered}) << where;
  }
}

}  // namespace
}  // namespace tarn::program
