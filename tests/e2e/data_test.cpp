// The dedicated read commands, the wishlist summary and achievements, run
// with the real binary against tarn-mock's sample data.
#include <gtest/gtest.h>

#include <date/date.h>

#include <chrono>

#include "json/encode.h"
#include "json/parse.h"
#include "support/error_envelope.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "util/calendar_date.h"

namespace tarn::e2e {
namespace {

using json::Value;

// Today's date in UTC, taken from the system clock rounded down to a day, moved by offset days and
// formatted as YYYY-MM-DD. On 2025-03-12, an offset of -2 gives "2025-03-10".
std::string utc_day(int offset) {
  auto today = date::floor<date::days>(std::chrono::system_clock::now());
  return date::format("%F", today + date::days{offset});
}

// Each test gets its own mock with its sample data and a tarn environment pointing at that mock.
class DataE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  // Signs in, fixes the mock's "today" at 2025-03-12 and selects my-game, so the commands below
  // need no --project and the mock's answers do not depend on the calendar.
  void SetUp() override {
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    mock.settings(json::Object{{"today", "2025-03-12"}});
    ASSERT_EQ(tarn.run({"projects", "use", "my-game"}).exit_code, 0);
  }

  // Runs tarn and expects exit 0 with JSON on stdout. On a parse failure it returns a default
  // Value instead of dereferencing, so the caller's later checks fail instead of crashing the
  // test.
  Value run_json(const std::vector<std::string>& words) {
    ProcessResult r = tarn.run(words);
    EXPECT_EQ(r.exit_code, 0) << ::testing::PrintToString(words) << "\n" << r.err;
    auto doc = json::parse(r.out);
    EXPECT_TRUE(doc) << r.out;
    return doc ? *doc : Value();
  }
};

TEST_F(DataE2E, EnvelopeAroundTheAnswer) {
  ProcessResult r = tarn.run({"wishlists", "history", "--from", "2025-03-03", "--to", "2025-03-09", "--granularity",
                              "week", "--group-by", "device"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto doc = json::parse(r.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("contract")->as_string(), "tarn.cli.v1");
  EXPECT_EQ(doc->find("command")->as_string(), "wishlists history");
  EXPECT_EQ(doc->find("project")->as_string(), "my-game");
  // The range records the requested dates together with the UTC time zone, which the command did
  // not receive as an option.
  EXPECT_EQ(json::encode(*doc->find("range")), R"({"from":"2025-03-03","timezone":"UTC","to":"2025-03-09"})");
  const Value& provenance = *doc->find("provenance");
  EXPECT_EQ(provenance.find("host")->as_string(), mock.url());
  EXPECT_EQ(provenance.find("agent_context")->as_string(), "tarn context --project my-game");
  auto sent = mock.requests_to("GET", "/api/wishlists");
  ASSERT_EQ(sent.size(), 1u);
  // The options reach the service under its own names: --from and --to become start_date and
  // end_date, and the selected project becomes product.
  EXPECT_EQ(sent[0].find("query")->as_string(),
            "end_date=2025-03-09&granularity=week&group_by=device&product=my-game&start_date=2025-03-03");
  // The invocation id in the provenance is the one sent in the X-Tarn-Invocation-Id header, so a
  // printed answer can be matched to its request.
  EXPECT_EQ(provenance.find("invocation_id")->as_string(), sent[0].find("headers")->find("X-Tarn-Invocation-Id")->as_string());
  // The answer keeps the service's key order.
  EXPECT_LT(r.out.find("\"product\": \"my-game\""), r.out.find("\"end_date\": \"2025-03-09\""));
  const Value& row = doc->find("data")->find("rows")->as_array().at(0);
  EXPECT_EQ(row.find("period")->as_string(), "2025-03-03");
  double devices = 0;
  // Each week row's per-device additions must add up to that row's additions total.
  for (const Value& g : row.find("groups")->as_array()) devices += g.find("additions")->as_number();
  EXPECT_EQ(devices, row.find("additions")->as_number());
}

TEST_F(DataE2E, EachCommandReadsItsRoutes) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> routes;
    const char* label;
  };
  // Each case lists the routes a command must call, in order, and the label it must send in
  // X-Tarn-Command; steam traffic, for example, reads visits and then impressions.
  const Case cases[] = {
      {{"wishlists", "geography", "--from", "2025-02-01", "--to", "2025-02-28"}, {"/api/wishlists/geography"},
       "wishlists.geography"},
      {{"steam", "traffic", "--from", "2025-02-01", "--to", "2025-02-07"},
       {"/api/traffic/visits", "/api/traffic/impressions"}, "steam.traffic"},
      {{"socials", "recent", "--from", "2025-02-01", "--to", "2025-02-28", "--platform", "youtube,x", "--limit", "5"},
       {"/api/socials/events-page"}, "socials.recent"},
      {{"radar", "mentions", "--from", "2025-01-01", "--to", "2025-03-01", "--source", "news"},
       {"/api/radar/mentions"}, "radar.mentions"},
      {{"timeline", "--from", "2025-03-01", "--to", "2025-03-10"}, {"/api/timeline"}, "timeline"},
      {{"data", "status"}, {"/api/integrations/summary"}, "data.status"},
      {{"data", "status", "extra"}, {"/api/integrations/summary"}, "data.status"},  // an extra word is ignored here
      {{"reddit", "summary"}, {"/api/reddit/summary"}, "reddit.summary"},
  };
  for (const Case& c : cases) {
    // The log is cleared so it holds only this case's requests, and "today" is set again after the
    // reset.
    mock.reset();
    mock.settings(json::Object{{"today", "2025-03-12"}});
    Value doc = run_json(c.words);
    ASSERT_TRUE(doc.is_object());
    EXPECT_TRUE(doc.find("data")->is_object()) << c.label;
    std::vector<Value> log = mock.requests();
    ASSERT_EQ(log.size(), c.routes.size()) << c.label;
    // Routes are compared by position, so the order of the requests matters as well as their
    // number.
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].find("path")->as_string(), c.routes[i]);
      EXPECT_EQ(log[i].find("status")->as_number(), 200) << c.label;
      EXPECT_EQ(log[i].find("headers")->find("X-Tarn-Command")->as_string(), c.label);
    }
  }
}

