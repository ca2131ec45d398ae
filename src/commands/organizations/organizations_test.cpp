/*
 * Tests organization matching and switching against a fake transport and a fake session store
 * whose saved refresh token starts as refresh-1. kOrganizations is built to exercise matching: it
 * has two names that differ only in letter case and one invited membership with an empty identity
 * provider id. SwitchFixture answers the organization list and the public config, and token_answer
 * stubs the exchange, with or without a new refresh token. The switch tests check the exchange
 * body, the saved session, the cleared project and the printed context; the refusal tests check
 * that nothing happens past the list request.
 */
#include "commands/organizations/organizations.h"

#include <gtest/gtest.h>

#include "config/local_config.h"
#include "testing/command_fixture.h"
#include "util/url.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_organizations;

using testing::CommandFixture;
using testing::FakeTransport;
using testing::kTestHost;

// The token endpoint that the stubbed public config advertises; tests find the exchange request by
// this URL.
constexpr const char* kToken = "https://api.workos.com/user_management/authenticate";

constexpr const char* kOrganizations =
    R"({"organizations":[)"
    R"({"organization_id":"org_1","name":"Mock Studio","workos_organization_id":"org_01STUDIO","member_status":"active"},)"
    R"({"organization_id":"org_2","name":"Mock Label","workos_organization_id":"org_01LABEL","member_status":"active"},)"
    R"({"organization_id":"org_3","name":"Archive","workos_organization_id":"","member_status":"invited"},)"
    R"({"organization_id":"org_4","name":"mock label","workos_organization_id":"org_01LABEL2","member_status":"active"}]})";

TEST(MatchOrganizationTest, ByIdentifierOrName) {
  auto orgs = decode_organizations(kOrganizations);
  ASSERT_TRUE(orgs);
  struct Case {
    const char* name;
    const char* id;  // the match, or
    const char* message;
  };
  // "org_01LABEL" matches by identity provider id and "MOCK STUDIO" by name ignoring case. "ORG_1"
  // fails because ids compare exactly, and "Mock Label" hits both org_2 and org_4. "archive" and
  // "org_3" find the invited entry, which is refused for its empty identity provider id.
  const Case cases[] = {
      {"org_1", "org_1", ""},
      {"org_01LABEL", "org_2", ""},
      {"MOCK STUDIO", "org_1", ""},
      {"ORG_1", "", "organization is not accessible; run tarn organizations list"},
      {"Mock Label", "", "organization name is ambiguous; use an ID"},
      {"org_2", "org_2", ""},
      {"archive", "", "organization is not accessible; run tarn organizations list"},  // no WorkOS identifier
      {"org_3", "", "organization is not accessible; run tarn organizations list"},
      {"nobody", "", "organization is not accessible; run tarn organizations list"},
  };
  for (const Case& c : cases) {
    auto match = match_organization(*orgs, c.name);
    // An empty expected id marks a case that must fail with the given message.
    if (*c.id != '\0') {
      ASSERT_TRUE(match) << c.name << ": " << match.error().message();
      EXPECT_EQ(match->id, c.id);
    } else {
      ASSERT_FALSE(match) << c.name;
      EXPECT_EQ(match.error().message(), c.message) << c.name;
    }
  }
}

struct SwitchFixture : CommandFixture {
  SwitchFixture() {
    select_project("my-game");
    answer("/api/cli/v1/organizations", 200, kOrganizations);
    answer("/api/cli/config", 200,
           std::string(R"({"contract":"tarn.cli.v1","workos_client_id":"client_1","device_authorization_endpoint":)"
                       R"("https://api.workos.com/user_management/authorize/device","token_endpoint":")") +
               kToken + "\"}");
  }
  // The access token expires in an hour; a refresh token is added only when one is given, so the
  // empty case tests that the old one is kept.
  void token_answer(const std::string& refresh) {
    std::string body = R"({"access_token":")" + testing::jwt_expiring_in(3600, "new") + "\"";
    if (!refresh.empty()) body += R"(,"refresh_token":")" + refresh + "\"";
    transport.on("POST", kToken, FakeTransport::Reply::json(200, body + "}"));
  }
};

