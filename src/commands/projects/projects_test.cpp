/*
 * Tests the project lookup, the parsing of `projects` words, and the three commands run against a
 * fixture with a canned session document. It also tests how resolve_project chooses between an
 * explicit flag and the saved selection. In the table-driven cases an empty expected slug or
 * message marks the other outcome.
 */
#include "commands/projects/projects.h"

#include <gtest/gtest.h>

#include "cli/project_resolution.h"
#include "config/local_config.h"
#include "testing/command_fixture.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_projects;

using testing::CommandFixture;
using testing::kTestHost;

// Five projects. prj_2 and prj_3 have display names that differ only in letter case. prj_4 and
// prj_5 begin with Æ and with the Kelvin sign, to check case folding beyond ASCII.
SessionDocument studio() {
  SessionDocument c;
  c.organization_name = "Mock Studio";
  c.projects = {{"prj_1", "my-game", "My Game", "organization"},
                {"prj_2", "other-game", "Other Game", "organization"},
                {"prj_3", "other-game-demo", "OTHER GAME", "organization"},
                {"prj_4", "aero-drift", "\u00c6ro Drift", "shared"},
                {"prj_5", "kelvin", "\u212Aelvin Lab", "organization"}};
  return c;
}

TEST(MatchProjectTest, BySlugNameOrIdentifier) {
  struct Case {
    const char* name;
    const char* slug;     // the match, or
    const char* message;  // the refusal
  };
  // "other-game" matches only prj_2 by slug, while "other game" matches both display names and is
  // refused with the two slugs sorted. The quoted name in a refusal escapes an inner double quote.
  const Case cases[] = {
      {"my-game", "my-game", ""},
      {"MY-GAME", "my-game", ""},
      {"  my game\t", "my-game", ""},           // trimmed, display name in other case
      {"prj_4", "aero-drift", ""},
      {"\u00e6RO dRIFT", "aero-drift", ""},        // Æ and æ fold together
      {"kelvin lab", "kelvin", ""},               // so do the Kelvin sign and k
      {"PRJ_4", "", "project \"PRJ_4\" is not accessible in Mock Studio"},
      {"other game", "", "project name \"other game\" is ambiguous; use one of: other-game, other-game-demo"},
      {"other-game", "other-game", ""},
      {"", "", "project \"\" is not accessible in Mock Studio"},
      {"x\"y", "", "project \"x\\\"y\" is not accessible in Mock Studio"},
  };
  for (const Case& c : cases) {
    auto slug = match_project(studio(), c.name);
    // An empty expected slug means the case expects a refusal carrying the given message.
    if (*c.slug != '\0') {
      ASSERT_TRUE(slug) << c.name << ": " << slug.error().message();
      EXPECT_EQ(*slug, c.slug) << c.name;
    } else {
      ASSERT_FALSE(slug) << c.name;
      EXPECT_EQ(slug.error().message(), c.message);
    }
  }
}

TEST(ParseProjectsTest, Words) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // An empty message means the words parse. Only `use` checks how many words follow it.
  const Case cases[] = {
      {{}, "usage: tarn projects list|use|current"},
      {{"use"}, "usage: tarn projects use <slug-or-name>"},
      {{"use", "a", "b"}, "usage: tarn projects use <slug-or-name>"},
      {{"select", "a"}, "unknown projects command \"select\""},
      {{"list", "extra"}, ""},
      {{"current", "--json"}, ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_projects(c.words);
    EXPECT_EQ(parsed ? std::string() : parsed.error().message(), c.message) << ::testing::PrintToString(c.words);
  }
}

// The number 1.50 is there to show that `list` keeps the service's spelling of numbers.
constexpr const char* kContext =
    R"({"contract":"tarn.cli.v1","organization":{"name":"Mock Studio","id":"org_1"},)"
    R"("projects":[{"id":"prj_1","slug":"my-game","display_name":"My Game","access_origin":"organization","n":1.50}]})";

TEST(ProjectsCommandTest, UseStoresTheSlug) {
  CommandFixture f;
  f.answer("/api/cli/v1/context", 200, kContext);
  // The display name is typed in upper case with a space, yet the printed and saved value is the
  // slug.
  Error e = run_projects(f.app, f.ctx, {"use", "MY GAME"});
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(f.out.text(), "Using my-game for Tarn data commands.\n");
  auto saved = config::load_local_config(f.env);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->project_for(kTestHost), "my-game");
  // With no flag, resolve_project falls back to the selection just saved.
  auto resolved = resolve_project(f.app, "");
  EXPECT_EQ(resolved ? *resolved : resolved.error().message(), "my-game");
}

TEST(ProjectsCommandTest, ListPassesTheDocumentOnAsReceived) {
  CommandFixture f;
  f.answer("/api/cli/v1/context", 200, kContext);
  ASSERT_FALSE(run_projects(f.app, f.ctx, {"list"}));
  // Key order and number spelling are the service's.
  EXPECT_NE(f.out.text().find("\"organization\": {\n    \"name\": \"Mock Studio\",\n    \"id\": \"org_1\"\n  }"),
            std::string::npos)
      << f.out.text();
  EXPECT_NE(f.out.text().find("\"n\": 1.50"), std::string::npos);
}

TEST(ProjectsCommandTest, CurrentIsLocal) {
  CommandFixture f;
  // With no sessions left, success here shows that `current` needs neither a session nor a
  // request.
  f.store.sessions.clear();
  ASSERT_FALSE(run_projects(f.app, f.ctx, {"current"}));
  // When no project has been selected, the project is an empty string rather than an error.
  EXPECT_EQ(f.out.text(), "{\n  \"host\": \"https://tarn.test\",\n  \"project\": \"\"\n}\n");
  EXPECT_TRUE(f.transport.requests().empty());
}

TEST(ResolveProjectTest, ExplicitThenSelectedBlanksCountAsNone) {
  struct Case {
    const char* flag;
    const char* selected;
    const char* result;
  };
  // A non-blank flag wins after trimming. A blank flag falls through to the selection, which is
  // trimmed too, and blanks on both sides give the missing-project error.
  const Case cases[] = {
      {" other ", "my-game", "other"},
      {"   ", "my-game", "my-game"},
      {"", " my-game\n", "my-game"},
      {"", "  ", "project is required; pass --project or run `tarn projects use <slug>`"},
      {"", "", "project is required; pass --project or run `tarn projects use <slug>`"},
  };
  for (const Case& c : cases) {
    CommandFixture f;
    f.select_project(c.selected);
    auto p = resolve_project(f.app, c.flag);
    EXPECT_EQ(p ? *p : p.error().message(), c.result);
  }
}

}  // namespace
}  // namespace tarn::commands
