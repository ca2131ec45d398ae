// The chart payloads behind `tarn charts`: every endpoint a chart definition
// names (apart from /api/wishlists/geography and /api/timeline, which the
// data routes answer), the extra answers of the forecast and the visits
// chart, and the timeline events. The figures come from the same sample
// games as the data routes, so a chart agrees with `wishlists history`.
#include <algorithm>
#include <cmath>

#include "chart_sample_data.h"
#include "data_scope.h"
#include "routes.h"
#include "util/calendar_date.h"

namespace tarn::mock {

namespace {

using date::days;
using date::sys_days;
using httplib::Request;
using httplib::Response;
using json::Array;
using json::Object;
using json::Value;

// stamp(d, "06:00:00") is day_text(d) followed by "T06:00:00Z".
std::string day_text(sys_days d) { return format_calendar_date(d); }
std::string stamp(sys_days d, const char* time) { return day_text(d) + "T" + time + "Z"; }

// Copies the doubles into a JSON array in order.
Array numbers(const std::vector<double>& values) {
  Array out;
  for (double v : values) out.emplace_back(v);
  return out;
}

// The Steam traffic channels, with shares that drift a little per day.
const std::vector<std::pair<const char*, double>>& traffic_channels() {
  // The shares add up to 1.00. The list is built once, and its order is the order of every channel
  // series and of channel_split's result.
  static const std::vector<std::pair<const char*, double>> channels = {
      {"Search results", 0.26}, {"Direct navigation", 0.21}, {"Discovery queue", 0.15}, {"Home page", 0.13},
      {"External websites", 0.12}, {"Tag pages", 0.08},      {"Other", 0.05}};
  return channels;
}

// Each channel's weight is its share times variation with bounds 0.8 and 1.2, keyed by metric and
// channel name, so visits and impressions drift apart. split_whole then spreads total over these
// weights in traffic_channels order.
std::vector<double> channel_split(const GameProfile& game, const char* metric, sys_days day, double total) {
  std::vector<double> weights;
  for (const auto& [name, share] : traffic_channels()) {
    weights.push_back(share * variation(game, std::string(metric) + "-" + name, day, 0.8, 1.2));
  }
  return split_whole(total, weights);
}

// One chart of the Steam page endpoint: {"payload": {...}}.
Value steam_chart(Array periods, Array series, const char* value_type) {
  // Wraps periods and series in the payload object, always at day granularity.
  return Object::record({{"payload", Object::record({{"periods", std::move(periods)},
                                                    {"series", std::move(series)},
                                                    {"valueType", value_type},
                                                    {"granularity", "day"}})}});
}

Value series(const std::string& name, const char* role, std::vector<double> values, const char* ui_key,
             bool tooltip_only = false) {
  // tooltipOnly is set only when asked for, never written as false.
  Object s = Object::record({{"name", name}, {"role", role}, {"values", numbers(values)}, {"catalogUiKey", ui_key}});
  if (tooltip_only) s.set("tooltipOnly", true);
  return s;
}

// Builds the visits, impressions and wishlists-per-visit charts over one shared periods array.
void steam_chart_data(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  const auto& channels = traffic_channels();
  Array periods;
  std::vector<double> visits, trusted, tracked, wishlists, impressions, rate;
  std::vector<std::vector<double>> visit_channels(channels.size()), impression_channels(channels.size());
  Array utm;
  const char* sources[] = {"youtube", "reddit", "x", "newsletter", "press"};
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    DayFigures f = day_figures(game, d, scope->today);
    // Unobserved days and days without visits are dropped from every series at once. Each series
    // therefore has one value per entry of periods, and f.visits is never zero below.
    if (!f.observed || f.visits <= 0) continue;
    periods.emplace_back(day_text(d));
    // Tracked visits follow the tracked share of wishlists, damped by 0.55. Visits 1000, total 40
    // and tracked 10 give round(1000 × 0.25 × 0.55) = round(137.5) = 138. A day with no wishlists
    // gives 0.
    double tracked_visits = std::round(f.visits * (f.total > 0 ? f.tracked / f.total : 0) * 0.55);
    // Trusted visits are a part of tracked visits, scaled by variation with bounds 0.55 and 0.8.
    double trusted_visits = std::round(tracked_visits * variation(game, "trusted", d, 0.55, 0.8));
    visits.push_back(f.visits);
    trusted.push_back(trusted_visits);
    tracked.push_back(tracked_visits);
    wishlists.push_back(f.total);
    impressions.push_back(f.impressions);
    // Rounded to four decimals. 37 wishlists over 1234 visits is 0.02998…; × 10000 = 299.8, which
    // rounds to 300, so the rate is 0.03.
    rate.push_back(std::round(f.total / f.visits * 10000) / 10000);
    std::vector<double> vs = channel_split(game, "visits", d, f.visits);
    std::vector<double> is = channel_split(game, "impressions", d, f.impressions);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      visit_channels[c].push_back(vs[c]);
      impression_channels[c].push_back(is[c]);
    }
    std::vector<double> weights;
    // One set of weights serves the visits, wishlists and trusted splits, so each source's three
    // figures lean the same way on a given day.
    for (const char* s : sources) weights.push_back(variation(game, std::string("utm-") + s, d, 0.5, 1.5));
    std::vector<double> source_visits = split_whole(tracked_visits, weights);
    std::vector<double> source_wishlists = split_whole(f.tracked, weights);
    std::vector<double> source_trusted = split_whole(trusted_visits, weights);
    Array rows;
    for (std::size_t i = 0; i < std::size(sources); ++i) {
      // A source with neither visits nor wishlists that day is left out. trackedVisits repeats
      // visits.
      if (source_visits[i] == 0 && source_wishlists[i] == 0) continue;
      rows.push_back(Object::record({{"source", sources[i]},
                                     {"visits", source_visits[i]},
                                     {"wishlists", source_wishlists[i]},
                                     {"trustedVisits", source_trusted[i]},
                                     {"trackedVisits", source_visits[i]}}));
    }
    utm.push_back(Object::record({{"period", day_text(d)}, {"sources", std::move(rows)}}));
  }
  // The "UTM tracked visits" series carries the trusted figures under role trusted_visits. The
  // wishlists series is tooltip only.
  Array visit_series{series("Visits", "visits_total", visits, "steam_page_visits"),
                     series("UTM tracked visits", "trusted_visits", trusted, "steam_page_trusted_visits"),
                     series("Tracked visits", "tracked_visits", tracked, "steam_page_tracked_visits"),
                     series("Wishlists", "wishlists", wishlists, "steam_page_wishlists", true)};
  Array visit_channel_series, impression_channel_series;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    visit_channel_series.push_back(series(channels[c].first, "channel", visit_channels[c], "steam_page_visits"));
    impression_channel_series.push_back(
        series(channels[c].first, "channel", impression_channels[c], "steam_page_impressions"));
  }
  // periods is passed by value, so each chart gets its own copy and the later charts still see the
  // full list.
  Value visits_none = steam_chart(periods, std::move(visit_series), "count");
  // Only the visits chart without a breakdown carries utmSourceBreakdown.
  visits_none.find("payload")->as_object().set("utmSourceBreakdown", std::move(utm));
  Object charts = Object::record({
      {"visits", Object::record({{"none", std::move(visits_none)},
                                 {"channel", steam_chart(periods, std::move(visit_channel_series), "count")}})},
      {"impressions",
       Object::record({{"none", steam_chart(periods,
                                            Array{series("Impressions", "impressions_total", impressions,
                                                         "steam_page_impressions")},
                                            "count")},
                       {"channel", steam_chart(periods, std::move(impression_channel_series), "count")}})},
      {"wishlists_per_visit",
       Object::record({{"none", steam_chart(periods,
                                            Array{series("Wishlist per Visit", "wishlists_per_visit", rate,
                                                         "wishlists_per_visit")},
                                            "rate")}})},
  });
  reply_json(res, 200, Object::record({{"product", *scope->project.find("slug")}, {"charts", std::move(charts)}}));
}

