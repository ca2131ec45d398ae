/*
 * Checks the order and exactness of exclusion rules, the number of routes the embedded catalog
 * excludes, and sample answers from effect_for, is_unscoped and is_idempotent, including prefix
 * and substring cases that match more than their table entry names.
 */
#include "catalog/rules.h"

#include <gtest/gtest.h>

#include "catalog/routes_document.h"
#include "catalog/shape.h"

namespace tarn::catalog {
namespace {

TEST(Exclusion, TableThenPatternsInOrder) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/api/cli/v1/usage", "Dedicated usage reporting"},
      {"/api/org/switch", "Dedicated organization token exchange"},
      {"/api/content/assets/public/", "Signed media delivery"},
      {"/api/reddit/auth/callback", "Provider OAuth callback"},
      {"/api/slack/oauth/callback-v2", "Provider OAuth callback"},
      {"/api/content/assets/public/tiktokABC.txt", "Provider domain verification"},
      {"/api/marketing-events", "Alias of timeline events"},
      {"/api/marketing-events/update", "Alias of timeline events"},
      // The callback rule comes first.
      {"/api/marketing-events/x/callback", "Provider OAuth callback"},
      // Exact table paths only; a longer path is offered.
      {"/api/cli/v1/usage/extra", ""},
      {"/api/visuals/render/", ""},
      {"/api/timeline/events", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Exclusion(c.path), c.reason) << c.path;
}

// The count of 37 depends on both the built-in document and the tables, so it has to change
// whenever either does.
TEST(Exclusion, EmbeddedCatalogExcludesThirtySevenRoutes) {
  auto table = parse_routes(routes_document());
  ASSERT_TRUE(table);
  int excluded = 0;
  // The bool from !empty() adds 0 or 1 to the count.
  for (const auto& entry : *table) excluded += !Exclusion(entry.first).empty();
  EXPECT_EQ(excluded, 37);
}

TEST(Rules, EffectScopeAndIdempotency) {
  EXPECT_EQ(effect_for("/api/radar/search", "POST"), "external");
  // A GET is "read" even though its path contains the "/search" marker.
  EXPECT_EQ(effect_for("/api/radar/search/status", "GET"), "read");
  EXPECT_EQ(effect_for("/api/billing/status", "GET"), "read");
  EXPECT_EQ(effect_for("/api/integrations/collection/resume", "GET"), "external");
  EXPECT_EQ(effect_for("/api/timeline/events/add", "POST"), "write");

  EXPECT_FALSE(is_unscoped("/api/wishlists"));
  EXPECT_TRUE(is_unscoped("/api/orgs"));
  EXPECT_TRUE(is_unscoped("/api/org/member-role"));
  EXPECT_TRUE(is_unscoped("/api/meta"));  // a plain prefix of /api/me
  EXPECT_FALSE(is_unscoped("/api/projects/{id}"));

  EXPECT_TRUE(is_idempotent("/api/dashboard/views/{id}/duplicate", "POST"));
  EXPECT_FALSE(is_idempotent("/api/dashboard/views/{id}", "GET"));
  EXPECT_TRUE(is_idempotent("/api/dashboard/views", "POST"));
  EXPECT_FALSE(is_idempotent("/api/dashboard/view-order", "PUT"));
  // Under the publications route but not in the exact list, and not under the dashboard views
  // prefix.
  EXPECT_FALSE(is_idempotent("/api/publishing/publications/performance", "POST"));
}

}  // namespace
}  // namespace tarn::catalog