TEST_F(DataE2E, SampleDataAgreesAcrossRoutes) {
  Value socials = run_json({"socials", "recent", "--from", "2025-02-01", "--to", "2025-02-28", "--platform", "youtube,x",
                            "--limit", "5"});
  const auto& events = socials.find("data")->find("events")->as_array();
  // --limit 5 caps the events, and --platform youtube,x keeps only those two platforms.
  EXPECT_LE(events.size(), 5u);
  for (const Value& e : events) {
    std::string_view platform = e.find("platform")->as_string();
    EXPECT_TRUE(platform == "youtube" || platform == "x") << platform;
  }
  Value geography = run_json({"wishlists", "geography", "--from", "2025-02-01", "--to", "2025-02-28"});
  Value timeline = run_json({"timeline", "--from", "2025-02-01", "--to", "2025-02-28", "--granularity", "month"});
  double by_country = 0;
  for (const Value& c : geography.find("data")->find("countries")->as_array()) by_country += c.find("adds")->as_number();
  double by_month = timeline.find("data")->find("series")->as_array().at(0).find("total")->as_number();
  EXPECT_GT(by_month, 0);
  // The February total from the monthly timeline must equal the sum of the per-country adds for
  // the same days, and must be above 0 so that an empty month cannot pass.
  EXPECT_EQ(by_country, by_month);

  Value steam = run_json({"steam", "traffic", "--from", "2025-02-01", "--to", "2025-02-07"});
  EXPECT_GT(steam.find("data")->find("visits")->find("total_visits")->as_number(), 0);
  // Impressions must exceed visits for the same week in the sample data.
  EXPECT_GT(steam.find("data")->find("impressions")->find("total_impressions")->as_number(),
            steam.find("data")->find("visits")->find("total_visits")->as_number());
}