// Answers page impressions by store page category, plus day-over-day visit changes per traffic
// channel.
void steam_overview(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  // These page shares add up to 1.00 and are separate from traffic_channels.
  const std::vector<std::pair<const char*, double>> pages = {
      {"Home page", 0.34}, {"Search results", 0.22}, {"Discovery queue", 0.17}, {"Tag pages", 0.12},
      {"Upcoming releases", 0.09}, {"Community hub", 0.06}};
  Array periods;
  std::vector<Array> page_values(pages.size()), page_inferred(pages.size());
  Array deltas;
  const auto& channels = traffic_channels();
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    DayFigures f = day_figures(game, d, scope->today);
    // Days that are not present are left out. Days that are present but unobserved stay in, with
    // estimated figures.
    if (!f.present) continue;
    // Days the source has not covered yet are estimated from the day before.
    bool estimated = !f.observed;
    // An estimated day takes the previous day's impressions.
    double impressions = estimated ? day_figures(game, d - days{1}, scope->today).impressions : f.impressions;
    periods.emplace_back(day_text(d));
    std::vector<double> weights;
    for (const auto& [name, share] : pages) weights.push_back(share * variation(game, std::string("page-") + name, d, 0.85, 1.15));
    std::vector<double> parts = split_whole(impressions, weights);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      page_values[p].emplace_back(parts[p]);
      Array spans;
      // Each page gets one inferred entry per day: an empty array on observed days and a one-day
      // span on estimated days. This keeps inferred aligned with impressions.
      if (estimated) spans.push_back(Object::record({{"start", day_text(d)}, {"end", day_text(d)}}));
      page_inferred[p].push_back(std::move(spans));
    }
    // Deltas need the day's own figures, so estimated days add none.
    if (!f.observed) continue;
    DayFigures before = day_figures(game, d - days{1}, scope->today);
    // Both days are split with the same "visits" metric, so each delta compares a channel with
    // itself. An observed day adds seven rows, one per channel, all stamped 06:00Z.
    std::vector<double> today_split = channel_split(game, "visits", d, f.visits);
    std::vector<double> before_split = channel_split(game, "visits", d - days{1}, before.visits);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      deltas.push_back(Object::record({{"capturedAt", stamp(d, "06:00:00")},
                                       {"channel", channels[c].first},
                                       {"visitsDelta", today_split[c] - before_split[c]}}));
    }
  }
  Array page_series;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    page_series.push_back(Object::record({{"name", pages[p].first},
                                          {"impressions", std::move(page_values[p])},
                                          {"inferred", std::move(page_inferred[p])},
                                          {"children", Array{}}}));
  }
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"channelsBreakdownCharts",
                              Object::record({{"category", Object::record({{"periods", std::move(periods)},
                                                                           {"series", std::move(page_series)}})}})},
                             {"channelsDeltaHistory", std::move(deltas)}}));
}

