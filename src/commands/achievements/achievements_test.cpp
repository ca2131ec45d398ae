#include "commands/achievements/achievements.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_achievements;

using testing::CommandFixture;

// The milestone of `id` in a project document, compact.
std::string milestone(const json::Value& doc, const std::string& id) {
  for (const json::Value& m : doc.find("milestones")->as_array()) {
    if (m.find("id")->as_string() == id) return json::encode(m);
  }
  return "missing";
}

json::Value document(const char* overview) {
  auto parsed = json::parse(overview);
  EXPECT_TRUE(parsed) << overview;
  return achievements_project_document("my-game", parsed ? *parsed : json::Value());
}

TEST(AchievementsProjectTest, StatesAndProgress) {
  json::Value doc = document(R"({"wishlist":{"total":{"total":12000,"has_data":true}},
      "steamStore":{"lifetime_visits":0},
      "socials":{"first_party_views":{"total":"12000"}},
      "achievements":{"unlocks":[{"milestone_id":"wishlist-1m","unlocked_at":"2025-01-02T09:00:00Z"},
                                 {"milestone_id":"social-views-10k"},
                                 {"milestone_id":7},"junk",
                                 {"milestone_id":"wishlist-5k","unlocked_at":1},
                                 {"milestone_id":"wishlist-5k","unlocked_at":"later"}]}})");
  struct Case {
    const char* id;
    const char* json;
  };
  const Case cases[] = {
      {"wishlist-1k",
       R"({"current":12000,"family":"wishlist","id":"wishlist-1k","label":"1K","progress":1,)"
       R"("source_field":"wishlist.total.total","state":"unlocked","target":1000,"unlocked_at":null})"},
      // A later record of the same milestone replaces the earlier one.
      {"wishlist-5k",
       R"({"current":12000,"family":"wishlist","id":"wishlist-5k","label":"5K","progress":1,)"
       R"("source_field":"wishlist.total.total","state":"unlocked","target":5000,"unlocked_at":"later"})"},
      {"wishlist-25k",
       R"({"current":12000,"family":"wishlist","id":"wishlist-25k","label":"25K","progress":0.48,)"
       R"("source_field":"wishlist.total.total","state":"in_progress","target":25000,"unlocked_at":null})"},
      // The service's record wins over the numbers.
      {"wishlist-1m",
       R"({"current":12000,"family":"wishlist","id":"wishlist-1m","label":"1M","progress":0.012,)"
       R"("source_field":"wishlist.total.total","state":"unlocked","target":1000000,)"
       R"("unlocked_at":"2025-01-02T09:00:00Z"})"},
      {"steam-store-50k",
       R"({"current":0,"family":"steam_store_visits","id":"steam-store-50k","label":"50K","progress":0,)"
       R"("source_field":"steamStore.lifetime_visits","state":"locked","target":50000,"unlocked_at":null})"},
      // A number written as text is shown but not measured.
      {"social-views-25k",
       R"({"current":"12000","family":"social_views","id":"social-views-25k","label":"25K","progress":null,)"
       R"("source_field":"socials.first_party_views.total","state":"unknown","target":25000,"unlocked_at":null})"},
      {"social-views-10k",
       R"({"current":"12000","family":"social_views","id":"social-views-10k","label":"10K","progress":null,)"
       R"("source_field":"socials.first_party_views.total","state":"unlocked","target":10000,"unlocked_at":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(milestone(doc, c.id), c.json) << c.id;
  EXPECT_EQ(doc.find("source")->find("wishlist")->find("total")->find("total")->as_number(), 12000);
}

TEST(AchievementsProjectTest, HasDataFalseHidesTheValue) {
  json::Value doc = document(R"({"wishlist":{"total":{"total":999999,"has_data":false}},
      "steamStore":{"lifetime_visits":60000,"has_data":true},
      "achievements":{"unlocks":[{"milestone_id":"wishlist-1k","unlocked_at":"2024-01-01"}]}})");
  EXPECT_EQ(milestone(doc, "wishlist-5k"),
            R"({"current":null,"family":"wishlist","id":"wishlist-5k","label":"5K","progress":null,)"
            R"("source_field":"wishlist.total.total","state":"unknown","target":5000,"unlocked_at":null})");
  EXPECT_NE(milestone(doc, "wishlist-1k").find(R"("state":"unlocked")"), std::string::npos);
  EXPECT_NE(milestone(doc, "steam-store-50k").find(R"("state":"unlocked")"), std::string::npos);
  EXPECT_NE(milestone(doc, "steam-store-100k").find(R"("progress":0.6,)"), std::string::npos);
  // No path at all: unknown.
  EXPECT_NE(milestone(doc, "social-views-10k").find(R"("current":null)"), std::string::npos);
  EXPECT_NE(milestone(doc, "social-views-10k").find(R"("state":"unknown")"), std::string::npos);
}

TEST(AchievementsCommandTest, ListWithoutRequestAndUsage) {
  for (std::vector<std::string> words : {std::vector<std::string>{}, {"list"}, {"list", "extra"}}) {
    CommandFixture f;
    ASSERT_FALSE(run_achievements(f.app, f.ctx, words));
    auto doc = json::parse(f.out.text());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->find("milestones")->as_array().size(), 46u);
    EXPECT_EQ(json::encode(doc->find("milestones")->as_array()[0]),
              R"({"family":"wishlist","id":"wishlist-1k","label":"1K","target":1000})");
    EXPECT_TRUE(f.transport.requests().empty());
  }
  CommandFixture f;
  Error e = run_achievements(f.app, f.ctx, {"stats"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "usage: tarn achievements list|get [--project ID]");
}

TEST(AchievementsCommandTest, GetReadsTheOverview) {
  CommandFixture f;
  f.answer("/api/dashboard/overview?product=my-game", 200, R"({"wishlist":{"total":{"total":0}}})");
  ASSERT_FALSE(run_achievements(f.app, f.ctx, {"get", "--project", "my-game"}));
  auto doc = json::parse(f.out.text());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("contract")->as_string(), "tarn.achievements.v1");
  EXPECT_EQ(doc->find("project")->as_string(), "my-game");
  EXPECT_NE(milestone(*doc, "wishlist-1k").find(R"("state":"locked")"), std::string::npos);

  CommandFixture g;
  g.answer("/api/dashboard/overview?product=p", 200, "[1]");
  Error e = run_achievements(g.app, g.ctx, {"get", "--project", "p"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "json: cannot unmarshal array into dashboardOverview of type object");
  EXPECT_EQ(g.out.text(), "");

  CommandFixture h;
  e = run_achievements(h.app, h.ctx, {"get"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "project is required; pass --project or run `tarn projects use <slug>`");
}

}  // namespace
}  // namespace tarn::commands
