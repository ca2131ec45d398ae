/*
 * Checks the label and id formatting on sample thresholds, including some outside the registry
 * such as 2500 and 999000. Also checks the registry's size, family order, ascending thresholds,
 * unique ids and the positions where one family ends and the next begins.
 */
#include "achievements/milestones.h"

#include <gtest/gtest.h>

#include <set>

namespace tarn::achievements {
namespace {

TEST(MilestoneNamesTest, LabelsAndIdentifiers) {
  struct Case {
    Family family;
    std::int64_t threshold;
    const char* label;
    const char* id;
  };
  const Case cases[] = {
      {Family::Wishlist, 1000, "1K", "wishlist-1k"},
      {Family::Wishlist, 999000, "999K", "wishlist-999k"},
      {Family::Wishlist, 1000000, "1M", "wishlist-1m"},
      {Family::SocialViews, 7500000, "7.5M", "social-views-7-5m"},
      {Family::SocialViews, 1250000, "1.25M", "social-views-1-25m"},
      {Family::SteamStoreVisits, 2500, "2.5K", "steam-store-2-5k"},
      {Family::SocialViews, 500000000, "500M", "social-views-500m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(milestone_label(c.threshold), c.label);
    EXPECT_EQ(milestone_id(c.family, c.threshold), c.id);
  }
}

TEST(RegistryTest, FamiliesInOrderThresholdsAscendingIdentifiersUnique) {
  const auto& all = registry();
  // 46 is the three families' 17 + 10 + 19 thresholds.
  ASSERT_EQ(all.size(), 46u);
  EXPECT_EQ(all.front().id, "wishlist-1k");
  EXPECT_EQ(all.back().id, "social-views-500m");
  std::size_t counts[3] = {0, 0, 0};
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Counts are indexed by the enum's value, so Wishlist, SteamStoreVisits and SocialViews map to
    // 0, 1 and 2.
    ++counts[static_cast<std::size_t>(all[i].family)];
    ids.insert(all[i].id);
    if (i == 0) continue;
    // Family order follows the enum values, so a family must never reappear after a later one.
    EXPECT_GE(static_cast<int>(all[i].family), static_cast<int>(all[i - 1].family)) << all[i].id;
    if (all[i].family == all[i - 1].family) {
      EXPECT_GT(all[i].threshold, all[i - 1].threshold) << all[i].id;
    }
  }
  EXPECT_EQ(counts[0], 17u);
  EXPECT_EQ(counts[1], 10u);
  EXPECT_EQ(counts[2], 19u);
  EXPECT_EQ(ids.size(), 46u);
  // Index 16 is the last wishlist milestone; 17 through 26 are the ten store-visit ones. 37 is the
  // eleventh social-views threshold, 7.5M.
  EXPECT_EQ(all[16].id, "wishlist-1m");
  EXPECT_EQ(all[17].id, "steam-store-50k");
  EXPECT_EQ(all[26].id, "steam-store-20m");
  EXPECT_EQ(all[37].label, "7.5M");
}

}  // namespace
}  // namespace tarn::achievements
