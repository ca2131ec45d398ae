// The data routes behind the dedicated read commands, the wishlist summary
// and achievements, answered from the sample data of the fixture's games.
#include <algorithm>
#include <cmath>
#include <map>

#include "achievements/milestones.h"
#include "data_scope.h"
#include "routes.h"
#include "util/calendar_date.h"
#include "util/strings.h"

namespace tarn::mock {

namespace {

using date::days;
using date::sys_days;
using json::Array;
using json::Object;
using json::Value;

std::string day_text(sys_days d) { return format_calendar_date(d); }

// The first day of the bucket that holds `day`.
sys_days bucket_start(sys_days day, const std::string& granularity) {
  // iso_encoding gives Monday 1 through Sunday 7, so weeks start on Monday: a Sunday steps back 6
  // days and a Monday stays put. A month bucket starts on the 1st, and any other granularity, day
  // included, is its own bucket.
  if (granularity == "week") return day - days{date::weekday{day}.iso_encoding() - 1};
  if (granularity == "month") {
    date::year_month_day ymd{day};
    return sys_days{ymd.year() / ymd.month() / 1};
  }
  return day;
}

bool valid_granularity(const std::string& g) { return g == "day" || g == "week" || g == "month"; }

std::optional<std::string> require_granularity(const httplib::Request& req, httplib::Response& res) {
  // A missing granularity defaults to day. On a bad value the 400 reply is already written, and
  // nullopt tells the caller to return without touching res again.
  std::string g = req.has_param("granularity") ? req.get_param_value("granularity") : "day";
  if (!valid_granularity(g)) {
    reply_error(res, 400, "invalid_input", "granularity must be day, week or month");
    return std::nullopt;
  }
  return g;
}

// One run of consecutive days: expected_days counts every day of the period that falls in it,
// observed_days those whose figures are observed, and any_present whether any day had figures at
// all; sum adds up present days only.
struct Bucket {
  sys_days start;
  DayFigures sum;
  int observed_days = 0;
  int expected_days = 0;
  bool any_present = false;
};

// The period's days gathered into buckets of the granularity, in order.
std::vector<Bucket> buckets(const ProjectScope& scope, const Period& period, const std::string& granularity) {
  // Days are walked in ascending order, so a new bucket opens whenever the start changes. Edge
  // buckets may be partial and start before period.from: a Wednesday-to-Tuesday period by week
  // gives a bucket starting on the Monday before, with 5 expected days, then one with 2.
  std::vector<Bucket> out;
  for (sys_days d = period.from; d <= period.to; d += days{1}) {
    sys_days start = bucket_start(d, granularity);
    if (out.empty() || out.back().start != start) out.push_back(Bucket{start, {}, 0, 0, false});
    Bucket& b = out.back();
    ++b.expected_days;
    DayFigures f = day_figures(*scope.game, d, scope.today);
    // A day without figures still counts toward expected_days, so the gap shows against
    // observed_days.
    if (!f.present) continue;
    b.any_present = true;
    b.observed_days += f.observed ? 1 : 0;
    b.sum.total += f.total;
    b.sum.tracked += f.tracked;
    b.sum.untracked += f.untracked;
    b.sum.deletes += f.deletes;
    b.sum.visits += f.visits;
    b.sum.impressions += f.impressions;
  }
  return out;
}

Value period_header(const ProjectScope& scope, const Period& period) {
  // The product is the project's slug member; find is dereferenced, so the project must carry one.
  return Object::record({{"product", *scope.project.find("slug")},
                         {"start_date", day_text(period.from)},
                         {"end_date", day_text(period.to)}});
}

Object with_header(const ProjectScope& scope, const Period& period) {
  return period_header(scope, period).as_object();
}

// The last day whose wishlists the source has covered, or "".
std::string observed_through(const ProjectScope& scope) {
  // Looks back from today, today included, over 30 days at most; a source silent for longer gives
  // an empty string.
  for (int back = 0; back < 30; ++back) {
    sys_days d = scope.today - days{back};
    if (day_figures(*scope.game, d, scope.today).observed) return day_text(d);
  }
  return "";
}

// A breakdown dimension: each key's share of a bucket's additions.
struct Dimension {
  const char* name;
  std::vector<std::pair<const char*, double>> weights;
  bool includes_untracked;  // splits all additions rather than the tracked ones
};

const Dimension* dimension(const std::string& name) {
  // Each row's weights add up to 1.
  static const Dimension dimensions[] = {
      {"source", {{"youtube", 0.3}, {"reddit", 0.2}, {"x", 0.15}, {"tiktok", 0.15}, {"newsletter", 0.1}, {"press", 0.1}}, false},
      {"campaign", {{"next-fest", 0.4}, {"trailer-launch", 0.3}, {"creator-outreach", 0.2}, {"always-on", 0.1}}, false},
      {"medium", {{"social", 0.45}, {"video", 0.25}, {"cpc", 0.2}, {"email", 0.1}}, false},
      {"content", {{"trailer", 0.4}, {"gif", 0.25}, {"devlog", 0.2}, {"screenshot", 0.15}}, false},
      {"term", {{"roguelite", 0.3}, {"cozy", 0.25}, {"pixel-art", 0.25}, {"co-op", 0.2}}, false},
      {"device", {{"desktop", 0.78}, {"mobile", 0.13}, {"steam_deck", 0.09}}, true},
  };
  // Names are matched exactly; an unknown name, none included, returns nullptr.
  for (const Dimension& d : dimensions) {
    if (name == d.name) return &d;
  }
  return nullptr;
}

Array groups(const Dimension& dim, const DayFigures& sum) {
  std::vector<double> weights;
  for (const auto& w : dim.weights) weights.push_back(w.second);
  // split_whole divides the bucket's tracked additions (all additions for device) by the weights
  // in table order, so parts[i] belongs to weights[i]. Tracked-only dimensions then add an
  // (untracked) row that holds the untracked count unsplit.
  std::vector<double> parts = split_whole(dim.includes_untracked ? sum.total : sum.tracked, weights);
  Array out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.push_back(Object::record({{"key", dim.weights[i].first}, {"additions", parts[i]}}));
  }
  if (!dim.includes_untracked) out.push_back(Object::record({{"key", "(untracked)"}, {"additions", sum.untracked}}));
  return out;
}

void wishlists(MockState& state, const httplib::Request& req, httplib::Response& res) {
  // Checks run in the order project, period, granularity, group_by. Each failing helper has
  // already written its error, so the handler only returns.
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  auto granularity = require_granularity(req, res);
  if (!granularity) return;
  // group_by defaults to source. none is the one accepted name with no dimension, and it leaves
  // the groups key out of each row.
  std::string group_by = req.has_param("group_by") ? req.get_param_value("group_by") : "source";
  const Dimension* dim = dimension(group_by);
  if (dim == nullptr && group_by != "none") {
    reply_error(res, 400, "invalid_input",
                "group_by must be source, campaign, medium, content, term, device or none");
    return;
  }
  Array rows;
  DayFigures total;
  for (const Bucket& b : buckets(*scope, *period, *granularity)) {
    // Buckets with no present day produce no row. They add nothing to the totals either, since
    // their sums are zero.
    if (!b.any_present) continue;
    Object row = Object::record({{"period", day_text(b.start)},
                                 {"additions", b.sum.total},
                                 {"tracked", b.sum.tracked},
                                 {"untracked", b.sum.untracked},
                                 {"deletions", b.sum.deletes},
                                 {"net", b.sum.total - b.sum.deletes}});
    if (dim != nullptr) row.set("groups", groups(*dim, b.sum));
    rows.push_back(std::move(row));
    total.total += b.sum.total;
    total.tracked += b.sum.tracked;
    total.untracked += b.sum.untracked;
    total.deletes += b.sum.deletes;
  }
  Object out = with_header(*scope, *period);
  out.set("granularity", *granularity);
  out.set("group_by", group_by);
  out.set("rows", std::move(rows));
  // totals repeats the row sums, with net as additions minus deletions: 120 added and 15 deleted
  // gives 105.
  out.set("totals", Object::record({{"additions", total.total},
                                    {"tracked", total.tracked},
                                    {"untracked", total.untracked},
                                    {"deletions", total.deletes},
                                    {"net", total.total - total.deletes}}));
  reply_json(res, 200, out);
}

void geography(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  DayFigures sum;
  // Geography has no time axis: day buckets over the whole period are simply summed, and only
  // additions and deletions are needed.
  for (const Bucket& b : buckets(*scope, *period, "day")) {
    sum.total += b.sum.total;
    sum.deletes += b.sum.deletes;
  }
  std::vector<std::string> codes;
  std::vector<double> weights;
  double listed = 0;
  // variation is keyed by the game, the country and period.from, with the bounds 0.85 and 1.15
  // passed in. The drifted shares, and their sum in listed, can therefore end up above or below
  // the fixture's shares.
  for (const auto& [code, share] : scope->game->countries) {
    // Shares drift a little from period to period.
    double drifted = share * variation(*scope->game, "country/" + code, period->from, 0.85, 1.15);
    codes.push_back(code);
    weights.push_back(drifted);
    listed += drifted;
  }
  codes.push_back("");  // the countries not listed one by one
  // The rest-of-world entry takes what the listed shares leave: a listed sum of 0.88 leaves 0.12,
  // and a sum above 1 leaves 0.
  weights.push_back(std::max(0.0, 1 - listed));
  // Additions and deletions are split by the same weights.
  std::vector<double> adds = split_whole(sum.total, weights);
  std::vector<double> deletes = split_whole(sum.deletes, weights);
  std::vector<std::size_t> order(codes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The rest-of-world entry always sorts last. The others go by additions, largest first, and
  // stable_sort keeps the fixture's order on ties.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (codes[a].empty() != codes[b].empty()) return codes[b].empty();
    return adds[a] > adds[b];
  });
  Array countries;
  for (std::size_t i : order) {
    // Countries with neither additions nor deletions are left out, but they still count in
    // countries_listed.
    if (adds[i] == 0 && deletes[i] == 0) continue;
    bool other = codes[i].empty();
    // The rest-of-world row has a null code, a fixed name and no flag. share is the country's
    // additions over the period total, to four decimals: 123 of 1000 gives 0.123, and it is 0 when
    // the period has no additions.
    countries.push_back(Object::record(
        {{"country_code", other ? Value(nullptr) : Value(codes[i])},
         {"country_name", other ? std::string("Other countries") : country_name(codes[i])},
         {"flag_emoji", other ? std::string() : flag_emoji(codes[i])},
         {"adds", adds[i]},
         {"deletes", deletes[i]},
         {"share", sum.total == 0 ? 0.0 : std::round(10000 * adds[i] / sum.total) / 10000}}));
  }
  Object out = with_header(*scope, *period);
  out.set("countries", std::move(countries));
  out.set("summary", Object::record({{"country_totals", Object::record({{"adds", sum.total}, {"deletes", sum.deletes}})},
                                     {"countries_listed", static_cast<double>(codes.size() - 1)}}));
  reply_json(res, 200, out);
}

