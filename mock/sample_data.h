// Made-up but plausible marketing data for the fixture's games, for the
// data routes of tarn-mock. Every number is a pure function of the game and
// the day, so answers are the same on every run and agree with each other:
// the geography of a period adds up to its wishlist additions, lifetime
// totals are sums of the daily series, and unlocks follow the totals.
#pragma once

#include <date/date.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::mock {

struct Spike {
  const char* date;   // YYYY-MM-DD
  const char* title;  // the marketing event behind it
  const char* kind;   // "trailer", "festival", "press", "update", "sale"
  double peak;        // extra additions on the day
  double decay_days;  // how quickly the extra fades
};

struct GameProfile {
  std::string slug;
  std::string display_name;
  std::string store_live;     // first day with wishlists
  double base_adds = 0;       // daily additions on a quiet weekday at the start
  double growth_per_year = 0; // multiplier gained per year since store_live
  double visits_per_add = 0;  // store visits per wishlist addition
  bool has_store_data = true;
  bool has_social = true;
  bool reddit_ads = false;
  int data_lag_days = 1;      // the last days are present but not yet observed
  std::vector<std::string> missing_days;     // absent from the series
  std::vector<std::string> unobserved_days;  // present with observedDays 0
  int missing_days_ago = 0;   // one more absent day, counted back from today (0: none)
  std::vector<Spike> spikes;
  std::vector<std::pair<std::string, double>> countries;  // ISO code and share
};

// nullptr for a slug or identifier without data.
const GameProfile* game_profile(const std::string& slug);

struct DayFigures {
  bool present = false;   // in the series at all
  bool observed = false;  // the source covered the day
  double total = 0;
  double tracked = 0;
  double untracked = 0;
  double deletes = 0;
  double visits = 0;
  double impressions = 0;
};

DayFigures day_figures(const GameProfile& game, date::sys_days day, date::sys_days today);

struct SocialPost {
  std::string id;
  std::string platform;
  std::string event_datetime;  // RFC 3339, UTC
  std::string title;
  std::string url;
  double views = 0;
  double likes = 0;
  double comments = 0;
  double shares = 0;
};

// The posts of one day, in time order.
std::vector<SocialPost> social_posts(const GameProfile& game, date::sys_days day);

struct Mention {
  std::string id;
  std::string source_type;
  std::string outlet;
  std::string title;
  std::string url;
  std::string published_at;
  std::string sentiment;
  double reach = 0;
};

std::vector<Mention> mentions(const GameProfile& game, date::sys_days day);

// A factor in [low, high), the same for the same game, key and day.
double variation(const GameProfile& game, const std::string& key, date::sys_days day, double low, double high);

// Country name and flag of an ISO 3166 code.
std::string country_name(const std::string& code);
std::string flag_emoji(const std::string& code);

// Splits `total` into whole parts proportional to `weights`, so that the
// parts add up to `total` exactly.
std::vector<double> split_whole(double total, const std::vector<double>& weights);

}  // namespace tarn::mock
