/*
 * Tests the weekly wishlist summary from its date arithmetic up to the full command.
 * `last_complete_week` turns an instant and a zone into a Monday–Sunday range.
 * `summarize_wishlists` folds a timeline body over that range into totals, and
 * `wishlist_summary_document` builds the output from current and optional previous totals. The
 * command tests run `run_wishlist_summary` against a `CommandFixture` that serves canned answers,
 * then check the order of validation, the requests made and the printed output. The `day`,
 * `series` and `week_body` helpers build the timeline JSON bodies.
 */
#include "commands/wishlists/summary.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "util/calendar_date.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_wishlist_summary;

using testing::CommandFixture;
using testing::kTestHost;
using testing::test_now;

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Builds a UTC instant from calendar fields, so each case reads as a wall-clock time in UTC.
std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
  return date::sys_days{date::year{y} / m / d} + hours{h} + minutes{min} + seconds{s};
}

// The week is the last Monday-to-Sunday run that has fully ended in the zone's local calendar. The
// empty zone gives the same answer as "UTC".
TEST(LastCompleteWeekTest, ByTheCalendarOfTheZone) {
  struct Case {
    std::chrono::system_clock::time_point now;
    const char* zone;
    const char* from;
    const char* to;
  };
  // Auckland case: 2025-03-09 12:30 UTC plus 13 hours is Monday 2025-03-10 01:30 locally. That
  // Sunday's week has ended there, giving 03-03..03-09, while UTC at the same instant still gives
  // the week before.
  const Case cases[] = {
      {utc(2025, 3, 12, 14, 5, 9), "UTC", "2025-03-03", "2025-03-09"},  // a Wednesday
      {utc(2025, 3, 12, 14, 5, 9), "", "2025-03-03", "2025-03-09"},
      {utc(2025, 3, 10), "UTC", "2025-03-03", "2025-03-09"},               // Monday: the week that ended yesterday
      {utc(2025, 3, 9, 23, 59, 59), "UTC", "2025-02-24", "2025-03-02"},    // Sunday: this week is not over
      {utc(2026, 1, 1, 12), "UTC", "2025-12-22", "2025-12-28"},            // across the year
      // Sunday noon in UTC is already Monday in Auckland (UTC+13 in March).
      {utc(2025, 3, 9, 12, 30), "Pacific/Auckland", "2025-03-03", "2025-03-09"},
      {utc(2025, 3, 9, 12, 30), "UTC", "2025-02-24", "2025-03-02"},
      // Monday 05:00 UTC is still Sunday evening in Los Angeles, on the day
      // daylight saving time began there.
      {utc(2025, 3, 10, 5), "America/Los_Angeles", "2025-02-24", "2025-03-02"},
      // 00:30 on the Monday after Berlin moved its clocks forward (UTC+2).
      {utc(2025, 3, 30, 22, 30), "Europe/Berlin", "2025-03-24", "2025-03-30"},
      {utc(2025, 3, 30, 22, 30), "UTC", "2025-03-17", "2025-03-23"},
      // Quarter-hour offset: 00:05 Monday in Kathmandu (UTC+5:45).
      {utc(2025, 3, 9, 18, 20), "Asia/Kathmandu", "2025-03-03", "2025-03-09"},
      // The day São Paulo's clocks jumped from midnight to 01:00.
      {utc(2018, 11, 4, 3, 30), "America/Sao_Paulo", "2018-10-22", "2018-10-28"},
      // The two ends of the world at one instant: Tuesday and Sunday.
      {utc(2025, 3, 10, 10, 30), "Pacific/Kiritimati", "2025-03-03", "2025-03-09"},
      {utc(2025, 3, 10, 10, 30), "Pacific/Pago_Pago", "2025-02-24", "2025-03-02"},
  };
  for (const Case& c : cases) {
    auto week = last_complete_week(c.now, c.zone);
    // ASSERT stops the whole test at the first zone that fails, so a later case is not checked
    // against an error value.
    ASSERT_TRUE(week) << c.zone << ": " << week.error().message();
    // Joining `from` and `to` into one string makes a mismatch print both ends at once, together
    // with the zone and the instant.
    EXPECT_EQ(week->from + ".." + week->to, std::string(c.from) + ".." + c.to) << c.zone << " " << date::format("%F %T", c.now);
  }
}