void reviews_graphs(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  Array daily;
  // Without a parseable release date, daily stays empty.
  auto release = parse_calendar_date(release_profile(game).release);
  if (release) {
    double positive = 0, negative = 0;
    // The last day with reviews before the range is sent too, so that a
    // rating carries on from its totals.
    Value prior;
    // The walk starts at release even when the range starts later, so the cumulative figures
    // include earlier days. The loop does not run when release is after period->to.
    for (sys_days d = *release; d <= period->to; d += days{1}) {
      ReviewDay r = review_day(game, d, scope->today);
      positive += r.positive;
      negative += r.negative;
      // The running totals are updated before this check, but days without reviews produce no row.
      if (r.positive + r.negative == 0) continue;
      Value row = Object::record({{"day", day_text(d)},
                                  {"positive", r.positive},
                                  {"negative", r.negative},
                                  {"total", r.positive + r.negative},
                                  {"cumulative_positive", positive},
                                  {"cumulative_negative", negative}});
      // Only the latest review day before the range survives in prior, since each new one
      // overwrites the last.
      if (d < period->from) {
        prior = std::move(row);
        continue;
      }
      // prior is sent once, just before the first row in range. Resetting it afterwards keeps it
      // from being sent again.
      if (!prior.is_null()) daily.push_back(std::move(prior));
      prior = Value();
      daily.push_back(std::move(row));
    }
    // When the range has no review days, the last earlier one is still sent on its own.
    if (!prior.is_null()) daily.push_back(std::move(prior));
  }
  reply_json(res, 200, Object::record({{"product", *scope->project.find("slug")}, {"daily", std::move(daily)}}));
}

