/*
 * Derives each chart series from a per-game release profile. release_profile supplies the release
 * date, price, launch units and ads start. sales_day, player_day and ads_day turn a day into
 * figures, and review_day builds on sales_day so that reviews follow units sold. The sales, review
 * and player series are empty before release and after yesterday relative to `today`. audience_on
 * grows follower counts from the store page's go-live date plus spikes, and outstanding_wishlists
 * sums day_figures from go-live through today.
 */
#include "chart_sample_data.h"

#include <cmath>

#include "util/calendar_date.h"

namespace tarn::mock {

namespace {

using date::days;
using date::sys_days;

// Empty and unparseable text both give nothing, so callers treat a missing date and a malformed
// date alike.
std::optional<sys_days> day_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto d = parse_calendar_date(text);
  return d ? std::optional<sys_days>(*d) : std::nullopt;
}

// Rounds to cents: 19.99 * 0.7 = 13.993, times 100 is 1399.3, rounded to 1399, giving 13.99.
double round2(double v) { return std::round(v * 100) / 100; }

double weekend_factor(sys_days day) {
  // ISO encoding numbers Monday 1 through Sunday 7, so Saturday and Sunday get 1.35, Friday gets
  // 1.1 and other days get 1.0.
  unsigned iso = date::weekday{day}.iso_encoding();
  return iso >= 6 ? 1.35 : (iso == 5 ? 1.1 : 1.0);
}

// The storefront's seasonal sales, when prices drop and units rise.
bool seasonal_sale(sys_days day) {
  date::year_month_day ymd{day};
  unsigned m = static_cast<unsigned>(ymd.month());
  unsigned d = static_cast<unsigned>(ymd.day());
  // Sale windows are June 25 to July 9, November 26 to December 3, and December 19 to January 2
  // across the year end.
  return (m == 6 && d >= 25) || (m == 7 && d <= 9) || (m == 11 && d >= 26) || (m == 12 && (d <= 3 || d >= 19)) ||
         (m == 1 && d <= 2);
}

// Days since release, when released by `day`.
std::optional<long> days_since_release(const GameProfile& game, sys_days day) {
  auto release = day_of(release_profile(game).release);
  // An unreleased game or a day before release gives nothing; the release day itself is day 0.
  if (!release || day < *release) return std::nullopt;
  return static_cast<long>((day - *release).count());
}

}  // namespace

ReleaseProfile release_profile(const GameProfile& game) {
  // Unknown slugs fall through to the last line, so a game without a profile here has no release
  // and shows no sales or players.
  if (game.slug == "my-game") return {"2025-11-20", 19.99, 60, "Europe/Berlin", "2025-09-01"};
  if (game.slug == "other-game") return {"2025-06-05", 14.99, 25, "Asia/Tokyo", ""};
  if (game.slug == "side-project") return {"2024-11-12", 9.99, 12, "America/Toronto", ""};
  if (game.slug == "old-classic") return {"2019-10-01", 4.99, 8, "Europe/London", ""};
  if (game.slug == "aero-drift") return {"", 0, 0, "Europe/Copenhagen", ""};
  return {"", 0, 0, "UTC", ""};
}

SalesDay sales_day(const GameProfile& game, sys_days day, sys_days today) {
  SalesDay s;
  auto since = days_since_release(game, day);
  // Sales reports cover yesterday at the latest.
  if (!since || day > today - days{1}) return s;
  ReleaseProfile r = release_profile(game);
  double t = static_cast<double>(*since);
  bool sale = seasonal_sale(day);
  // The launch burst is 31x on day 0 and about 5x by day 10. The long tail exp(-t/400) is floored
  // at 0.25 from about day 555. For example, my-game on a release weekday outside a sale gives 60
  // * 31 = 1860, before the variation factor.
  double units = r.launch_units * (1 + 30 * std::exp(-t / 5)) * std::max(0.25, std::exp(-t / 400)) *
                 weekend_factor(day) * variation(game, "units", day, 0.75, 1.25) * (sale ? 3 : 1);
  // Sale days cost 30% less and, above, sell three times the units.
  double price = r.price_usd * (sale ? 0.7 : 1);
  s.present = true;
  s.units = std::round(units);
  s.refunds = std::round(s.units * variation(game, "refunds", day, 0.03, 0.09));
  s.gross_usd = round2(s.units * price);
  s.returns_usd = -round2(s.refunds * price);
  // Tax is 7% of gross. For example, 100 units at 19.99 gives gross 1999.00 and tax -139.93; net
  // adds the two negative parts to gross.
  s.tax_usd = -round2(s.gross_usd * 0.07);
  s.net_usd = round2(s.gross_usd + s.returns_usd + s.tax_usd);
  // Units reach yesterday while USD reaches only three days back.
  s.has_usd = day <= today - days{3};
  return s;
}