// Zone names are matched as given: a path-like name and "utc " with a trailing space are both
// refused, and the message repeats the name unchanged.
TEST(LastCompleteWeekTest, UnknownZones) {
  for (const char* zone : {"Mars/Olympus_Mons", "../../etc/passwd", "utc "}) {
    auto week = last_complete_week(test_now(), zone);
    ASSERT_FALSE(week) << zone;
    EXPECT_EQ(week.error().message(), std::string("unknown time zone ") + zone);
  }
}

// Builds one timeline day. `total` is truncated to an int, `tracked` is fixed at 4 and `untracked`
// is total minus 4, so `day("2025-03-03", 10)` has untracked 6. `extra` is inserted just before
// the closing brace.
std::string day(const char* date, double total, int observed = 1, const char* extra = "") {
  return std::string(R"({"date":")") + date + R"(","total":)" + std::to_string(static_cast<int>(total)) +
         R"(,"tracked":4,"untracked":)" + std::to_string(static_cast<int>(total) - 4) +
         R"(,"deletes":1,"observedDays":)" + std::to_string(observed) + R"(,"expectedDays":1)" + extra + "}";
}

// Wraps day objects in a day-granularity body, with a comma before every entry but the first.
std::string series(std::initializer_list<std::string> days) {
  std::string out = R"({"granularity":"day","series":[)";
  bool first = true;
  for (const std::string& d : days) {
    out += (first ? "" : ",") + d;
    first = false;
  }
  return out + "]}";
}

// The full week's totals are 10 through 16, which sum to 91.
TEST(SummarizeWishlistsTest, SumsThePeriodAndJudgesCompleteness) {
  struct Case {
    const char* name;
    std::string body;
    double additions;
    long long observed;
    bool complete;
  };
  // The seven days of the period 2025-03-03..2025-03-09, in order, each observed once.
  const std::string full[] = {day("2025-03-03", 10), day("2025-03-04", 11), day("2025-03-05", 12),
                              day("2025-03-06", 13), day("2025-03-07", 14), day("2025-03-08", 15),
                              day("2025-03-09", 16)};
  // "One entry covering two days": 10+11+12+13+15+16 = 77, and observed days 1+1+1+2+1+1 = 7. The
  // week is still incomplete because 03-07 has no entry. Duplicate dates outside the period are
  // dropped before any duplicate check, and a body with no series gives zero totals rather than an
  // error.
  const Case cases[] = {
      {"every day observed", series({full[0], full[1], full[2], full[3], full[4], full[5], full[6]}), 91, 7, true},
      {"a day missing", series({full[0], full[1], full[2], full[4], full[5], full[6]}), 78, 6, false},
      {"a day not observed",
       series({full[0], full[1], full[2], day("2025-03-06", 0, 0), full[4], full[5], full[6]}), 78, 6, false},
      // Observed days alone are not enough: the days themselves must be there.
      {"one entry covering two days",
       series({full[0], full[1], full[2], day("2025-03-06", 13, 2), full[5], full[6]}), 77, 7, false},
      {"days outside the period are skipped, duplicates among them too",
       series({day("2025-03-02", 99), day("2025-03-02", 99), full[0], full[1], full[2], full[3], full[4], full[5],
               full[6], day("2025-03-10", 99)}),
       91, 7, true},
      {"keys in any letter case",
       series({R"({"DATE":"2025-03-03","Total":10,"TRACKED":4,"untracked":6,"Deletes":1,"ObservedDays":1})", full[1],
               full[2], full[3], full[4], full[5], full[6]}),
       91, 7, true},
      {"no series", "{}", 0, 0, false},
  };
  // Every case expects 7 `expected_days`, the length of the period, whatever `expectedDays` the
  // entries carry.
  for (const Case& c : cases) {
    auto totals = summarize_wishlists(c.body, "2025-03-03", "2025-03-09");
    ASSERT_TRUE(totals) << c.name << ": " << totals.error().message();
    EXPECT_EQ(totals->additions, c.additions) << c.name;
    EXPECT_EQ(totals->observed_days, c.observed) << c.name;
    EXPECT_EQ(totals->expected_days, 7) << c.name;
    EXPECT_EQ(totals->complete, c.complete) << c.name;
    // Net change is checked as a derived value: additions minus deletions, for every case.
    EXPECT_EQ(totals->net_change, totals->additions - totals->deletions) << c.name;
  }
}

// A duplicate date inside the period fails even though each entry alone is valid. The JSON errors
// name the enclosing type and field, and a fractional `observedDays` is refused as a non-integer.
TEST(SummarizeWishlistsTest, Failures) {
  struct Case {
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {series({day("2025-03-04", 1), day("2025-03-05", 1), day("2025-03-04", 2)}), "duplicate timeline day 2025-03-04"},
      {"[]", "json: cannot unmarshal array into timelineResponse of type object"},
      {R"({"series":{}})", "json: cannot unmarshal object into timelineResponse.series of type array"},
      {R"({"series":[{"date":"2025-03-04","total":"12"}]})",
       "json: cannot unmarshal string into wishlistDay.Total of type float64"},
      {R"({"series":[{"date":"2025-03-04","observedDays":0.5}]})",
       "json: cannot unmarshal number into wishlistDay.observedDays of type int"},
      {"", "unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    auto totals = summarize_wishlists(c.body, "2025-03-03", "2025-03-09");
    ASSERT_FALSE(totals) << c.body;
    EXPECT_EQ(totals.error().message(), c.message) << c.body;
  }
}

// Outside the totals, keys come out sorted (catalog, comparison, current...). The two totals
// objects keep the field order of `WishlistTotals`.
TEST(WishlistSummaryDocumentTest, TotalsInFieldOrderAndNoPercentOfNothing) {
  // Fields in order: additions, tracked, untracked, deletions, net change, observed days, expected
  // days, complete, from, to.
  WishlistTotals current{120, 50, 70, 20, 100, 7, 7, true, "2025-03-03", "2025-03-09"};
  WishlistTotals previous{0, 0, 0, 5, -5, 6, 7, false, "2025-02-24", "2025-03-02"};
  std::string text = json::encode(
      wishlist_summary_document("my-game", kTestHost, test_now(), "Europe/Berlin", current, &previous),
      {true, false, true});
  // Comparison: additions_change is 120 − 0 = 120, and net_change_difference is 100 − (−5) = 105.
  // The percent is null because the previous additions are zero, and complete is false because the
  // previous week is incomplete.
  EXPECT_EQ(text, R"({
  "command": "wishlists.summary",
  "contract": "tarn.commands.v1",
  "data": {
    "catalog": {
      "additions": "wishlists_metric_timeline_total",
      "deletions": "wishlists_metric_timeline_deletions",
      "net_change": "wishlists_metric_timeline_balance",
      "tracked": "wishlists_metric_timeline_tracked",
      "untracked": "wishlists_metric_timeline_untracked"
    },
    "comparison": {
      "additions_change": 120,
      "additions_change_percent": null,
      "complete": false,
      "net_change_difference": 105
    },
    "current": {
      "additions": 120,
      "tracked": 50,
      "untracked": 70,
      "deletions": 20,
      "net_change": 100,
      "observed_days": 7,
      "expected_days": 7,
      "complete": true,
      "from": "2025-03-03",
      "to": "2025-03-09"
    },
    "period_timezone": "Europe/Berlin",
    "previous": {
      "additions": 0,
      "tracked": 0,
      "untracked": 0,
      "deletions": 5,
      "net_change": -5,
      "observed_days": 6,
      "expected_days": 7,
      "complete": false,
      "from": "2025-02-24",
      "to": "2025-03-02"
    },
    "source_day_timezone": "UTC"
  },
  "project": "my-game",
  "provenance": {
    "generated_at": "2025-03-12T14:05:09Z",
    "host": "https://tarn.test"
  }
}
)");

  // With 80 previous additions, the percent is (120 − 80) / 80 × 100 = 50.
  previous.additions = 80;
  auto doc = wishlist_summary_document("my-game", kTestHost, test_now(), "UTC", current, &previous);
  EXPECT_EQ(doc.find("data")->find("comparison")->find("additions_change_percent")->as_number(), 50);
  // Without previous totals, both `previous` and `comparison` are left out of the data.
  auto alone = wishlist_summary_document("my-game", kTestHost, test_now(), "UTC", current, nullptr);
  EXPECT_EQ(alone.find("data")->find("previous"), nullptr);
  EXPECT_EQ(alone.find("data")->find("comparison"), nullptr);
}

// Seven consecutive days from `from` with totals 10..16, so every week built here sums to 91
// additions. Unlike `series`, it has no granularity key.
std::string week_body(const char* from) {
  auto start = *parse_calendar_date(from);
  std::string body = R"({"series":[)";
  for (int i = 0; i < 7; ++i) {
    body += (i ? "," : "") + day(format_calendar_date(start + date::days{i}).c_str(), 10 + i);
  }
  return body + "]}";
}

// Each case fails before any request is sent and before anything is printed. `--week-start` is
// checked before `--compare`, the project before the period, and an unknown period before the
// conflicting `--from`.
TEST(WishlistSummaryCommandTest, ChecksInOrderBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> words;
    bool project_selected;
    const char* message;
  };
  const Case cases[] = {
      {{"--week-start", "sunday", "--compare", "next"}, false, "--week-start must be monday"},
      {{"--compare", "next"}, false, "--compare must be previous"},
      {{"--period", "last-week"}, false, "project is required; pass --project or run `tarn projects use <slug>`"},
      {{"--period", "last-week", "--from", "x"}, true, "unknown period \"last-week\""},
      {{"--period", "last-complete-week", "--from", "2025-01-01", "--to", "2025-01-07"}, true,
       "use --period or explicit dates"},
      {{"--period", "last-complete-week", "--timezone", "Mars/Base"}, true, "unknown time zone Mars/Base"},
      {{"--days", "0"}, true, "--days must be between 1 and 180"},
      {{"--json=false", "--format", "csv"}, true, "flag provided but not defined: -format"},
  };
  for (const Case& c : cases) {
    CommandFixture f;
    if (c.project_selected) f.select_project("my-game");
    // Each case gets a fresh fixture, so no requests or output carry over between cases.
    Error e = run_wishlist_summary(f.app, f.ctx, c.words);
    ASSERT_TRUE(e) << ::testing::PrintToString(c.words);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_TRUE(f.transport.requests().empty());
    EXPECT_EQ(f.out.text(), "");
  }
}