// Lists only the days player_day reports present. This route names the project by display name,
// not by slug.
void concurrent_players(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  Array rows;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    PlayerDay p = player_day(*scope->game, d, scope->today);
    if (!p.present) continue;
    rows.push_back(Object::record({{"day", day_text(d)},
                                   {"daily_active_users", p.daily_active_users},
                                   {"peak_concurrent_players", p.peak_concurrent_players}}));
  }
  reply_json(res, 200,
             Object::record({{"projectName", *scope->project.find("display_name")}, {"series", std::move(rows)}}));
}

void sales_timeline(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  std::string release = release_profile(game).release;
  // Data counts as available only when release is set and falls before today. In that case release
  // must parse as a date.
  bool available = !release.empty() && *parse_calendar_date(release) < scope->today;
  Array rows;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    SalesDay s = sales_day(game, d, scope->today);
    if (!s.present) continue;
    rows.push_back(Object::record({{"date", day_text(d)},
                                   {"total", s.units},
                                   {"deletes", s.refunds},
                                   {"grossSalesUsd", s.has_usd ? Value(s.gross_usd) : Value()},
                                   {"grossReturnsUsd", s.has_usd ? Value(s.returns_usd) : Value()},
                                   {"netTaxUsd", s.has_usd ? Value(s.tax_usd) : Value()},
                                   {"netSalesUsd", s.has_usd ? Value(s.net_usd) : Value()},
                                   {"hasSalesUsd", s.has_usd}}));
  }
  Object timeline = Object::record({{"series", std::move(rows)}});
  // Without availability both bounds are null. Otherwise they run from release to yesterday.
  timeline.set("fullStartDate", available ? Value(release) : Value());
  timeline.set("fullEndDate", available ? Value(day_text(scope->today - days{1})) : Value());
  reply_json(res, 200, Object::record({{"dataAvailable", available}, {"timeline", std::move(timeline)}}));
}

// The period's total split over the game's countries, largest first.
struct CountryShare {
  std::string code;
  double value = 0;
};

// split_whole spreads total over the game's country shares. stable_sort keeps fixture order among
// equal values.
std::vector<CountryShare> split_by_country(const GameProfile& game, double total) {
  std::vector<double> weights;
  for (const auto& [code, share] : game.countries) weights.push_back(share);
  std::vector<double> parts = split_whole(total, weights);
  std::vector<CountryShare> out;
  for (std::size_t i = 0; i < parts.size(); ++i) out.push_back({game.countries[i].first, parts[i]});
  std::stable_sort(out.begin(), out.end(), [](const CountryShare& a, const CountryShare& b) { return a.value > b.value; });
  return out;
}

void sales_geography(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  // Sums over every day of the range.
  double units = 0, refunds = 0;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    SalesDay s = sales_day(game, d, scope->today);
    units += s.units;
    refunds += s.refunds;
  }
  std::vector<CountryShare> gross = split_by_country(game, units);
  // Refunds cluster where sales happened, but not in the same proportion.
  std::vector<double> refund_weights;
  // Each weight is variation with bounds 0.2 and 1.8, keyed by country and range start, times
  // gross plus 1. The plus 1 gives a country with no sales a weight too. The weights follow
  // gross's sorted order, so refund_parts[i] belongs to gross[i].
  for (const CountryShare& c : gross) refund_weights.push_back(variation(game, "refund-" + c.code, period->from, 0.2, 1.8) * (c.value + 1));
  std::vector<double> refund_parts = split_whole(refunds, refund_weights);
  Array countries;
  double net_total = 0;
  for (std::size_t i = 0; i < gross.size(); ++i) {
    // A country is dropped only when it has neither sales nor refunds. Its net goes negative when
    // refunds exceed sales.
    if (gross[i].value == 0 && refund_parts[i] == 0) continue;
    double net = gross[i].value - refund_parts[i];
    // Dropped rows have a net of 0, so net_total equals the sum over all countries.
    net_total += net;
    countries.push_back(Object::record({{"country_code", gross[i].code},
                                        {"country_name", country_name(gross[i].code)},
                                        {"gross", gross[i].value},
                                        {"refunds", refund_parts[i]},
                                        {"net", net}}));
  }
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"countries", std::move(countries)},
                             {"summary", Object::record({{"country_totals", Object::record({{"net", net_total}})}})}}));
}

