/*
 * Builds the weekly wishlist summary. The options pick a period, either explicit dates or the last
 * complete Monday-to-Sunday week in a chosen time zone. The run fetches the day-granular timeline
 * for that period and, with --compare previous, for the same number of days just before it.
 * summarize_wishlists folds each timeline answer into WishlistTotals, rejecting duplicate days and
 * counting observed days. wishlist_summary_document wraps the totals, their comparison and
 * provenance into one tarn.commands.v1 document.
 */
#include "commands/wishlists/summary.h"

#include <date/tz.h>

#include <exception>
#include <set>

#include "cli/flags.h"
#include "cli/output.h"
#include "cli/project_option.h"
#include "cli/project_resolution.h"
#include "commands/shared/data_scope.h"
#include "json/fields.h"
#include "json/fold_lookup.h"
#include "json/parse.h"
#include "util/calendar_date.h"
#include "util/on_demand_date_tz.h"
#include "util/query_string.h"
#include "util/quote.h"
#include "util/try.h"

namespace tarn::commands {

namespace {


// Today's date in `zone`, from the system's time zone database. The
// library reports a missing zone by throwing; that stays in here.
Result<date::local_days> local_today(std::chrono::system_clock::time_point now, std::string_view zone) {
  // Both branches start from the instant truncated to seconds; floor rounds toward earlier time,
  // so an instant before the epoch still lands on its own day.
  auto instant = date::floor<std::chrono::seconds>(now);
  // UTC and the empty zone are answered without the zone database or require_date_tz, by flooring
  // the UTC instant to its day.
  if (zone.empty() || zone == "UTC") return date::local_days{date::floor<date::days>(instant).time_since_epoch()};
  TRY(require_date_tz());
  try {
    // locate_zone throws for a name it does not know; the catch turns that into an error naming
    // the zone.
    const date::time_zone* tz = date::locate_zone(zone);
    return date::floor<date::days>(tz->to_local(instant));
  } catch (const std::exception&) {
    return Error::plain("unknown time zone " + std::string(zone));
  }
}

}  // namespace

json::Value WishlistTotals::to_json() const {
  return json::Object::record({{"additions", additions},
                               {"tracked", tracked},
                               {"untracked", untracked},
                               {"deletions", deletions},
                               {"net_change", net_change},
                               {"observed_days", observed_days},
                               {"expected_days", expected_days},
                               {"complete", complete},
                               {"from", from},
                               {"to", to}});
}

Result<DateRange> last_complete_week(std::chrono::system_clock::time_point now, std::string_view zone) {
  TRY_ASSIGN(auto today, local_today(now, zone));
  // Monday = 0 ... Sunday = 6.
  unsigned since_monday = date::weekday{today}.iso_encoding() - 1;
  // Example: on a Wednesday iso_encoding is 3, so since_monday is 2 and monday is two days back;
  // on a Monday it is 0 and monday is today.
  date::sys_days monday{(today - date::days{since_monday}).time_since_epoch()};
  // The range runs from the Monday seven days earlier to the Sunday just before this week's
  // Monday, seven days inclusive.
  return DateRange{format_calendar_date(monday - date::days{7}), format_calendar_date(monday - date::days{1})};
}

Result<WishlistTotals> summarize_wishlists(std::string_view body, const std::string& from, const std::string& to) {
  // A body that is not JSON, or not an object, fails before the period dates are checked.
  TRY_ASSIGN(auto parsed, json::parse(body));
  if (auto err = json::expect_object(parsed, "timelineResponse")) return err;
  auto start = parse_calendar_date(from);
  if (!start) return Error::plain("invalid period start " + quote(from));
  auto end = parse_calendar_date(to);
  if (!end) return Error::plain("invalid period end " + quote(to));

  WishlistTotals totals;
  totals.from = from;
  totals.to = to;
  // Both ends count: a Monday-to-Sunday range has a difference of six days, giving seven.
  totals.expected_days = (*end - *start).count() + 1;

  const json::Value* series = json::find_folded(parsed, "series");
  // A missing or null series is taken as no days; any other non-array kind fails with that kind
  // named.
  if (series != nullptr && !series->is_null() && !series->is_array()) {
    return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(*series)) +
                        " into timelineResponse.series of type array");
  }
  std::set<std::string> counted;
  if (series != nullptr && series->is_array()) {
    for (const json::Value& entry : series->as_array()) {
      // Every entry must be an object, even one whose date falls outside the period.
      if (auto err = json::expect_object(entry, "wishlistDay")) return err;
      std::string day;
      double total = 0;
      double tracked = 0;
      double untracked = 0;
      double deletes = 0;
      long long observed = 0;
      long long expected = 0;
      const char* type = "wishlistDay";
      if (entry.is_object()) {
        if (auto err = json::read_folded_string(entry, "date", type, day)) return err;
        if (auto err = json::read_folded_number(entry, "Total", type, total)) return err;
        if (auto err = json::read_folded_number(entry, "Tracked", type, tracked)) return err;
        if (auto err = json::read_folded_number(entry, "Untracked", type, untracked)) return err;
        if (auto err = json::read_folded_number(entry, "Deletes", type, deletes)) return err;
        if (auto err = json::read_folded_integer(entry, "observedDays", type, observed)) return err;
        if (auto err = json::read_folded_integer(entry, "expectedDays", type, expected)) return err;
      }
      // Days are compared as text, which orders YYYY-MM-DD correctly.
      if (day < from || day > to) continue;
      // Days outside the period are skipped before this check, so only a day repeated inside it
      // fails; insert's second is false when the day was already counted.
      if (!counted.insert(day).second) return Error::plain("duplicate timeline day " + day);
      totals.additions += total;
      totals.tracked += tracked;
      totals.untracked += untracked;
      totals.deletions += deletes;
      // observed_days sums each entry's own observedDays count, apart from the set of distinct
      // dates.
      totals.observed_days += observed;
    }
  }
  totals.net_change = totals.additions - totals.deletions;
  // Both the summed observedDays and the number of distinct dates must equal the period length.
  // For example, a week with seven distinct dates, six reporting 1 and one reporting 0, sums to 6
  // and is incomplete.
  totals.complete = totals.observed_days == totals.expected_days &&
                    static_cast<long long>(counted.size()) == totals.expected_days;
  return totals;
}