void traffic(MockState& state, const httplib::Request& req, httplib::Response& res, bool visits) {
  // visits picks the visits series or the impressions series; both modes validate the same
  // parameters in the same order.
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  auto granularity = require_granularity(req, res);
  if (!granularity) return;
  Array series;
  double total = 0;
  double total_impressions = 0;
  double total_visits = 0;
  for (const Bucket& b : buckets(*scope, *period, *granularity)) {
    // A game without store data gets an empty series with has_data false rather than an error.
    if (!b.any_present || !scope->game->has_store_data) continue;
    Object point = Object::record({{"date", day_text(b.start)}});
    if (visits) {
      point.set("visits", b.sum.visits);
      // Unique visitors are modelled as 71% of visits, rounded: 1000 visits give 710.
      point.set("unique_visitors", std::round(b.sum.visits * 0.71));
      total += b.sum.visits;
    } else {
      point.set("impressions", b.sum.impressions);
      // The bucket click-through rate is visits over impressions, to four decimals: 37 visits on
      // 1200 impressions give 0.0308, and no impressions give 0.
      point.set("click_through_rate",
                b.sum.impressions == 0 ? 0.0 : std::round(10000 * b.sum.visits / b.sum.impressions) / 10000);
      total += b.sum.impressions;
    }
    // Both totals accumulate in either mode, since the overall rate needs them.
    total_impressions += b.sum.impressions;
    total_visits += b.sum.visits;
    series.push_back(std::move(point));
  }
  Object out = with_header(*scope, *period);
  out.set("granularity", *granularity);
  out.set("has_data", scope->game->has_store_data);
  out.set("series", std::move(series));
  out.set(visits ? "total_visits" : "total_impressions", total);
  if (!visits) {
    // The overall rate comes from the summed totals, not from an average of the bucket rates.
    out.set("click_through_rate", total_impressions == 0 ? 0.0 : std::round(10000 * total_visits / total_impressions) / 10000);
  }
  reply_json(res, 200, out);
}