// Lists each post that social_posts gives for each day, in day order. Every event is marked
// first_party.
void socials_events(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  Array rows;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    for (const SocialPost& p : social_posts(*scope->game, d)) {
      rows.push_back(Object::record({{"event_id", p.id},
                                     {"platform", p.platform},
                                     {"source_type", "first_party"},
                                     {"event_datetime", p.event_datetime},
                                     {"title", p.title},
                                     {"url", p.url},
                                     {"views", p.views},
                                     {"likes", p.likes},
                                     {"comments", p.comments},
                                     {"shares", p.shares}}));
    }
  }
  // This route answers a bare list.
  reply_json(res, 200, rows);
}

void socials_audience(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  Array platforms;
  // A game without socials answers an empty platform list.
  if (game.has_social) {
    // Yesterday is the last captured day. The points stop there even if the range goes further,
    // and latest_total is always yesterday's count, whatever the range.
    sys_days last = scope->today - days{1};
    for (const AudiencePlatform& platform : audience_platforms()) {
      Array points;
      for (sys_days d = period->from; d <= std::min(period->to, last); d += days{1}) {
        points.push_back(Object::record({{"captured_at", stamp(d, "05:00:00")},
                                         {"audience_count", audience_on(game, platform, d)}}));
      }
      platforms.push_back(Object::record({{"platform", platform.platform},
                                          {"display_name", platform.display_name},
                                          {"latest_total", audience_on(game, platform, last)},
                                          {"points", std::move(points)}}));
    }
  }
  reply_json(res, 200, Object::record({{"product", *scope->project.find("slug")}, {"platforms", std::move(platforms)}}));
}

// Answers a bare list, like socials_events: one row per present ads day, with spend in EUR.
void roi(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  Array rows;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    AdsDay a = ads_day(*scope->game, d, scope->today);
    if (!a.present) continue;
    rows.push_back(Object::record({{"date", day_text(d)},
                                   {"campaign", "Always-on wishlist campaign"},
                                   {"daily_spend", a.spend_eur},
                                   {"reddit_clicks", a.clicks},
                                   {"reddit_impressions", a.impressions},
                                   {"currency", "EUR"}}));
  }
  reply_json(res, 200, rows);
}

void reddit_geography(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  const GameProfile& game = *scope->game;
  double cents = 0, clicks = 0;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    AdsDay a = ads_day(game, d, scope->today);
    // Spend is turned into whole cents per day before summing, so the country split works in
    // cents. 12.3456 EUR becomes round(1234.56) = 1235 cents, and amount_spent divides by 100
    // again.
    cents += std::round(a.spend_eur * 100);
    clicks += a.clicks;
  }
  Array rows;
  std::vector<CountryShare> spend = split_by_country(game, cents);
  std::vector<CountryShare> click_parts = split_by_country(game, clicks);
  // Takes at most the first twelve countries by spend. Zero-spend rows are skipped but still count
  // toward the twelve.
  for (std::size_t i = 0; i < spend.size() && i < 12; ++i) {
    if (spend[i].value == 0) continue;
    rows.push_back(Object::record({{"breakdown_value", spend[i].code},
                                   {"amount_spent", spend[i].value / 100},
                                   {"clicks", click_parts[i].value}}));
  }
  reply_json(res, 200, Object::record({{"breakdown", "geography"}, {"rows", Object::record({{"country", std::move(rows)}})}}));
}

void financial_settings(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  ReleaseProfile r = release_profile(*scope->game);
  // My Game has no forecast of its own, so the client asks for the
  // outstanding wishlists; the others carry one.
  double forecast = scope->game->slug == "my-game" ? 0 : std::round(outstanding_wishlists(*scope->game, scope->today) * 1.4);
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"forecast_wishlists", forecast},
                             {"cvr_pct", 18},
                             {"forecast_year1_wishlist_pct", 22},
                             {"forecast_launch_concentration_pct", 35},
                             {"forecast_organic_month1_units", 900},
                             {"forecast_organic_decay_pct", 18},
                             {"price_usd", r.price_usd > 0 ? r.price_usd : 14.99},
                             {"steam_cut_pct", 70},
                             {"eur_usd", 0.92}}));
}