namespace {

cli::OptionTable<WishlistSummaryOptions> wishlists_summary_table() {
  using cli::OptionType;
  using Options = WishlistSummaryOptions;
  cli::OptionTable<Options> t{
      {cli::project_option(), [](Options& o) -> std::string& { return o.project; }}};
  // Range options write into the nested range member, so run_wishlists_summary can copy it and
  // then overwrite its dates.
  declare_range_options<Options, &Options::range>(t, false);
  // Checked with the summary's own messages, in its order.
  t.push_back({cli::left_to_command({"period", OptionType::Text, "last-complete-week", "", {"last-complete-week"}}),
               [](Options& o) -> std::string& { return o.period; }});
  // An empty --compare is accepted and means no comparison; only previous fetches a second period.
  t.push_back({cli::left_to_command({"compare", OptionType::Text, "previous", "", {"previous"}}),
               [](Options& o) -> std::string& { return o.compare; }});
  // This zone only picks the calendar week; fetched days stay as the server buckets them, which
  // the document labels UTC.
  t.push_back({{"timezone", OptionType::Text, "Calendar timezone for period selection; source day buckets are unchanged",
                "UTC"},
               [](Options& o) -> std::string& { return o.timezone; }});
  t.push_back({cli::left_to_command({"week-start", OptionType::Text, "Calendar week start", "monday", {"monday"}}),
               [](Options& o) -> std::string& { return o.week_start; }});
  t.push_back({{.name = "json", .type = OptionType::Switch, .help = "JSON output", .default_text = "true",
                .command_line_only = true},
               [](Options& o) -> bool& { return o.json; }});
  t.push_back({{.name = "no-input", .type = OptionType::Switch, .help = "Never prompt", .default_text = "true",
                .command_line_only = true},
               [](Options& o) -> bool& { return o.no_input; }});
  return t;
}

// Words after the options are ignored.
Result<WishlistSummaryOptions> parse_wishlists_summary(cli::App& app, const std::vector<std::string>& words) {
  // Parsing uses the declaration's own table and phrase, so help, errors and parsing all see the
  // same options.
  std::vector<std::string> ignored;
  return cli::parse_options(wishlists_summary_command().options, wishlists_summary_command().phrase, words, app.err,
                            &ignored);
}

cli::CommandResult run_wishlists_summary(cli::App& app, const ContextPtr& ctx, const WishlistSummaryOptions& options);

}  // namespace

const cli::CommandDeclaration<WishlistSummaryOptions>& wishlists_summary_command() {
  // Built once, on the first call; parse_wishlists_summary calls back here for the options, by
  // which time the static is finished.
  static const cli::CommandDeclaration<WishlistSummaryOptions> command{"wishlists summary", wishlists_summary_table(),
                                                                       parse_wishlists_summary, run_wishlists_summary,
      cli::CommandFacts{.listed = {{23, "wishlists.summary", "wishlists summary", "read",
        "tarn wishlists summary --period last-complete-week --compare previous [--timezone Europe/Copenhagen] [--project ID]",
        "Complete Monday–Sunday comparison, completeness, additions and net changes"}},
       .help = {{cli::HelpSection::Automation, 25, R"(wishlists summary --period last-complete-week --compare previous)"}},
       .tool = cli::ToolFacts{.name = "wishlists_summary",
                         .title = "Weekly wishlist summary",
                         .description = "Complete Monday-Sunday wishlist comparison with completeness, additions and net changes.",
                         .toolset = "data",
                         .position = 3,
                         .output_schema = [] {
             // The schema names the four top-level keys besides contract that
             // wishlist_summary_document writes.
             return cli::contract_schema("tarn.commands.v1", {{"command", "string"}, {"project", "string"}, {"provenance", "object"}, {"data", "object"}});
           },
                         .caps = cli::RowCaps{}}}};
  return command;
}