TEST_F(DataE2E, DaysCountBackFromTodayInUtc) {
  // A lambda so the expected query can be computed both before and after the run.
  auto expected = [] {
    // --days 3 covers today and the two days before it in UTC, by the real clock and not the
    // mock's pinned date: on 2025-03-12 the query is start_date=2025-03-10 and
    // end_date=2025-03-12.
    return "end_date=" + utc_day(0) + "&granularity=day&product=my-game&start_date=" + utc_day(-2);
  };
  std::string before = expected();
  ProcessResult r = tarn.run({"timeline", "--days", "3"});
  std::string after = expected();  // the run may straddle midnight
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto sent = mock.requests_to("GET", "/api/timeline");
  ASSERT_EQ(sent.size(), 1u);
  std::string query(sent[0].find("query")->as_string());
  EXPECT_TRUE(query == before || query == after) << query;
}

TEST_F(DataE2E, RefusalsBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // Every case must be refused with exit 1, the given message and nothing on stdout, before tarn
  // sends any request.
  const Case cases[] = {
      {{"socials", "recent", "--limit", "0"}, "--limit must be between 1 and 200"},
      {{"radar", "mentions", "--limit", "5000"}, "--limit must be between 1 and 2000"},
      {{"reddit", "summary", "now"}, "unexpected arguments: now"},
      // A stray word would hide the options after it.
      {{"wishlists", "history", "other-game", "--days", "30", "--project", "other-game"},
       "unexpected arguments: other-game --days 30 --project other-game"},
      {{"steam", "traffic", "--days", "30", "visits"}, "unexpected arguments: visits"},
      {{"socials", "recent", "youtube", "--limit", "5"}, "unexpected arguments: youtube --limit 5"},
      {{"radar", "mentions", "news", "--days", "30"}, "unexpected arguments: news --days 30"},
      {{"timeline", "--days", "30", "month"}, "unexpected arguments: month"},
      {{"steam", "traffic", "--from", "2025-01-01", "--to", "2025-06-30"},
       "date range must be ordered and no longer than 180 days"},
      {{"wishlists", "history", "--from", "2025-02-30", "--to", "2025-03-01"}, "invalid --from date"},
      {{"wishlists", "cohorts"}, "unknown wishlists command \"cohorts\""},
      {{"wishlists"}, "usage: tarn wishlists history|geography"},
  };
  // The log is cleared once, before the loop, so the empty log at the end covers every case.
  mock.reset();
  for (const Case& c : cases) {
    ProcessResult r = tarn.run(c.words);
    EXPECT_EQ(r.exit_code, 1) << ::testing::PrintToString(c.words);
    EXPECT_EQ(error_message(r), c.message);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(mock.requests().empty());

  // The limit is checked even before the project.
  TarnEnv fresh(mock.url());
  ProcessResult r = fresh.run({"socials", "recent", "--limit", "0"});
  EXPECT_EQ(error_message(r), "--limit must be between 1 and 200");
  r = fresh.run({"socials", "recent", "--days", "0"});
  EXPECT_EQ(error_message(r), "project is required; pass --project or run `tarn projects use <slug>`");
}

TEST_F(DataE2E, ServiceErrorsPassThrough) {
  ProcessResult r = tarn.run({"radar", "mentions", "--project", "side-project"});
  EXPECT_EQ(r.exit_code, 1);
  // Only the first 28 characters are compared: the status, its reason and the start of the
  // service's JSON body.
  EXPECT_EQ(error_message(r).substr(0, 28), "Tarn API 404 Not Found: {\"er");
  EXPECT_EQ(r.out, "");
}

// A project the service does not know: the built-in commands print the
// service's answer in a plain envelope and exit 1, `context` the service's
// error record and 5.
TEST_F(DataE2E, UnknownProjectEnvelopesByCommand) {
  // The service's 404 body as it appears inside the message string, escaped one level more than
  // the service sent it.
  const std::string answer =
      R"({\"error\":{\"code\":\"project_not_found\",\"message\":\"Project \\\"nope-game\\\" is not accessible in this )"
      R"(organization\"}})";
  // The plain envelope: the code command_failed, the service's body in the message, retryable
  // false, and one trailing newline.
  const std::string plain = R"({"contract":"tarn.commands.v1","error":{"code":"command_failed","message":"Tarn API 404 )"
                            R"(Not Found: )" + answer + R"(","retryable":false}})" "\n";
  struct Case {
    std::vector<std::string> words;
    std::string err;
    int exit_code;
  };
  // context instead relays the service's own error code and message, and adds http_status 404 and
  // the whole body as details; it exits 5 rather than 1.
  const Case cases[] = {
      {{"wishlists", "history", "--project", "nope-game"}, plain, 1},
      {{"radar", "mentions", "--project", "nope-game"}, plain, 1},
      {{"context", "--project", "nope-game"},
       R"({"contract":"tarn.commands.v1","error":{"code":"project_not_found","message":"Project \"nope-game\" is not )"
       R"(accessible in this organization","http_status":404,"retryable":false,"details":{"error":{"code":)"
       R"("project_not_found","message":"Project \"nope-game\" is not accessible in this organization"}}}})" "\n",
       5},
  };
  for (const Case& c : cases) {
    ProcessResult r = tarn.run(c.words);
    EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(DataE2E, NumbersBeyondADoubleAreNotJsonForAnyCommand) {
  // One answer, one judgement: a number no double holds makes the text
  // something other than JSON for the dedicated commands and the runner.
  auto answer = [&](const char* path) {
    // 1e999 is beyond the largest double, so the body, valid in form, cannot be held as a number.
    mock.script(json::Object::record({{"method", "GET"}, {"path", path}, {"body", R"({"rows":[{"n":1e999}]})"}}));
  };
  answer("/api/wishlists");
  ProcessResult history = tarn.run({"wishlists", "history", "--days", "7"});
  EXPECT_EQ(history.exit_code, 1);
  EXPECT_EQ(error_message(history), "Tarn returned invalid JSON");
  EXPECT_EQ(history.out, "");

  // projects list reads this route, so scripting it makes that command meet the same number.
  answer("/api/cli/v1/context");
  ProcessResult projects = tarn.run({"projects", "list"});
  EXPECT_EQ(projects.exit_code, 1);
  EXPECT_EQ(error_message(projects), "Tarn returned invalid JSON");

  answer("/api/reviews");
  ProcessResult runner = tarn.run({"reviews", "list"});
  EXPECT_EQ(runner.exit_code, 1);
  // The generic runner does not report invalid JSON; it fails with the code output_required.
  EXPECT_EQ(error_of(runner).find("code")->as_string(), "output_required");
}

TEST_F(DataE2E, WishlistSummaryOfExplicitWeeks) {
  // An explicit Monday-to-Sunday week compared with the previous one, which should be the 7 days
  // just before it, 2025-01-06 to 2025-01-12.
  Value doc = run_json({"wishlists", "summary", "--from", "2025-01-13", "--to", "2025-01-19", "--compare", "previous"});
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.find("command")->as_string(), "wishlists.summary");
  EXPECT_EQ(doc.find("contract")->as_string(), "tarn.commands.v1");
  const Value& data = *doc.find("data");
  // 2025-01-14 is missing and 2025-01-16 not observed in the sample data.
  const Value& current = *data.find("current");
  EXPECT_EQ(current.find("observed_days")->as_number(), 5);
  EXPECT_FALSE(current.find("complete")->as_bool());
  const Value& previous = *data.find("previous");
  EXPECT_EQ(previous.find("from")->as_string(), "2025-01-06");
  EXPECT_EQ(previous.find("to")->as_string(), "2025-01-12");
  EXPECT_TRUE(previous.find("complete")->as_bool());
  // The comparison is marked incomplete because the current week is.
  EXPECT_FALSE(data.find("comparison")->find("complete")->as_bool());
  // additions_change is the current additions minus the previous additions.
  EXPECT_EQ(data.find("comparison")->find("additions_change")->as_number(),
            current.find("additions")->as_number() - previous.find("additions")->as_number());

  // The same days through the timeline command.
  Value timeline = run_json({"timeline", "--from", "2025-01-13", "--to", "2025-01-19"});
  double sum = 0;
  for (const Value& d : timeline.find("data")->find("series")->as_array()) sum += d.find("total")->as_number();
  // The daily totals the timeline reports for these days must add up to the summary's additions.
  EXPECT_EQ(sum, current.find("additions")->as_number());
}