// A decimal request parameter within [low, high], or `fallback` when absent.
std::optional<long long> int_param(const httplib::Request& req, httplib::Response& res, const char* name,
                                   long long fallback, long long low, long long high) {
  // Only digits are accepted, at most 9 of them, so the value stays below one billion and cannot
  // overflow; a sign, a space or empty text fails. Leading zeros are fine: 0012 is 12. On failure
  // the 400 is already written and nullopt is returned.
  if (!req.has_param(name)) return fallback;
  std::string text = req.get_param_value(name);
  long long value = 0;
  bool ok = !text.empty() && text.size() < 10;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    value = value * 10 + (c - '0');
  }
  if (!ok || value < low || value > high) {
    reply_error(res, 400, "invalid_input",
                std::string(name) + " must be between " + std::to_string(low) + " and " + std::to_string(high));
    return std::nullopt;
  }
  return value;
}

bool contains_folded(const std::string& text, const std::string& needle) {
  // The match ignores case for ASCII letters only, through to_lower_ascii on both sides.
  return to_lower_ascii(text).find(to_lower_ascii(needle)) != std::string::npos;
}

void events_page(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  auto limit = int_param(req, res, "limit", 50, 1, 200);
  if (!limit) return;
  auto offset = int_param(req, res, "offset", 0, 0, 1000000);
  if (!offset) return;
  std::vector<std::string> platforms;
  // platform is a comma list such as "youtube, x". Blank entries are dropped, and no entries at
  // all means every platform.
  for (const std::string& p : split(req.get_param_value("platform"), ",")) {
    if (!trim(p).empty()) platforms.emplace_back(trim(p));
  }
  std::string search(trim(req.get_param_value("search")));
  // Any sort_dir other than asc, an absent one included, means descending: the collected order,
  // oldest day first, is reversed.
  bool ascending = req.get_param_value("sort_dir") == "asc";

  std::vector<SocialPost> posts;
  // Posts are collected once a day: today's are not in yet.
  for (sys_days d = period->from; d <= period->to && d < scope->today; d += days{1}) {
    // Filters apply before paging, so total and has_more count matching posts only.
    for (SocialPost& p : social_posts(*scope->game, d)) {
      if (!platforms.empty() && std::find(platforms.begin(), platforms.end(), p.platform) == platforms.end()) continue;
      if (!search.empty() && !contains_folded(p.title, search)) continue;
      posts.push_back(std::move(p));
    }
  }
  if (!ascending) std::reverse(posts.begin(), posts.end());
  Array events;
  // offset skips matches after filtering and ordering; an offset past the end gives an empty page.
  for (std::size_t i = static_cast<std::size_t>(*offset);
       i < posts.size() && events.size() < static_cast<std::size_t>(*limit); ++i) {
    const SocialPost& p = posts[i];
    events.push_back(Object::record({{"id", p.id},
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
  // With 120 matches, offset 100 and limit 50, the page holds 20 events; 100 + 20 is not below
  // 120, so has_more is false.
  bool more = static_cast<std::size_t>(*offset) + events.size() < posts.size();
  reply_json(res, 200,
             Object::record({{"events", std::move(events)},
                             {"total", static_cast<double>(posts.size())},
                             {"limit", *limit},
                             {"offset", *offset},
                             {"has_more", more}}));
}

void radar_mentions(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  // The default and ceiling are larger than in events_page, and there is no offset.
  auto limit = int_param(req, res, "limit", 200, 1, 2000);
  if (!limit) return;
  std::string source(trim(req.get_param_value("source")));
  std::vector<Mention> found;
  // Days run from period.to back to period.from, and each day's list is read in reverse, so
  // results come out in the reverse of the generated order. An empty source matches every source
  // type.
  for (sys_days d = period->to; d >= period->from; d -= days{1}) {
    if (d >= scope->today) continue;  // today's sweep has not run yet
    std::vector<Mention> day = mentions(*scope->game, d);
    for (auto it = day.rbegin(); it != day.rend(); ++it) {
      if (source.empty() || it->source_type == source) found.push_back(*it);
    }
  }
  Array rows;
  for (const Mention& m : found) {
    // limit caps the rows only; total reports every match.
    if (rows.size() >= static_cast<std::size_t>(*limit)) break;
    rows.push_back(Object::record({{"id", m.id},
                                   {"source_type", m.source_type},
                                   {"outlet", m.outlet},
                                   {"title", m.title},
                                   {"url", m.url},
                                   {"published_at", m.published_at},
                                   {"sentiment", m.sentiment},
                                   {"estimated_reach", m.reach}}));
  }
  Object out = with_header(*scope, *period);
  out.set("mentions", std::move(rows));
  out.set("total", static_cast<double>(found.size()));
  out.set("limit", *limit);
  reply_json(res, 200, out);
}

// The marketing events of the game within the period.
Array timeline_events(const ProjectScope& scope, const Period& period) {
  // Scans day by day: a spike matches when its date text equals the day's formatted date.
  Array out;
  for (sys_days d = period.from; d <= period.to; d += days{1}) {
    std::string text = day_text(d);
    for (const Spike& s : scope.game->spikes) {
      if (text == s.date) out.push_back(Object::record({{"date", text}, {"kind", s.kind}, {"title", s.title}}));
    }
    // store_live must parse, because the optional is dereferenced. A game with base additions gets
    // a devlog 17 days after going live and every 35 days after that, on days 17, 52, 87 and so
    // on; since > 0 keeps days on or before launch out.
    auto since = (d - *parse_calendar_date(scope.game->store_live)).count();
    if (scope.game->base_adds > 0 && since > 0 && since % 35 == 17) {
      out.push_back(Object::record({{"date", text}, {"kind", "devlog"}, {"title", "Devlog and community update"}}));
    }
  }
  return out;
}

void timeline(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  auto period = require_period(req, res);
  if (!period) return;
  auto granularity = require_granularity(req, res);
  if (!granularity) return;
  Array series;
  for (const Bucket& b : buckets(*scope, *period, *granularity)) {
    if (!b.any_present) continue;
    // Lower-case keys, as the dashboard's chart scripts read them.
    series.push_back(Object::record({{"date", day_text(b.start)},
                                     {"total", b.sum.total},
                                     {"tracked", b.sum.tracked},
                                     {"untracked", b.sum.untracked},
                                     {"deletes", b.sum.deletes},
                                     {"observedDays", b.observed_days},
                                     {"expectedDays", b.expected_days}}));
  }
  Object out = with_header(*scope, *period);
  out.set("granularity", *granularity);
  out.set("source_day_timezone", "UTC");
  out.set("series", std::move(series));
  // Events cover the whole period whatever the granularity, so a day without figures can still
  // carry an event.
  out.set("events", timeline_events(*scope, *period));
  out.set("coverage", Object::record({{"source", "steam_wishlists"}, {"observed_through", observed_through(*scope)}}));
  reply_json(res, 200, out);
}

void integrations_summary(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  const GameProfile& game = *scope->game;
  std::string through = observed_through(*scope);
  // Every source reports the same sync time, 06:15 UTC on today's date.
  std::string synced = day_text(scope->today) + "T06:15:00Z";
  auto source = [&](const char* name, const char* status, const std::string& covered) {
    Object o = Object::record({{"source", name}, {"status", status}});
    o.set("observed_through", covered.empty() ? Value(nullptr) : Value(covered));
    // not_connected sources get a null last_sync_at; every other status, no_data and needs_reauth
    // included, reports the sync time. An empty covered day becomes null.
    o.set("last_sync_at", std::string(status) == "not_connected" ? Value(nullptr) : Value(synced));
    return Value(std::move(o));
  };
  // Both store sources need store data and positive base additions; otherwise they report no_data
  // with no coverage.
  bool store = game.has_store_data && game.base_adds > 0;
  // Social sources cover through yesterday. x for the slug other-game is the one needs_reauth case
  // and has null coverage, and radar is always ok.
  Array sources{
      source("steam_wishlists", store ? "ok" : "no_data", store ? through : ""),
      source("steam_traffic", store ? "ok" : "no_data", store ? through : ""),
      source("youtube", game.has_social ? "ok" : "not_connected", game.has_social ? day_text(scope->today - days{1}) : ""),
      source("x", !game.has_social ? "not_connected" : (game.slug == "other-game" ? "needs_reauth" : "ok"),
             game.has_social && game.slug != "other-game" ? day_text(scope->today - days{1}) : ""),
      source("tiktok", game.has_social ? "ok" : "not_connected", game.has_social ? day_text(scope->today - days{1}) : ""),
      source("reddit_ads", game.reddit_ads ? "ok" : "not_connected",
             game.reddit_ads ? day_text(scope->today - days{1}) : ""),
      source("radar", "ok", day_text(scope->today - days{1})),
  };
  Array attention;
  // Only needs_reauth and no_data raise an attention line, such as "steam_wishlists: no data yet";
  // not_connected sources are left out.
  for (const Value& s : sources) {
    std::string_view status = s.find("status")->as_string();
    if (status == "needs_reauth") attention.push_back(std::string(s.find("source")->as_string()) + ": sign in again");
    if (status == "no_data") attention.push_back(std::string(s.find("source")->as_string()) + ": no data yet");
  }
  reply_json(res, 200,
             Object::record({{"product", *scope->project.find("slug")},
                             {"sources", std::move(sources)},
                             {"attention", std::move(attention)}}));
}

void reddit_summary(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  Object out = Object::record({{"product", *scope->project.find("slug")}, {"connected", scope->game->reddit_ads}});
  // Without Reddit ads the reply has an empty campaigns list, null totals and no data_from or
  // data_through.
  if (!scope->game->reddit_ads) {
    out.set("campaigns", Array{});
    out.set("totals", nullptr);
    reply_json(res, 200, out);
    return;
  }
  struct Campaign {
    const char* id;
    const char* name;
    const char* status;
    const char* start;
    double daily_impressions;
  };
  const Campaign campaigns[] = {{"2210938475", "Next Fest demo push", "completed", "2024-10-07", 42000},
                                {"2210938476", "Release date retargeting", "completed", "2025-01-20", 25000},
                                {"2210938477", "Always-on wishlist drive", "active", "2025-03-03", 4200}};
  // Figures run through yesterday, and a campaign that starts after that is left out entirely.
  sys_days through = scope->today - days{1};
  Array rows;
  double impressions = 0;
  double clicks = 0;
  double spend = 0;
  for (const Campaign& c : campaigns) {
    sys_days start = *parse_calendar_date(c.start);
    if (start > through) continue;
    // Active days count both start and through; completed campaigns stop at 21. A completed
    // campaign started 30 days before yesterday gives 21, and an active one started 10 days before
    // gives 11.
    double active_days = std::min<double>(static_cast<double>((through - start).count() + 1),
                                          std::string(c.status) == "completed" ? 21 : 1e9);
    // Impressions are the daily rate times the days, clicks are 0.62% of them and spend is 0.58
    // dollars a click, each rounded: 4200 x 11 = 46200 impressions, 286 clicks, 165.88 dollars.
    double imp = std::round(c.daily_impressions * active_days);
    double clk = std::round(imp * 0.0062);
    double usd = std::round(clk * 0.58 * 100) / 100;
    rows.push_back(Object::record({{"id", c.id},
                                   {"name", c.name},
                                   {"status", c.status},
                                   {"start_date", c.start},
                                   {"impressions", imp},
                                   {"clicks", clk},
                                   {"spend_usd", usd}}));
    impressions += imp;
    clicks += clk;
    spend += usd;
  }
  out.set("data_from", "2024-10-07");
  out.set("data_through", day_text(through));
  out.set("campaigns", std::move(rows));
  // Totals are recomputed from the sums, so ctr and cpc are overall rates. Spend is rounded again
  // to drop the floating-point drift from adding cents.
  out.set("totals", Object::record({{"impressions", impressions},
                                    {"clicks", clicks},
                                    {"spend_usd", std::round(spend * 100) / 100},
                                    {"ctr", impressions == 0 ? 0.0 : std::round(10000 * clicks / impressions) / 10000},
                                    {"cpc_usd", clicks == 0 ? 0.0 : std::round(100 * spend / clicks) / 100}}));
  reply_json(res, 200, out);
}

// Milestones the service has recorded: those crossed more than a week ago
// (a nightly job records them), at the morning of the day they were crossed.
void record_unlocks(Array& out, achievements::Family family, const std::vector<std::pair<sys_days, double>>& running,
                    sys_days today) {
  // For each milestone of the family, the first day whose running total reaches the threshold is
  // its crossing. The break stops at that day whether or not it is recorded, so each milestone
  // appears at most once. With today on the 10th, a crossing on the 2nd is recorded, but one on
  // the 3rd, exactly seven days back, is not. running must be in day order.
  for (const achievements::Milestone& m : achievements::registry()) {
    if (m.family != family) continue;
    for (const auto& [day, total] : running) {
      if (total < static_cast<double>(m.threshold)) continue;
      if (day < today - days{7}) {
        out.push_back(Object::record({{"milestone_id", m.id}, {"unlocked_at", day_text(day) + "T09:00:00Z"}}));
      }
      break;
    }
  }
}

void overview(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  const GameProfile& game = *scope->game;
  std::vector<std::pair<sys_days, double>> wishlists_running;
  std::vector<std::pair<sys_days, double>> visits_running;
  std::vector<std::pair<sys_days, double>> views_running;
  double net = 0;
  double visits = 0;
  double views = 0;
  double last_week = 0;
  // The scan starts 120 days before the store went live, so pre-launch additions count, and runs
  // through today. Each day appends the running totals that record_unlocks scans.
  sys_days start = *parse_calendar_date(game.store_live) - days{120};
  for (sys_days d = start; d <= scope->today; d += days{1}) {
    DayFigures f = day_figures(game, d, scope->today);
    // The wishlist total is net of deletions, so its running series can fall.
    net += f.total - f.deletes;
    visits += f.visits;
    if (d > scope->today - days{8}) last_week += f.total;
    if (d < scope->today) {
      // Views come only from days before today, as with the posts listed in events_page.
      for (const SocialPost& p : social_posts(game, d)) views += p.views;
    }
    wishlists_running.emplace_back(d, net);
    visits_running.emplace_back(d, visits);
    views_running.emplace_back(d, views);
  }
  // Wishlist and store-visit milestones share one data test, the same one integrations_summary
  // uses for its store sources.
  bool wishlist_data = game.has_store_data && game.base_adds > 0;
  Array unlocks;
  if (wishlist_data) {
    record_unlocks(unlocks, achievements::Family::Wishlist, wishlists_running, scope->today);
    record_unlocks(unlocks, achievements::Family::SteamStoreVisits, visits_running, scope->today);
  }
  if (game.has_social) record_unlocks(unlocks, achievements::Family::SocialViews, views_running, scope->today);
  // Without data the wishlist and store figures are null, while social views report 0. as_of is
  // the last observed day, or an empty string.
  reply_json(
      res, 200,
      Object::record(
          {{"product", *scope->project.find("slug")},
           {"wishlist", Object::record({{"total", Object::record({{"total", wishlist_data ? Value(net) : Value(nullptr)},
                                                                  {"has_data", wishlist_data},
                                                                  {"as_of", observed_through(*scope)}})},
                                        {"last_7_days", wishlist_data ? Value(last_week) : Value(nullptr)}})},
           {"steamStore", Object::record({{"lifetime_visits", wishlist_data ? Value(visits) : Value(nullptr)},
                                          {"has_data", wishlist_data}})},
           {"socials", Object::record({{"first_party_views",
                                        Object::record({{"total", game.has_social ? Value(views) : Value(0)},
                                                        {"has_data", game.has_social}})}})},
           {"achievements", Object::record({{"unlocks", std::move(unlocks)}})}}));
}

}  // namespace

void register_data_routes(Router& router, MockState& state) {
  using httplib::Request;
  using httplib::Response;
  // route takes a plain function pointer; the traffic lambdas have no captures, so they convert to
  // one.
  auto route = [&router, &state](const char* path, void (*handler)(MockState&, const Request&, Response&)) {
    router.get(path, [&state, handler](const Request& req, Response& res, const std::smatch&) { handler(state, req, res); });
  };
  // The runner's fixture answers these paths too; the read commands always
  // send group_by and sort_key, which tell their requests apart.
  router.get_when(
      "/api/wishlists", [](const Request& req) { return req.has_param("group_by"); },
      [&state](const Request& req, Response& res, const std::smatch&) { wishlists(state, req, res); });
  route("/api/wishlists/geography", geography);
  route("/api/traffic/visits", [](MockState& s, const Request& req, Response& res) { traffic(s, req, res, true); });
  route("/api/traffic/impressions", [](MockState& s, const Request& req, Response& res) { traffic(s, req, res, false); });
  router.get_when(
      "/api/socials/events-page", [](const Request& req) { return req.has_param("sort_key"); },
      [&state](const Request& req, Response& res, const std::smatch&) { events_page(state, req, res); });
  route("/api/radar/mentions", radar_mentions);
  route("/api/timeline", timeline);
  route("/api/integrations/summary", integrations_summary);
  route("/api/reddit/summary", reddit_summary);
  route("/api/dashboard/overview", overview);
}

}  // namespace tarn::mock