// The exchange body is form-encoded with its keys in alphabetical order. The test also checks that
// the saved refresh token is replaced, that the context is read with the new access token, and
// that the project is cleared on disk.
TEST(OrganizationSwitchTest, ExchangesTheRefreshTokenAndClearsTheProject) {
  SwitchFixture f;
  f.token_answer("refresh-2");
  f.answer("/api/cli/v1/context", 200, R"({"organization":{"id":"org_2","name":"Mock Label"},"projects":[]})");
  Error e = run_organizations(f.app, f.ctx, {"use", "org_01LABEL"});
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(f.out.text(), "{\n  \"organization\": {\n    \"id\": \"org_2\",\n    \"name\": \"Mock Label\"\n  },\n  \"projects\": []\n}\n");

  const client::HttpRequest* exchange = nullptr;
  for (const auto& r : f.transport.requests()) {
    if (r.url == kToken) exchange = &r;
  }
  ASSERT_NE(exchange, nullptr);
  EXPECT_EQ(exchange->body,
            "client_id=client_1&grant_type=refresh_token&organization_id=org_01LABEL&refresh_token=refresh-1");
  EXPECT_EQ(f.store.sessions[kTestHost].refresh_token, "refresh-2");
  // The context was read with the new session.
  EXPECT_EQ(f.transport.requests().back().headers.get("Authorization"),
            "Bearer " + f.store.sessions[kTestHost].access_token);
  auto saved = config::load_local_config(f.env);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->project_for(kTestHost), "");
}

TEST(OrganizationSwitchTest, KeepsTheOldRefreshTokenWhenNoneComesBack) {
  SwitchFixture f;
  f.token_answer("");
  f.answer("/api/cli/v1/context", 200, R"({"organization":{"id":"org_1","name":"Mock Studio"}})");
  ASSERT_FALSE(run_organizations(f.app, f.ctx, {"use", "Mock Studio"}));
  EXPECT_EQ(f.store.sessions[kTestHost].refresh_token, "refresh-1");
}

// The context reports org_1 after org_2 was requested: the command fails and prints nothing, yet
// the new refresh token and the cleared project stay saved.
TEST(OrganizationSwitchTest, ReportsAnotherOrganizationButKeepsTheNewSession) {
  SwitchFixture f;
  f.token_answer("refresh-2");
  f.answer("/api/cli/v1/context", 200, R"({"organization":{"id":"org_1","name":"Mock Studio"}})");
  Error e = run_organizations(f.app, f.ctx, {"use", "org_2"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "provider session did not resolve the requested organization; project preference was cleared");
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.store.sessions[kTestHost].refresh_token, "refresh-2");
  EXPECT_EQ(config::load_local_config(f.env)->project_for(kTestHost), "");
}

TEST(OrganizationSwitchTest, RefusalsBeforeTheExchange) {
  struct Case {
    std::vector<std::string> words;
    const char* env_token;
    const char* refresh;
    const char* message;
  };
  // Covers a lone `use`, too many words, TARN_TOKEN set, an entry without an identity provider id,
  // and an empty refresh token; each is refused before the token POST.
  const Case cases[] = {
      {{"use"}, "", "refresh-1", "usage: tarn organizations use <id-or-name>"},
      {{"use", "a", "b"}, "", "refresh-1", "usage: tarn organizations use <id-or-name>"},
      {{"use", "org_2"}, "tok", "refresh-1",
       "TARN_TOKEN cannot change organization; unset it and use a saved login session"},
      {{"use", "org_3"}, "", "refresh-1", "organization is not accessible; run tarn organizations list"},
      {{"use", "org_2"}, "", "", "organization switching requires a saved refresh session; run tarn auth login"},
  };
  for (const Case& c : cases) {
    SwitchFixture f;
    f.transport.allow_unused_stubs();  // refused before the exchange that the fixture offers
    // TARN_TOKEN is set only for the case that names one.
    if (*c.env_token != '\0') f.env.set("TARN_TOKEN", c.env_token);
    f.store.sessions[kTestHost].refresh_token = c.refresh;
    Error e = run_organizations(f.app, f.ctx, c.words);
    ASSERT_TRUE(e) << ::testing::PrintToString(c.words);
    EXPECT_EQ(e.message(), c.message);
    // The organizations are read once, even for a usage error; nothing else.
    EXPECT_EQ(f.transport.count("GET", std::string(kTestHost) + "/api/cli/v1/organizations"), 1u);
    EXPECT_EQ(f.transport.count("POST", kToken), 0u);
    // Nothing was saved to disk and the in-memory selection is untouched, because the project is
    // cleared only after a successful exchange.
    EXPECT_EQ(config::load_local_config(f.env)->project_for(kTestHost), "");
    EXPECT_EQ(f.app.config.project_for(kTestHost), "my-game");
  }
}

// Empty words fail before any request. current prints the context with b still before a, so the
// output is re-indented, not re-sorted.
TEST(OrganizationsCommandTest, UsageAndCurrent) {
  CommandFixture f;
  Error e = run_organizations(f.app, f.ctx, std::vector<std::string>{});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "usage: tarn organizations list|current|use <id-or-name>");
  EXPECT_TRUE(f.transport.requests().empty());

  f.answer("/api/cli/v1/context", 200, R"({"b":1,"a":2})");
  ASSERT_FALSE(run_organizations(f.app, f.ctx, {"current"}));
  EXPECT_EQ(f.out.text(), "{\n  \"b\": 1,\n  \"a\": 2\n}\n");
}

}  // namespace
}  // namespace tarn::commands
