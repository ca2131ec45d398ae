/*
 * Tests the rendering of the data envelope and, case by case, the requests and refusals of the
 * wishlists, steam, socials, radar, timeline, data and reddit commands. Each case runs on a fresh
 * fixture that answers only the URLs it expects, so the recorded requests show what was sent and
 * that nothing was sent after a refusal. The cases also fix which refusal comes first when several
 * apply: flag syntax and declared values, then stray words, then the project, then the date range,
 * and last an unknown subcommand word.
 */
#include "commands/data/data.h"
#include "commands/radar/radar.h"
#include "commands/reddit/reddit.h"
#include "commands/socials/socials.h"
#include "commands/steam/steam.h"
#include "commands/timeline/timeline.h"
#include "commands/wishlists/wishlists.h"

#include <gtest/gtest.h>

#include "commands/shared/data_envelope.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_wishlists;
using testing::run_steam;
using testing::run_socials;
using testing::run_radar;
using testing::run_timeline;
using testing::run_data;
using testing::run_reddit;

using testing::CommandFixture;
using testing::test_now;

using Runner = Error (*)(cli::App&, const ContextPtr&, const std::vector<std::string>&);

TEST(DataEnvelopeTest, EmbedsTheAnswerUnchanged) {
  // The answer keeps its own key order, number spelling and escapes, and only its whitespace
  // changes, so "[ ]" prints as "[]". The envelope's own keys come out sorted.
  DataEnvelope envelope{"wishlists history", "my-game", "2025-03-06", "2025-03-12",
                        "{\"zeta\":1.50,\"alpha\":[ ],\"html\":\"<b>\\u0041\"}"};
  EXPECT_EQ(render_data_envelope(envelope, "https://tarn.test", "inv-1", test_now()),
            R"({
  "command": "wishlists history",
  "contract": "tarn.cli.v1",
  "data": {
    "zeta": 1.50,
    "alpha": [],
    "html": "<b>\u0041"
  },
  "project": "my-game",
  "provenance": {
    "agent_context": "tarn context --project my-game",
    "freshness_note": "generated_at is response time, not source freshness",
    "generated_at": "2025-03-12T14:05:09Z",
    "host": "https://tarn.test",
    "invocation_id": "inv-1"
  },
  "range": {
    "from": "2025-03-06",
    "timezone": "UTC",
    "to": "2025-03-12"
  }
}
)");
}

TEST(DataEnvelopeTest, RangeKeysByCommand) {
  auto range_of = [](const char* command, const char* project) {
    // Empty from and to dates leave the range object holding only the timezone.
    auto doc = json::parse(render_data_envelope({command, project, "", "", "[]"}, "h", "i", test_now()));
    return std::make_pair(json::encode(*doc->find("range")), std::string(doc->find("provenance")->find("agent_context")->as_string()));
  };
  EXPECT_EQ(range_of("data status", "p").first, R"({"timezone":"UTC"})");
  // `reddit summary` reports its range as all loaded data instead of dates.
  EXPECT_EQ(range_of("reddit summary", "p").first, R"({"scope":"all_loaded_data","timezone":"UTC"})");
  // Without a project, the agent_context hint leaves out the --project part.
  EXPECT_EQ(range_of("data status", "").second, "tarn context");
}

// One command run: its runner, its words, whether a project is selected, the exact URLs expected
// in order, and the expected error.
struct DataRunCase {
  const char* name;
  Runner run;
  std::vector<std::string> words;
  bool selected;                  // a project is selected for the host
  std::vector<std::string> urls;  // requested, in order
  const char* message;            // empty: success
};

// The refusal when there is neither a --project flag nor a selected project.
const char* const kNoProject = "project is required; pass --project or run `tarn projects use <slug>`";

