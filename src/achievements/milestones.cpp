/*
 * Builds the milestone registry from one threshold table per family and gives each threshold a
 * label and an id derived from it. milestone_label writes thresholds below one million in
 * thousands and the rest in millions, using scaled to add only the significant decimal digits.
 * milestone_id then lower-cases that label behind the family prefix, with the dot as a dash.
 * registry() keeps the list in a function-local static, so the first call builds it and every
 * later call shares it.
 */
#include "achievements/milestones.h"

#include <initializer_list>

namespace tarn::achievements {

namespace {

constexpr std::int64_t K = 1000;
constexpr std::int64_t M = 1000 * K;

// `value` / `unit` as a short decimal: 7500000 / 1000000 is "7.5".
std::string scaled(std::int64_t value, std::int64_t unit) {
  // Relies on `unit` being a power of ten, as K and M are. For 7500000 / 1000000 the whole part is
  // "7" and the rest 500000. The unit drops to 100000, giving digit 5 and rest 0, so the result is
  // "7.5".
  std::string out = std::to_string(value / unit);
  std::int64_t rest = value % unit;
  if (rest == 0) return out;
  out += '.';
  while (rest != 0) {
    unit /= 10;
    out += static_cast<char>('0' + rest / unit);
    rest %= unit;
  }
  return out;
}

std::string_view prefix(Family family) {
  switch (family) {
    case Family::Wishlist: return "wishlist-";
    case Family::SteamStoreVisits: return "steam-store-";
    case Family::SocialViews: return "social-views-";
  }
  return "";
}

std::vector<Milestone> build() {
  struct Row {
    Family family;
    std::initializer_list<std::int64_t> thresholds;
  };
  const Row rows[] = {
      {Family::Wishlist,
       {1 * K, 5 * K, 10 * K, 25 * K, 50 * K, 75 * K, 100 * K, 150 * K, 200 * K, 250 * K, 300 * K, 350 * K, 400 * K,
        450 * K, 500 * K, 750 * K, 1 * M}},
      {Family::SteamStoreVisits, {50 * K, 100 * K, 250 * K, 500 * K, 750 * K, 1 * M, 2 * M, 5 * M, 10 * M, 20 * M}},
      {Family::SocialViews,
       {10 * K, 25 * K, 50 * K, 100 * K, 250 * K, 500 * K, 1 * M, 2 * M, 3 * M, 5 * M, 7500 * K, 10 * M, 15 * M,
        25 * M, 50 * M, 75 * M, 100 * M, 250 * M, 500 * M}},
  };
  std::vector<Milestone> out;
  for (const Row& row : rows) {
    // The rows are walked in order, so the registry lists the families in row order, each with its
    // thresholds in the order written.
    for (std::int64_t t : row.thresholds) out.push_back({row.family, milestone_id(row.family, t), milestone_label(t), t});
  }
  return out;
}

}  // namespace

std::string_view family_name(Family family) {
  switch (family) {
    case Family::Wishlist: return "wishlist";
    case Family::SteamStoreVisits: return "steam_store_visits";
    case Family::SocialViews: return "social_views";
  }
  return "";
}

std::string milestone_label(std::int64_t threshold) {
  // 999000 stays below M and becomes "999K"; 1000000 reaches M and becomes "1M".
  return threshold < M ? scaled(threshold, K) + "K" : scaled(threshold, M) + "M";
}

std::string milestone_id(Family family, std::int64_t threshold) {
  std::string id(prefix(family));
  for (char c : milestone_label(threshold)) {
    if (c == '.') {
      id += '-';
    } else {
      // Lowers ASCII capitals only, which covers the "K" and "M" suffixes.
      id += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return id;
}

const std::vector<Milestone>& registry() {
  // Built once, never changed.
  static const std::vector<Milestone> milestones = build();
  return milestones;
}

}  // namespace tarn::achievements