// The canned query strings list their parameters in sorted order. Both weeks have the same totals,
// so additions_change is 0, and complete is true because both weeks are full. No `--timezone` is
// given, so the period is taken in UTC.
TEST(WishlistSummaryCommandTest, LastCompleteWeekComparedWithTheWeekBefore) {
  CommandFixture f;
  f.select_project("my-game");
  f.answer("/api/timeline?end_date=2025-03-09&granularity=day&product=my-game&start_date=2025-03-03", 200,
           week_body("2025-03-03"));
  f.answer("/api/timeline?end_date=2025-03-02&granularity=day&product=my-game&start_date=2025-02-24", 200,
           week_body("2025-02-24"));
  // --days is ignored when a period is asked for.
  Error e = run_wishlist_summary(f.app, f.ctx, {"--period", "last-complete-week", "--compare", "previous", "--days", "30"});
  ASSERT_FALSE(e) << e.message();
  auto doc = json::parse(f.out.text());
  ASSERT_TRUE(doc);
  const json::Value& data = *doc->find("data");
  EXPECT_EQ(data.find("current")->find("additions")->as_number(), 91);
  EXPECT_EQ(data.find("previous")->find("from")->as_string(), "2025-02-24");
  EXPECT_EQ(data.find("comparison")->find("additions_change")->as_number(), 0);
  EXPECT_TRUE(data.find("comparison")->find("complete")->as_bool());
  EXPECT_EQ(data.find("period_timezone")->as_string(), "UTC");
}