void financial_outstanding(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"outstanding_wishlists", outstanding_wishlists(*scope->game, scope->today)},
                             {"as_of", day_text(scope->today)}}));
}

// Builds a weekday-by-hour heat map and picks the three strongest cells.
void posting_times(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  const GameProfile& game = *scope->game;
  Array cells;
  std::vector<std::pair<double, Value>> scored;
  if (game.has_social) {
    for (int weekday = 0; weekday < 7; ++weekday) {
      for (int hour = 0; hour < 24; ++hour) {
        // Skipping hours 2 to 6 leaves 19 hours a day, or 133 cells a week.
        if (hour >= 2 && hour <= 6) continue;  // too few posts at night to score
        // Intensity is a bell around 19:00 plus a smaller one (0.45) around 12:30, raised by 15%
        // on weekdays 5 and 6 and capped at 1. At hour 19 the evening term is 1 and the lunch term
        // is about 0.0004, so the cap applies whenever variation exceeds about 0.9996.
        double evening = std::exp(-std::pow(hour - 19.0, 2) / 14);
        double lunch = 0.45 * std::exp(-std::pow(hour - 12.5, 2) / 6);
        double weekend = weekday >= 5 ? 1.15 : 1.0;
        // This is not a date. weekday × 24 + hour gives each cell its own variation key; for
        // example, weekday 1 at hour 8 is 32.
        sys_days key = sys_days{days{weekday * 24 + hour}};
        double intensity = std::min(1.0, (evening + lunch) * weekend * variation(game, "heat", key, 0.8, 1.1));
        intensity = std::round(intensity * 1000) / 1000;
        double posts = std::round(4 + 20 * intensity * variation(game, "heat-posts", key, 0.6, 1.2));
        // Views run from 600 at intensity 0 to 6000 at intensity 1; intensity 0.5 gives 3300.
        double views = std::round(600 + 5400 * intensity);
        std::string hint = "Avg. " + std::to_string(static_cast<long long>(views)) + " views across " +
                           std::to_string(static_cast<long long>(posts)) + " posts";
        Value cell = Object::record({{"weekday", weekday}, {"hour", hour}, {"intensity", intensity}, {"hint", hint},
                                     {"sample_size", posts}});
        scored.emplace_back(intensity, cell);
        cells.push_back(std::move(cell));
      }
    }
  }
  // stable_sort keeps weekday-then-hour order among equal intensities, so ties go to the earliest
  // cell. Without socials, scored is empty and both lists are empty.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  Array best;
  for (std::size_t i = 0; i < scored.size() && i < 3; ++i) {
    best.push_back(Object::record({{"weekday", *scored[i].second.find("weekday")},
                                   {"hour", *scored[i].second.find("hour")},
                                   {"score", scored[i].first}}));
  }
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"timezone", release_profile(game).timezone},
                             {"source_window", Object::record({{"from", day_text(scope->today - days{548})},
                                                               {"to", day_text(scope->today)}})},
                             {"hour_heat", std::move(cells)},
                             {"posting_times", std::move(best)}}));
}

// Accepts exactly two characters that std::isupper accepts, such as "DE". "de" or "DEU" get 400.
// Whether the code names a real country is not checked.
std::optional<std::string> require_country(const Request& req, Response& res) {
  std::string code = req.get_param_value("country");
  if (code.size() != 2 || !std::isupper(static_cast<unsigned char>(code[0])) ||
      !std::isupper(static_cast<unsigned char>(code[1]))) {
    reply_error(res, 400, "invalid_input", "country must be an upper-case ISO alpha-2 code");
    return std::nullopt;
  }
  return code;
}

double country_share(const GameProfile& game, const std::string& code) {
  for (const auto& [c, share] : game.countries) {
    if (c == code) return share;
  }
  // A country missing from game.countries still gets figures rather than an error.
  return 0.004;  // a country not listed one by one
}