json::Value wishlist_summary_document(const std::string& project, const std::string& host,
                                      std::chrono::system_clock::time_point now, const std::string& period_timezone,
                                      const WishlistTotals& current, const WishlistTotals* previous) {
  // source_day_timezone is fixed at UTC, while period_timezone echoes --timezone, since only the
  // choice of period used that zone.
  json::Object data{
      {"current", current.to_json()},
      {"source_day_timezone", "UTC"},
      {"period_timezone", period_timezone},
      {"catalog", json::Object{{"additions", "wishlists_metric_timeline_total"},
                               {"tracked", "wishlists_metric_timeline_tracked"},
                               {"untracked", "wishlists_metric_timeline_untracked"},
                               {"deletions", "wishlists_metric_timeline_deletions"},
                               {"net_change", "wishlists_metric_timeline_balance"}}},
  };
  // Without a previous period the document has no previous or comparison keys at all.
  if (previous != nullptr) {
    data.set("previous", previous->to_json());
    // A percentage of nothing is undefined, not infinite.
    json::Value percent = previous->additions == 0
                              ? json::Value(nullptr)
                              : json::Value(100 * (current.additions - previous->additions) / previous->additions);
    // Example: previous additions 40 and current 50 give additions_change 10 and a percent of
    // 100*10/40 = 25; the comparison is complete only when both periods are.
    data.set("comparison", json::Object{{"additions_change", current.additions - previous->additions},
                                        {"additions_change_percent", percent},
                                        {"net_change_difference", current.net_change - previous->net_change},
                                        {"complete", current.complete && previous->complete}});
  }
  return json::Object{{"contract", "tarn.commands.v1"},
                      {"command", "wishlists.summary"},
                      {"project", project},
                      {"provenance", json::Object{{"host", host}, {"generated_at", format_utc_seconds(now)}}},
                      {"data", std::move(data)}};
}

namespace {

cli::CommandResult run_wishlists_summary(cli::App& app, const ContextPtr& ctx, const WishlistSummaryOptions& options) {
  const Clock& clock = app.clock;
  // Option values are checked before the project is resolved, so a bad --week-start or --compare
  // fails without any lookup.
  if (options.week_start != "monday") return Error::plain("--week-start must be monday");
  if (!options.compare.empty() && options.compare != "previous") return Error::plain("--compare must be previous");
  TRY_ASSIGN(auto project, resolve_project(app, options.project));

  // A copy, so the period can fill in from and to without changing the parsed options.
  RangeFlags range = options.range;
  if (!options.period.empty()) {
    if (options.period != "last-complete-week") return Error::plain("unknown period " + quote(options.period));
    // --period and explicit --from/--to exclude each other; a period with either date set is
    // refused.
    if (!range.from.empty() || !range.to.empty()) return Error::plain("use --period or explicit dates");
    // The week comes from the clock's current time in --timezone, and its dates then go through
    // range.values like explicit ones.
    TRY_ASSIGN(auto week, last_complete_week(clock.now(), options.timezone));
    range.from = week.from;
    range.to = week.to;
  }
  TRY_ASSIGN(auto dates, range.values(clock));

  // fetch asks the timeline endpoint for one product and period at day granularity and sums the
  // answer; both periods use it.
  auto fetch = [&](const std::string& from, const std::string& to) -> Result<WishlistTotals> {
    std::string query = encode_query({{"product", project}, {"start_date", from}, {"end_date", to}, {"granularity", "day"}});
    TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/timeline?" + query));
    return summarize_wishlists(body, from, to);
  };

  TRY_ASSIGN(auto current, fetch(dates.from, dates.to));
  std::optional<WishlistTotals> previous;
  if (options.compare == "previous") {
    // The same number of days, ending the day before the current period.
    date::sys_days start = *parse_calendar_date(dates.from);
    // Example: a current period of expected_days 7 starting on Monday S gives a previous period
    // from S minus 7 to S minus 1, the prior Monday to Sunday.
    auto before = fetch(format_calendar_date(start - date::days{static_cast<int>(current.expected_days)}),
                        format_calendar_date(start - date::days{1}));
    if (!before) return before.error();
    previous = std::move(*before);
  }
  // previous is passed as a pointer only when it was fetched; the document takes its own clock
  // reading for generated_at.
  return cli::CommandOutput::of_document(wishlist_summary_document(project, app.host, clock.now(), options.timezone,
                                                                   current, previous ? &*previous : nullptr));
}

}  // namespace

}  // namespace tarn::commands