// A 10-day range 2025-01-01..2025-01-10 gives a previous range of the same length ending the day
// before: 2024-12-22..2024-12-31.
TEST(WishlistSummaryCommandTest, PreviousPeriodHasTheSameLengthAndWaitsForTheCurrent) {
  CommandFixture f;
  f.answer("/api/timeline?end_date=2025-01-10&granularity=day&product=p&start_date=2025-01-01", 200, R"({"series":[]})");
  f.answer("/api/timeline?end_date=2024-12-31&granularity=day&product=p&start_date=2024-12-22", 200, R"({"series":[]})");
  Error e = run_wishlist_summary(f.app, f.ctx,
                                 {"--project", "p", "--from", "2025-01-01", "--to", "2025-01-10", "--compare", "previous"});
  ASSERT_FALSE(e) << e.message();
  // An empty `unused()` shows that both canned answers were requested.
  EXPECT_TRUE(f.transport.unused().empty());

  // A duplicate day in the current body fails the command after the first request only. The
  // previous range is never fetched, and nothing is printed.
  CommandFixture failing;
  failing.answer("/api/timeline?end_date=2025-01-10&granularity=day&product=p&start_date=2025-01-01", 200,
                 series({day("2025-01-02", 1), day("2025-01-02", 1)}));
  e = run_wishlist_summary(failing.app, failing.ctx,
                           {"--project", "p", "--from", "2025-01-01", "--to", "2025-01-10", "--compare", "previous"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "duplicate timeline day 2025-01-02");
  EXPECT_EQ(failing.transport.requests().size(), 1u);
  EXPECT_EQ(failing.out.text(), "");
}

}  // namespace
}  // namespace tarn::commands