TEST(DataCommandsTest, RequestsAndRefusals) {
  // The default range is seven days ending 2025-03-12, hence start 2025-03-06. --days 2 starts on
  // 2025-03-11, --days 1 makes start and end both 2025-03-12, and --days 180 reaches back to
  // 2024-09-14. Query values are form-encoded, so "other game" becomes other+game and # becomes
  // %23. A socials platform is sent untrimmed, while a blank platform or search is dropped.
  const DataRunCase cases[] = {
      {"history", run_wishlists, {"history"}, true,
       {"/api/wishlists?end_date=2025-03-12&granularity=day&group_by=source&product=my-game&start_date=2025-03-06"}, ""},
      {"history options", run_wishlists,
       {"history", "--project", "other game", "--days", "1", "--granularity", "week", "--group-by", "none"}, false,
       {"/api/wishlists?end_date=2025-03-12&granularity=week&group_by=none&product=other+game&start_date=2025-03-12"}, ""},
      {"geography drops granularity and group-by", run_wishlists,
       {"geography", "--from", "2025-01-01", "--to", "2025-01-31", "--granularity", "month", "--group-by", "device"}, true,
       {"/api/wishlists/geography?end_date=2025-01-31&product=my-game&start_date=2025-01-01"}, ""},
      {"wishlists alone", run_wishlists, {}, true, {}, "usage: tarn wishlists history|geography"},
      {"unknown wishlists word after project", run_wishlists, {"cohorts"}, false, {}, kNoProject},
      {"unknown wishlists word after range", run_wishlists, {"cohorts", "--days", "0"}, true, {},
       "--days must be between 1 and 180"},
      {"unknown wishlists word", run_wishlists, {"cohorts"}, true, {}, "unknown wishlists command \"cohorts\""},
      {"project before range", run_wishlists, {"history", "--days", "0"}, false, {}, kNoProject},
      // A value the declaration does not allow is refused before the project or any request.
      {"group-by outside its choices", run_wishlists, {"history", "--group-by", "banana"}, false, {},
       "--group-by must be one of source, campaign, medium, content, term, device, none"},
      {"geography takes group-by and sends nothing of it", run_wishlists, {"geography", "--group-by", "banana"}, false,
       {}, kNoProject},
      {"granularity goes to the service as given", run_wishlists, {"history", "--granularity", "fortnight"}, true,
       {"/api/wishlists?end_date=2025-03-12&granularity=fortnight&group_by=source&product=my-game&start_date=2025-03-06"},
       ""},
      {"flag errors first", run_wishlists, {"history", "--days", "x"}, false, {},
       "invalid value \"x\" for flag -days: parse error"},
      {"steam", run_steam, {"traffic", "--days", "2"}, true,
       {"/api/traffic/visits?end_date=2025-03-12&granularity=day&product=my-game&start_date=2025-03-11",
        "/api/traffic/impressions?end_date=2025-03-12&granularity=day&product=my-game&start_date=2025-03-11"},
       ""},
      {"steam usage", run_steam, {"visits"}, true, {},
       "usage: tarn steam traffic [--project slug] [--days N | --from date --to date]"},
      {"socials", run_socials, {"recent", "--platform", " reddit", "--search", "  ", "--limit", "200"}, true,
       {"/api/socials/events-page?end_date=2025-03-12&limit=200&platform=+reddit&product=my-game&sort_dir=desc&"
        "sort_key=event_datetime&start_date=2025-03-06"},
       ""},
      {"socials blank platform", run_socials, {"recent", "--platform", "  ", "--search", "Devlog #1"}, true,
       {"/api/socials/events-page?end_date=2025-03-12&limit=50&product=my-game&search=Devlog+%231&sort_dir=desc&"
        "sort_key=event_datetime&start_date=2025-03-06"},
       ""},
      {"socials limit before project", run_socials, {"recent", "--limit", "0"}, false, {},
       "--limit must be between 1 and 200"},
      {"socials limit too high", run_socials, {"recent", "--limit", "201"}, true, {}, "--limit must be between 1 and 200"},
      {"socials has no granularity", run_socials, {"recent", "--granularity", "day"}, true, {},
       "flag provided but not defined: -granularity"},
      {"socials usage", run_socials, {}, true, {},
       "usage: tarn socials recent [--project slug] [--days N] [--platform name] [--limit N]"},
      {"radar", run_radar, {"mentions", "--source", "news", "--limit", "2000"}, true,
       {"/api/radar/mentions?end_date=2025-03-12&limit=2000&product=my-game&source=news&start_date=2025-03-06"}, ""},
      {"radar limit before project", run_radar, {"mentions", "--limit", "2001"}, false, {},
       "--limit must be between 1 and 2000"},
      {"radar usage", run_radar, {"search"}, true, {},
       "usage: tarn radar mentions [--project slug] [--days N] [--source name] [--limit N]"},
      {"timeline", run_timeline, {"--granularity", "month", "--days", "180"}, true,
       {"/api/timeline?end_date=2025-03-12&granularity=month&product=my-game&start_date=2024-09-14"}, ""},
      // A stray word ends the options; what follows it must not be dropped
      // in silence, and nothing is asked before the project is known.
      {"wishlists stray word", run_wishlists, {"history", "other-game", "--days", "30", "--project", "other-game"},
       false, {}, "unexpected arguments: other-game --days 30 --project other-game"},
      {"wishlists stray word after options", run_wishlists, {"geography", "--days", "30", "extra"}, true, {},
       "unexpected arguments: extra"},
      {"unknown wishlists word with a stray word", run_wishlists, {"cohorts", "extra"}, true, {},
       "unexpected arguments: extra"},
      {"steam stray word", run_steam, {"traffic", "--days", "2", "now", "--project", "p"}, false, {},
       "unexpected arguments: now --project p"},
      {"socials stray word before the limit", run_socials, {"recent", "youtube", "--limit", "0"}, false, {},
       "unexpected arguments: youtube --limit 0"},
      {"radar stray word", run_radar, {"mentions", "--source", "news", "press"}, true, {},
       "unexpected arguments: press"},
      {"timeline stray word", run_timeline, {"--days", "1", "later"}, true, {}, "unexpected arguments: later"},
      {"timeline words after --", run_timeline, {"--", "--days", "3"}, true, {}, "unexpected arguments: --days 3"},
      {"data status ignores extra words", run_data, {"status", "extra"}, true,
       {"/api/integrations/summary?product=my-game"}, ""},
      {"data usage", run_data, {"sources"}, true, {}, "usage: tarn data status [--project slug]"},
      {"data has no range", run_data, {"status", "--days", "3"}, true, {}, "flag provided but not defined: -days"},
      {"reddit", run_reddit, {"summary", "--project", "p"}, false, {"/api/reddit/summary?product=p"}, ""},
      {"reddit extra words before project", run_reddit, {"summary", "extra", "words"}, false, {},
       "unexpected arguments: extra words"},
      {"reddit usage", run_reddit, {"summary2"}, true, {}, "usage: tarn reddit summary [--project slug]"},
  };
  for (const DataRunCase& c : cases) {
    CommandFixture f;
    if (c.selected) f.select_project("my-game");
    // Only the expected URLs are answered. requested() is compared with them in full, so any extra
    // or missing request fails the case.
    for (const std::string& url : c.urls) f.answer(url, 200, R"({"ok":true})");
    Error e = c.run(f.app, f.ctx, c.words);
    EXPECT_EQ(e ? e.message() : std::string(), c.message) << c.name;
    EXPECT_EQ(f.requested(), c.urls) << c.name;
    if (e) {
      // A refused command writes nothing to the output.
      EXPECT_EQ(f.out.text(), "") << c.name;
    }
  }
}