void country_timeseries(MockState& state, const Request& req, Response& res, bool sales) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  auto country = require_country(req, res);
  if (!country) return;
  const GameProfile& game = *scope->game;
  double share = country_share(game, *country);
  Array points;
  for (sys_days d = period->from; d <= period->to; d += days{1}) {
    double adds = 0, deletes = 0;
    // Sales mode skips days without sales data. Wishlist mode skips unobserved days.
    if (sales) {
      SalesDay s = sales_day(game, d, scope->today);
      if (!s.present) continue;
      adds = s.units;
      deletes = s.refunds;
    } else {
      DayFigures f = day_figures(game, d, scope->today);
      if (!f.observed) continue;
      adds = f.total;
      deletes = f.deletes;
    }
    // One jitter per day scales adds and deletes alike. Adds 200, share 0.1 and jitter 1.2 give
    // 24.
    double jitter = variation(game, "country-" + *country, d, 0.7, 1.3);
    double a = std::round(adds * share * jitter);
    double del = std::round(deletes * share * jitter);
    points.push_back(Object::record({{"period", day_text(d)}, {"adds", a}, {"deletes", del}, {"net", a - del}}));
  }
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"country_code", *country},
                             {"country_name", country_name(*country)},
                             {"points", std::move(points)}}));
}

// Marketing events of the game: festivals span several days, the rest one.
void timeline_events(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  Array events;
  // n counts every spike, including ones outside the range, so an event keeps the same id whatever
  // range is asked for.
  int n = 0;
  for (const Spike& s : scope->game->spikes) {
    ++n;
    auto start = parse_calendar_date(s.date);
    bool festival = std::string(s.kind) == "festival";
    // A festival runs seven days, from start to start plus 6, and is listed when any of them falls
    // in the range. Every spike date must parse.
    sys_days end = *start + days{festival ? 6 : 0};
    if (end < period->from || *start > period->to) continue;
    Object e = Object::record({{"id", "evt_" + scope->game->slug + "_" + std::to_string(n)}, {"name", s.title}, {"kind", s.kind}});
    // Festivals carry startDate and endDate; other kinds carry a single date.
    if (festival) {
      e.set("startDate", day_text(*start));
      e.set("endDate", day_text(end));
    } else {
      e.set("date", day_text(*start));
    }
    events.push_back(std::move(e));
  }
  std::string release = release_profile(*scope->game).release;
  // The release event appears only when its day falls in the range. Its date is the release text
  // as stored.
  if (auto day = parse_calendar_date(release); day && *day >= period->from && *day <= period->to) {
    events.push_back(Object::record({{"id", "evt_" + scope->game->slug + "_release"},
                                     {"name", "Release on Steam"},
                                     {"kind", "release"},
                                     {"date", release}}));
  }
  reply_json(res, 200, Object::record({{"product", *scope->project.find("slug")}, {"events", std::move(events)}}));
}

}  // namespace

void register_chart_routes(Router& router, MockState& state) {
  // route takes a plain function pointer, so the two country_timeseries entries are lambdas
  // without captures, which convert to one. The router lambda holds the pointer by value and state
  // by reference.
  auto route = [&router, &state](const char* path, void (*handler)(MockState&, const Request&, Response&)) {
    router.get(path, [&state, handler](const Request& req, Response& res, const std::smatch&) { handler(state, req, res); });
  };
  route("/api/steam-page/chart-data", steam_chart_data);
  route("/api/steam-page/overview", steam_overview);
  route("/api/reviews/graphs", reviews_graphs);
  route("/api/engagement/concurrent-players", concurrent_players);
  route("/api/impact/sales-timeline-data", sales_timeline);
  route("/api/sales/geography", sales_geography);
  route("/api/socials/events", socials_events);
  route("/api/socials/audience", socials_audience);
  route("/api/roi", roi);
  route("/api/reddit/report-breakdowns/geography", reddit_geography);
  route("/api/financials/settings", financial_settings);
  route("/api/financials/outstanding", financial_outstanding);
  route("/api/publishing/posting-times", posting_times);
  route("/api/wishlists/geography/country-timeseries",
        [](MockState& s, const Request& req, Response& res) { country_timeseries(s, req, res, false); });
  route("/api/sales/geography/country-timeseries",
        [](MockState& s, const Request& req, Response& res) { country_timeseries(s, req, res, true); });
  route("/api/timeline/events", timeline_events);
}

}  // namespace tarn::mock