ReviewDay review_day(const GameProfile& game, sys_days day, sys_days today) {
  SalesDay s = sales_day(game, day, today);
  // A day without sales has no reviews, so review_day shares sales_day's range.
  if (!s.present) return {};
  double total = std::round(s.units * variation(game, "reviews", day, 0.015, 0.045));
  // Negative is the remainder, so positive and negative always sum to the rounded total.
  double positive = std::round(total * variation(game, "review-mood", day, 0.78, 0.95));
  return {positive, total - positive};
}

PlayerDay player_day(const GameProfile& game, sys_days day, sys_days today) {
  PlayerDay p;
  auto since = days_since_release(game, day);
  if (!since || day > today - days{1}) return p;
  ReleaseProfile r = release_profile(game);
  double t = static_cast<double>(*since);
  p.present = true;
  // Players start from six times launch units, with a burst of up to 9x that decays over about 20
  // days and a tail floored at 0.2.
  p.daily_active_users = std::round(r.launch_units * 6 * (1 + 8 * std::exp(-t / 20)) * std::max(0.2, std::exp(-t / 500)) *
                                    weekend_factor(day) * variation(game, "dau", day, 0.85, 1.15));
  p.peak_concurrent_players = std::round(p.daily_active_users * variation(game, "ccu", day, 0.18, 0.27));
  return p;
}

const std::vector<AudiencePlatform>& audience_platforms() {
  static const std::vector<AudiencePlatform> platforms = {
      {"youtube", "YouTube", 1200}, {"x", "X", 2600},         {"tiktok", "TikTok", 900},
      {"instagram", "Instagram", 700}, {"reddit", "Reddit", 400}, {"discord", "Discord server", 300},
  };
  return platforms;
}

double audience_on(const GameProfile& game, const AudiencePlatform& platform, sys_days day) {
  auto live = day_of(game.store_live);
  // Days before go-live clamp to zero years; a game without a go-live date never grows.
  double years = live ? std::max(0.0, static_cast<double>((day - *live).count()) / 365.25) : 0;
  double boosts = 0;
  for (const Spike& s : game.spikes) {
    // Each spike on or before `day` adds 20% of its peak for good; spikes with unparseable dates
    // add nothing.
    if (auto when = day_of(s.date); when && *when <= day) boosts += s.peak * 0.2;
  }
  // YouTube's base of 1200 takes the full boost, while X (2600) takes about 2.17 times as much and
  // Discord (300) takes a quarter.
  double weight = platform.base / 1200;
  double raw = platform.base * (1 + game.growth_per_year * years) + boosts * weight;
  // The narrow bounds keep the count steady, and the platform name in the key separates the
  // platforms' series.
  return std::round(raw * variation(game, std::string("audience-") + platform.platform, day, 0.998, 1.002));
}

AdsDay ads_day(const GameProfile& game, sys_days day, sys_days today) {
  AdsDay a;
  auto start = day_of(release_profile(game).ads_start);
  // Spend needs both the reddit_ads flag and an ads_start date. Among the profiles above, only
  // my-game has an ads_start date.
  if (!game.reddit_ads || !start || day < *start || day > today - days{1}) return a;
  a.present = true;
  a.spend_eur = round2(28 * variation(game, "ads-spend", day, 0.7, 1.3));
  a.clicks = std::round(a.spend_eur * variation(game, "ads-clicks", day, 3.0, 5.5));
  a.impressions = std::round(a.clicks * variation(game, "ads-impressions", day, 90, 140));
  return a;
}

double outstanding_wishlists(const GameProfile& game, sys_days today) {
  auto live = day_of(game.store_live);
  double net = 0;
  if (!live) return net;
  // Walks one day at a time from go-live through today inclusive; a go-live date after today gives
  // 0.
  for (sys_days d = *live; d <= today; d += days{1}) {
    DayFigures f = day_figures(game, d, today);
    net += f.total - f.deletes;
  }
  return net;
}

}  // namespace tarn::mock