TEST_F(DataE2E, WishlistSummaryOfTheLastCompleteWeek) {
  // Unpinning "today" lets the mock serve data up to the real date, since the period is measured
  // from the real clock.
  mock.settings(json::Object{{"today", nullptr}});
  ProcessResult r = tarn.run({"wishlists", "summary", "--period", "last-complete-week", "--timezone", "Europe/Berlin"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto doc = json::parse(r.out);
  ASSERT_TRUE(doc);
  const Value& current = *doc->find("data")->find("current");
  auto parsed = parse_calendar_date(current.find("from")->as_string());
  ASSERT_TRUE(parsed);
  date::sys_days from = *parsed;
  EXPECT_EQ(date::weekday{from}, date::Monday);
  // The week runs from a Monday to the Sunday six days later.
  EXPECT_EQ(current.find("to")->as_string(), date::format("%F", from + date::days{6}));
  EXPECT_EQ(current.find("expected_days")->as_number(), 7);
  EXPECT_EQ(doc->find("data")->find("period_timezone")->as_string(), "Europe/Berlin");
  auto today = date::floor<date::days>(std::chrono::system_clock::now());
  // The last complete week starts 7 to 14 days before today in UTC; on Wednesday 2025-03-12 it
  // would start on Monday 2025-03-03, 9 days earlier.
  EXPECT_LE((today - from).count(), 14);
  EXPECT_GE((today - from).count(), 7);

  ProcessResult mixed = tarn.run({"wishlists", "summary", "--period", "last-complete-week", "--from", "2025-01-01",
                                  "--to", "2025-01-07"});
  // --period and --from/--to cannot be combined.
  EXPECT_EQ(error_message(mixed), "use --period or explicit dates");

  // The time-zone library is opened on first use; its refusal still reaches us.
  ProcessResult unknown =
      tarn.run({"wishlists", "summary", "--period", "last-complete-week", "--timezone", "Nowhere/City"});
  EXPECT_EQ(unknown.exit_code, 1) << unknown.err;
  EXPECT_EQ(error_message(unknown), "unknown time zone Nowhere/City");
}

TEST_F(DataE2E, Achievements) {
  Value list = run_json({"achievements", "list"});
  // The catalogue lists 46 milestones.
  EXPECT_EQ(list.find("milestones")->as_array().size(), 46u);

  mock.reset();
  mock.settings(json::Object{{"today", "2025-03-12"}});
  Value mine = run_json({"achievements", "get"});
  ASSERT_EQ(mock.requests().size(), 1u);
  // Only one request is made, with the selected project as product.
  EXPECT_EQ(mock.requests()[0].find("query")->as_string(), "product=my-game");
  double total = mine.find("source")->find("wishlist")->find("total")->find("total")->as_number();
  EXPECT_GT(total, 25000);
  for (const Value& m : mine.find("milestones")->as_array()) {
    if (m.find("family")->as_string() != "wishlist") continue;
    // Reached, or recorded by the service when it was reached before.
    bool reached = total >= m.find("target")->as_number() || m.find("unlocked_at")->is_string();
    EXPECT_EQ(m.find("state")->as_string(), reached ? "unlocked" : "in_progress") << m.find("id")->as_string();
  }
  // The first milestone in the answer carries a recorded unlock time.
  EXPECT_TRUE(mine.find("milestones")->as_array()[0].find("unlocked_at")->is_string());

  // For other-game-demo every milestone's state is unknown, whatever its family.
  Value demo = run_json({"achievements", "get", "--project", "other-game-demo"});
  for (const Value& m : demo.find("milestones")->as_array()) {
    EXPECT_EQ(m.find("state")->as_string(), "unknown") << m.find("id")->as_string();
  }
}

}  // namespace
}  // namespace tarn::e2e
