// The milestone registry: wishlist totals, lifetime Steam store visits and
// first-party social views that the service celebrates, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::achievements {

enum class Family { Wishlist, SteamStoreVisits, SocialViews };

// "wishlist", "steam_store_visits", "social_views".
std::string_view family_name(Family family);

struct Milestone {
  Family family;
  std::string id;     // "social-views-7-5m"
  std::string label;  // "7.5M"
  std::int64_t threshold;
};

// "1K", "250K", "1M", "7.5M": thousands below one million, millions from
// there on, without trailing zeros.
std::string milestone_label(std::int64_t threshold);
// The family's prefix and the label in lower case with "." as "-".
std::string milestone_id(Family family, std::int64_t threshold);

// Family by family, thresholds ascending.
const std::vector<Milestone>& registry();

}  // namespace tarn::achievements
