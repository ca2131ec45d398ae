// Made-up figures for the chart routes of tarn-mock, beside the wishlist
// and traffic figures of sample_data.h: sales, refunds and reviews after a
// game's release, players, social audiences and Reddit Ads spend. Every
// number is a pure function of the game and the day, and the series agree
// with each other (reviews and players follow units sold).
#pragma once

#include <date/date.h>

#include <optional>
#include <string>
#include <vector>

#include "sample_data.h"

namespace tarn::mock {

struct ReleaseProfile {
  std::string release;   // YYYY-MM-DD; games without one are unreleased
  double price_usd = 0;
  double launch_units = 0;  // units on a quiet day soon after release
  std::string timezone;     // the studio's, for posting times
  std::string ads_start;    // first day of Reddit Ads spend, empty for none
};

ReleaseProfile release_profile(const GameProfile& game);

struct SalesDay {
  bool present = false;
  double units = 0;
  double refunds = 0;
  double gross_usd = 0;
  double returns_usd = 0;  // negative
  double tax_usd = 0;      // negative
  double net_usd = 0;
  bool has_usd = false;    // the USD report lags two days behind units
};

SalesDay sales_day(const GameProfile& game, date::sys_days day, date::sys_days today);

struct ReviewDay {
  double positive = 0;
  double negative = 0;
};

ReviewDay review_day(const GameProfile& game, date::sys_days day, date::sys_days today);

struct PlayerDay {
  bool present = false;
  double daily_active_users = 0;
  double peak_concurrent_players = 0;
};

PlayerDay player_day(const GameProfile& game, date::sys_days day, date::sys_days today);

struct AudiencePlatform {
  const char* platform;
  const char* display_name;
  double base;  // followers when the store page went live
};

const std::vector<AudiencePlatform>& audience_platforms();
// Followers on `platform` at the end of `day`.
double audience_on(const GameProfile& game, const AudiencePlatform& platform, date::sys_days day);

struct AdsDay {
  bool present = false;
  double spend_eur = 0;
  double clicks = 0;
  double impressions = 0;
};

AdsDay ads_day(const GameProfile& game, date::sys_days day, date::sys_days today);

// Net wishlists (additions less deletions) up to and including `today`.
double outstanding_wishlists(const GameProfile& game, date::sys_days today);

}  // namespace tarn::mock