TEST(DataCommandsTest, SteamTrafficJoinsBothAnswers) {
  CommandFixture f;
  f.select_project("my-game");
  // Both requests use the default seven-day range.
  f.answer("/api/traffic/visits?end_date=2025-03-12&granularity=day&product=my-game&start_date=2025-03-06", 200,
           R"({"v":1})");
  f.answer("/api/traffic/impressions?end_date=2025-03-12&granularity=day&product=my-game&start_date=2025-03-06", 200,
           R"({"i":2})");
  ASSERT_FALSE(run_steam(f.app, f.ctx, {"traffic"}));
  auto doc = json::parse(f.out.text());
  ASSERT_TRUE(doc);
  // The two answers are nested under impressions and visits inside data.
  EXPECT_EQ(json::encode(*doc->find("data")), R"({"impressions":{"i":2},"visits":{"v":1}})");
  EXPECT_EQ(doc->find("command")->as_string(), "steam traffic");
}

TEST(DataCommandsTest, AFailedFirstRequestEndsTheCommand) {
  CommandFixture f;
  f.select_project("my-game");
  // The error message carries the body with its surrounding whitespace trimmed.
  f.answer("/api/traffic/visits?end_date=2025-03-12&granularity=day&product=my-game&start_date=2025-03-06", 404,
           "  project missing \n");
  Error e = run_steam(f.app, f.ctx, {"traffic"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "Tarn API 404 Not Found: project missing");
  // After the visits request fails, the impressions request is never made.
  EXPECT_EQ(f.transport.requests().size(), 1u);
  EXPECT_EQ(f.out.text(), "");
}

}  // namespace
}  // namespace tarn::commands
