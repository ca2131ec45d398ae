/*
 * Tests the charts commands end to end through run_charts, using a fake chart engine and a fake
 * HTTP transport that answers only stubbed paths with their queries. FakeEngine answers the
 * definitions call (no globals) with kDefinitions and every build with a chosen model, recording
 * options, globals and deadlines. ChartsFixture wires it and a fixed clock into the app. Each test
 * stubs the exact URLs it expects, runs the command, and checks the requests made, what the engine
 * received and what reached standard output or a file. The last tests cover chart_caption and
 * failures from the script and the renderer.
 */
#include "commands/charts/charts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "charts/raster/test_png_decoder.h"
#include "commands/charts/chart_document.h"
#include "commands/charts/chart_options.h"
#include "commands/charts/charts_show.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/fake_transport.h"

namespace tarn::commands {
namespace {

using json::Value;
using testing::FakeTransport;

constexpr const char* kHost = testing::kTestHost;

// A few definitions in the scripts' form: settings of both kinds, a
// required parameter, the map and heatmap styles.
constexpr const char* kDefinitions = R"([
 {"id":"steam_store_visits","title":"Steam Store Visits","description":"Visits.","endpoint":"/api/steam-page/chart-data",
  "defaultType":"line","settings":[
   {"key":"breakdown","label":"Breakdown","defaultValue":"total","options":[{"value":"total","label":"Total"},{"value":"utm","label":"UTM"}]},
   {"key":"sales_per_visit_line","label":"Sales conversion","defaultValue":"off","control":"toggle","options":[{"value":"off","label":"Off"},{"value":"on","label":"On"}]},
   {"key":"timeline_events","label":"Timeline events","defaultValue":"off","control":"toggle","options":[{"value":"off","label":"Off"},{"value":"on","label":"On"}]}]},
 {"id":"reviews_daily","title":"Daily <reviews> & more","description":"Reviews.","endpoint":"/api/reviews/graphs","defaultType":"bar"},
 {"id":"sales_geography","title":"Sales by country","description":"Net units.","endpoint":"/api/sales/geography","defaultType":"bar"},
 {"id":"reddit_ads_geography","title":"Reddit Ads by country","description":"Spend.","endpoint":"/api/reddit/report-breakdowns/geography","defaultType":"bar"},
 {"id":"launch_forecast","title":"Forecast","description":"Revenue.","endpoint":"/api/financials/settings","defaultType":"bar"},
 {"id":"publishing_heatmap","title":"Posting-time audience","description":"Heat.","endpoint":"/api/publishing/posting-times","defaultType":"heatmap","supportedTypes":["heatmap"]},
 {"id":"wishlists_country","title":"Wishlists country trend","description":"Drilldown.","endpoint":"/api/wishlists/geography/country-timeseries","defaultType":"line","requiredParameters":["country"]}
])";

// Answers the definitions expression with kDefinitions and every chart
// model with `model`, remembering what each run was given.
class FakeEngine final : public charts::Engine {
 public:
  // One evaluate call: the options JSON, the globals and the context deadline the engine saw.
  struct Call {
    std::string options_json;
    std::vector<charts::Global> globals;
    std::optional<Context::Clock::time_point> deadline;
  };
  // The model every build returns unless a test sets its own, as the map, heatmap and bad-model
  // tests do.
  std::string model = R"({"type":"bar","labels":["2024-05-01","2024-05-02"],"datasets":[{"label":"A","data":[1,2]}]})";
  // When set, builds fail with this error while the definitions call still succeeds.
  Error build_failure;
  // mutable because evaluate is const in the Engine interface.
  mutable std::vector<Call> calls;

  Result<std::string> evaluate(const ContextPtr& ctx, std::string_view options_json,
                               const std::vector<charts::Global>& globals, std::string_view) const override {
    // Recorded before answering, so failed builds are recorded too.
    calls.push_back({std::string(options_json), globals, ctx->deadline()});
    // The definitions are asked for with no globals, whereas a build passes globals such as
    // tarnChartID and tarnPayloadJSON.
    if (globals.empty()) return std::string(kDefinitions);
    if (build_failure) return build_failure;
    return model;
  }
  // The global of the last run named `name`.
  std::string global(const std::string& name) const {
    // Reads only the last call, so it must follow a run that reached the engine.
    for (const auto& g : calls.back().globals) {
      if (g.name == name) return g.value;
    }
    return {};
  }
};

struct ChartsFixture : testing::CommandFixture {
  FakeEngine engine;
  // 2024-05-20T12:00:00Z
  FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(1716206400))};

  ChartsFixture() {
    // The app reads this fixed time as now, so ranges and generated_at are the same on every run.
    app_clock.use(clock);
    // The app opens this fake instead of the real engine.
    app.open_chart_engine = [this]() -> Result<const charts::Engine*> { return &engine; };
  }

  Error run(const std::vector<std::string>& words) {
    // A background context, so deadlines come only from the command's own timeouts.
    return run_charts(app, Context::background(), words);
  }
  // The shared answer() with the status last, as these tests mostly answer 200.
  void answer(const std::string& path_and_query, const std::string& body, int status = 200) {
    CommandFixture::answer(path_and_query, status, body);
  }
  Value document() const {
    auto v = json::parse(out.text());
    // Output that does not parse gives a null Value.
    return v ? *v : Value();
  }
};

// The query every chart of 2024-05-01..2024-05-07 for project p sends.
std::string query(const std::string& extra_before = "", const std::string& extra_after = "") {
  // Parameters come in alphabetical order, and granularity is always day. query("country=DE&")
  // puts country=DE& right after the "?", and query("", "&heat=1") puts heat between granularity
  // and previews.
  return "?" + extra_before + "end_date=2024-05-07&granularity=day" + extra_after +
         "&previews=defer&product=p&start_date=2024-05-01";
}

// Project p and the seven-day range that every query() URL assumes.
const std::vector<std::string> kRange = {"--project", "p", "--from", "2024-05-01", "--to", "2024-05-07"};

std::vector<std::string> words(std::vector<std::string> head, const std::vector<std::string>& tail = kRange) {
  // Chart words first, then kRange unless another tail is given.
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Every failure here comes before any request to the service.
TEST(ChartsChecks, FailInOrderBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // Most cases carry two or more faults, so each pins which check runs first. For example, gif
  // with pie on export fails on the missing --output, and on get fails on the format.
  const std::vector<Case> cases = {
      {{"get"}, std::string(kChartsUsage)},
      {{"show", "reviews_daily"}, std::string(kChartsUsage)},
      {{"get", "nope"}, "unknown chart \"nope\"; run tarn charts list"},
      // Left-over words come first, then --output, --format, the style...
      {{"export", "reviews_daily", "--type", "pie", "extra", "words"}, "unexpected chart arguments: [extra words]"},
      {{"export", "reviews_daily", "--format", "gif", "--type", "pie"}, "charts export requires --output"},
      {{"get", "reviews_daily", "--format", "gif", "--type", "pie"}, "--format must be json, svg, png or html"},
      {{"get", "reviews_daily", "--type", "pie", "--granularity", "year"},
       "unsupported type \"pie\" for reviews_daily; supported: [bar line]"},
      {{"get", "sales_geography", "--type", "line"}, "unsupported type \"line\" for sales_geography; supported: [bar map]"},
      {{"get", "publishing_heatmap", "--type", "bar"},
       "unsupported type \"bar\" for publishing_heatmap; supported: [heatmap]"},
      {{"get", "wishlists_country", "--granularity", "year"}, "invalid granularity"},
      {{"get", "wishlists_country", "--days", "0"}, "wishlists_country requires --country (ISO alpha-2 code)"},
      {{"get", "wishlists_country", "--country", "usa"}, "--country requires a two-letter code on a country trend"},
      {{"get", "reviews_daily", "--country", "de"}, "--country requires a two-letter code on a country trend"},
      // ...then the project, the range, and the settings.
      {{"get", "reviews_daily", "--days", "0", "--setting", "x"},
       "project is required; pass --project or run `tarn projects use <slug>`"},
      {{"get", "reviews_daily", "--project", "p", "--days", "0", "--setting", "x"}, "--days must be between 1 and 180"},
      {{"get", "steam_store_visits", "--project", "p", "--setting", "breakdown"}, "--setting requires name=value"},
      {{"get", "steam_store_visits", "--project", "p", "--setting", "breakdown=week"},
       "unsupported setting breakdown=week for steam_store_visits; run tarn charts list"},
      {{"get", "steam_store_visits", "--project", "p", "--setting", "colour=red"},
       "unsupported setting colour=red for steam_store_visits; run tarn charts list"},
      {{"get", "reviews_daily", "--project", "p", "--setting", "breakdown=utm"},
       "unsupported setting breakdown=utm for reviews_daily; run tarn charts list"},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, so no stub or recorded request carries over between cases.
    ChartsFixture f;
    Error e = f.run(c.words);
    ASSERT_TRUE(e) << ::testing::PrintToString(c.words);
    EXPECT_EQ(e.message(), c.message) << ::testing::PrintToString(c.words);
    // Nothing is stubbed, so the transport must have seen no request at all.
    EXPECT_TRUE(f.transport.requests().empty()) << ::testing::PrintToString(c.words);
    EXPECT_EQ(f.out.text(), "");
  }
}

TEST(ChartsChecks, ParseErrorsGoToStandardErrorWithTheCommandsName) {
  ChartsFixture f;
  // An undefined flag fails the parse, and the message names the flag with a single dash.
  Error e = f.run({"export", "reviews_daily", "--colour", "red"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "flag provided but not defined: -colour");
  // The usage goes to standard error under the subcommand's full name, including the setting
  // flag's help.
  EXPECT_NE(f.err.text().find("Usage of charts export:"), std::string::npos) << f.err.text();
  EXPECT_NE(f.err.text().find("Chart setting name=value (repeatable)"), std::string::npos);
}

TEST(ChartsList, ListsDefinitionsWhateverFollows) {
  // Both an empty line and "list" followed by extra words list the charts.
  for (auto w : {std::vector<std::string>{}, std::vector<std::string>{"list", "anything"}}) {
    ChartsFixture f;
    ASSERT_FALSE(f.run(w));
    Value doc = f.document();
    EXPECT_EQ(doc.find("contract")->as_string(), "tarn.charts.v1");
    // Seven entries, one per definition in kDefinitions.
    ASSERT_EQ(doc.find("charts")->as_array().size(), 7u);
    // The text form keeps id before title, the scripts' order, rather than sorting the keys.
    EXPECT_EQ(f.out.text().find("{\n  \"charts\": [\n    {\n      \"id\": \"steam_store_visits\",\n      \"title\""), 0u)
        << "definitions keep their field order";
    EXPECT_EQ(doc.find("map_attribution")->as_string().rfind("Offline map geometry: world-atlas 2.0.2", 0), 0u);
    // The geography charts gain the map, charts without types bar and line.
    EXPECT_EQ(json::compact(*doc.find("charts")->as_array()[2].find("supportedTypes")), R"(["bar","map"])");
    // Index 2 is sales_geography, which gains map; index 1 is reviews_daily, which names no types
    // and gets bar and line.
    EXPECT_EQ(json::compact(*doc.find("charts")->as_array()[1].find("supportedTypes")), R"(["bar","line"])");
    // The list comes from the engine, so the service is never asked.
    EXPECT_TRUE(f.transport.requests().empty());
  }
}

TEST(ChartsQuery, AsksForDaysWithCountryAndHeat) {
  struct Case {
    std::vector<std::string> words;
    std::string url;
  };
  // --granularity week still queries granularity=day, --country de is sent as DE, and the heatmap
  // adds heat=1.
  const std::vector<Case> cases = {
      {words({"get", "reviews_daily", "--granularity", "week"}), "/api/reviews/graphs" + query()},
      {words({"get", "wishlists_country", "--country", "de"}),
       "/api/wishlists/geography/country-timeseries" + query("country=DE&")},
      {words({"get", "publishing_heatmap"}), "/api/publishing/posting-times" + query("", "&heat=1")},
  };
  for (const Case& c : cases) {
    ChartsFixture f;
    f.answer(c.url, "{}");
    Error e = f.run(c.words);
    EXPECT_FALSE(e) << e.message();
    // unused() being empty means the single stub was requested, so the URL matched exactly.
    EXPECT_TRUE(f.transport.unused().empty()) << c.url << "\n" << ::testing::PrintToString(f.transport.unmatched());
  }
}

TEST(ChartsBuild, RunsTheScriptsWithTheRangeSettingsAndDeadline) {
  ChartsFixture f;
  f.answer("/api/steam-page/chart-data" + query(), R"({"charts":{"visits":{}}})");
  auto before = Context::Clock::now();
  // breakdown is given twice; the later utm wins.
  ASSERT_FALSE(f.run(words({"get", "steam_store_visits", "--granularity", "month", "--setting", "breakdown=total",
                            "--setting", "breakdown=utm"})));
  auto after = Context::Clock::now();
  // Two engine calls: the definitions first, then the build.
  ASSERT_EQ(f.engine.calls.size(), 2u);
  EXPECT_EQ(f.engine.calls[1].options_json,
            R"({"from":"2024-05-01","to":"2024-05-07","granularity":"month","settings":{"breakdown":"utm"}})");
  EXPECT_EQ(f.engine.global("tarnChartID"), "steam_store_visits");
  EXPECT_EQ(f.engine.global("tarnPayloadJSON"), R"({"charts":{"visits":{}}})") << "passed on as received";
  // The whole command has two minutes, the model ten seconds of them.
  ASSERT_TRUE(f.engine.calls[0].deadline && f.engine.calls[1].deadline);
  // Clock readings taken before and after the run bracket each deadline: the definitions call
  // carries the command's deadline.
  EXPECT_GE(*f.engine.calls[0].deadline, before + kChartsDeadline);
  EXPECT_LE(*f.engine.calls[0].deadline, after + kChartsDeadline);
  // The build carries the shorter build deadline, counted from when the build starts.
  EXPECT_GE(*f.engine.calls[1].deadline, before + kChartBuildDeadline);
  EXPECT_LE(*f.engine.calls[1].deadline, after + kChartBuildDeadline);
  EXPECT_EQ(json::compact(*f.document().find("settings")), R"({"breakdown":"utm"})");
}

TEST(ChartsBuild, EmptySettingsAreAnEmptyMapNotNull) {
  ChartsFixture f;
  f.answer("/api/reviews/graphs" + query(), "{}");
  ASSERT_FALSE(f.run(words({"get", "reviews_daily"})));
  // With no --setting the script still gets an empty object, not null or a missing key.
  EXPECT_NE(f.engine.calls[1].options_json.find("\"settings\":{}"), std::string::npos);
  EXPECT_EQ(json::compact(*f.document().find("settings")), "{}");
}

TEST(ChartsExtraFetches, ForecastTakesOutstandingWishlistsOnlyWithoutItsOwn) {
  struct Case {
    std::string payload;
    std::string outstanding;  // empty: not asked
    std::string sent;         // what the scripts get
  };
  // Traced: 5000 is kept and nothing more is asked. 0 and the string "900" count as missing, so
  // the outstanding answer replaces them. An answer without outstanding_wishlists sets null, and a
  // null payload becomes an object holding only the answer.
  const std::vector<Case> cases = {
      {R"({"forecast_wishlists":5000,"cvr_pct":10})", "", R"({"forecast_wishlists":5000,"cvr_pct":10})"},
      {R"({"price_usd":20,"forecast_wishlists":0})", R"({"outstanding_wishlists":1234})",
       R"({"forecast_wishlists":1234,"price_usd":20})"},
      {R"({"forecast_wishlists":"900"})", R"({"outstanding_wishlists":900})", R"({"forecast_wishlists":900})"},
      {R"({"cvr_pct":10})", R"({"other":1})", R"({"cvr_pct":10,"forecast_wishlists":null})"},
      {"null", R"({"outstanding_wishlists":7})", R"({"forecast_wishlists":7})"},
  };
  for (const Case& c : cases) {
    ChartsFixture f;
    f.answer("/api/financials/settings" + query(), c.payload);
    // With no stub for outstanding, any request for it would show in unmatched().
    if (!c.outstanding.empty()) f.answer("/api/financials/outstanding" + query(), c.outstanding);
    Error e = f.run(words({"get", "launch_forecast"}));
    ASSERT_FALSE(e) << c.payload << ": " << e.message();
    EXPECT_TRUE(f.transport.unused().empty()) << c.payload;
    EXPECT_TRUE(f.transport.unmatched().empty()) << c.payload;
    // An extended payload is re-encoded, and the expected text has its keys in sorted order.
    EXPECT_EQ(f.engine.global("tarnPayloadJSON"), c.sent);
    EXPECT_EQ(*f.document().find("source"), *json::parse(c.sent)) << "the source is what the model was made of";
  }
}

TEST(ChartsExtraFetches, SalesLineAddsTheSalesTimeline) {
  ChartsFixture f;
  f.answer("/api/steam-page/chart-data" + query(), R"({"charts":{}})");
  f.answer("/api/impact/sales-timeline-data" + query(), R"({"timeline":{"series":[]},"dataAvailable":true})");
  // The whole answer lands under salesTimeline, next to the payload's own keys.
  ASSERT_FALSE(f.run(words({"get", "steam_store_visits", "--setting", "sales_per_visit_line=on"})));
  EXPECT_EQ(f.engine.global("tarnPayloadJSON"),
            R"({"charts":{},"salesTimeline":{"dataAvailable":true,"timeline":{"series":[]}}})");
}

TEST(ChartsExtraFetches, TimelineEventsOverlappingTheRange) {
  ChartsFixture f;
  f.answer("/api/steam-page/chart-data" + query(), "{}");
  f.answer("/api/timeline/events" + query(),
           R"({"events":[{"date":"2024-04-30","name":"before"},{"startDate":"2024-04-28","endDate":"2024-05-02","name":"fest"},)"
           R"({"date":"2024-05-07","name":"<launch>"}]})");
  // The event before the range is dropped, while the festival overlapping its start and the event
  // on its last day are both kept.
  ASSERT_FALSE(f.run(words({"get", "steam_store_visits", "--setting", "timeline_events=on"})));
  Value doc = f.document();
  EXPECT_EQ(json::compact(*doc.find("events")),
            R"([{"endDate":"2024-05-02","name":"fest","startDate":"2024-04-28"},{"date":"2024-05-07","name":"\u003claunch\u003e"}])");
  // The model carries the same filtered events as the document.
  EXPECT_EQ(*doc.find("model")->find("events"), *doc.find("events"));
  EXPECT_NE(f.out.text().find("\\u003claunch\\u003e"), std::string::npos) << "the JSON form escapes <, > and &";
}

TEST(ChartsExtraFetches, EveryFailureFailsTheCommand) {
  struct Case {
    std::vector<std::string> words;
    std::string failing;
  };
  const std::vector<Case> cases = {
      {words({"get", "launch_forecast"}), "/api/financials/outstanding"},
      {words({"get", "steam_store_visits", "--setting", "sales_per_visit_line=on"}), "/api/impact/sales-timeline-data"},
      {words({"get", "steam_store_visits", "--setting", "timeline_events=on"}), "/api/timeline/events"},
  };
  for (const Case& c : cases) {
    ChartsFixture f;
    f.transport.allow_unused_stubs();  // the command stops at the fetch that fails
    f.answer("/api/financials/settings" + query(), "{}");
    f.answer("/api/steam-page/chart-data" + query(), "{}");
    // Only the failing route answers 503, and the error carries both the status and the body.
    f.answer(c.failing + query(), R"({"error":"down"})", 503);
    Error e = f.run(c.words);
    ASSERT_TRUE(e) << c.failing;
    EXPECT_EQ(e.message(), "Tarn API 503 Service Unavailable: {\"error\":\"down\"}");
    // Nothing is written when any step fails.
    EXPECT_EQ(f.out.text(), "");
  }
}

TEST(ChartsDocument, HoldsChartRangeModelSourceAndProvenance) {
  ChartsFixture f;
  f.answer("/api/reviews/graphs" + query(), R"({"daily":[{"day":"2024-05-01","positive":3}]})");
  ASSERT_FALSE(f.run(words({"get", "reviews_daily", "--granularity", "week"})));
  const std::string& text = f.out.text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Exactly one newline ends the document.
  EXPECT_NE(text[text.size() - 2], '\n');
  Value doc = f.document();
  std::vector<std::string> keys;
  for (const auto& m : doc.as_object()) keys.emplace_back(m.key());
  // Top-level keys come out sorted, and events is present but null when the setting is off.
  EXPECT_EQ(keys, (std::vector<std::string>{"chart", "contract", "events", "model", "project", "provenance", "range",
                                            "settings", "source"}));
  EXPECT_EQ(doc.find("contract")->as_string(), "tarn.charts.v1");
  EXPECT_EQ(doc.find("chart")->find("id")->as_string(), "reviews_daily");
  EXPECT_EQ(doc.find("project")->as_string(), "p");
  EXPECT_TRUE(doc.find("events")->is_null());
  EXPECT_EQ(json::compact(*doc.find("range")),
            R"({"from":"2024-05-01","granularity":"week","timezone":"UTC","to":"2024-05-07"})");
  // generated_at is the fixed clock's time, and host is the test host.
  EXPECT_EQ(json::compact(*doc.find("provenance")),
            R"({"calculation":"shared browser chart adapter","generated_at":"2024-05-20T12:00:00Z","host":"https://tarn.test"})");
  EXPECT_EQ(json::compact(*doc.find("source")), R"({"daily":[{"day":"2024-05-01","positive":3}]})");
  EXPECT_EQ(json::compact(*doc.find("model")),
            R"({"datasets":[{"data":[1,2],"label":"A"}],"events":null,"labels":["2024-05-01","2024-05-02"],"type":"bar"})");
  // The chart record keeps its own order and the title is HTML-escaped.
  EXPECT_NE(text.find("\"chart\": {\n    \"id\": \"reviews_daily\",\n    \"title\": \"Daily \\u003creviews\\u003e \\u0026 more\""),
            std::string::npos)
      << text;
}

TEST(ChartsDocument, StyleMapAndHeatmapChangeTheModel) {
  struct Shape {
    std::string chart;
    std::string type;
    std::string payload;
    std::string shaped;
  };
  const std::string model = R"({"type":"bar","labels":["DE"],"datasets":[{"data":[1]}],"indexAxis":"y","total":1})";
  // The map style replaces labels and datasets with countries and adds projection and scope. The
  // ads chart's rows become breakdowns with countries null. Bar keeps the model and only adds
  // events, and heatmap adds date_filter_applied.
  const std::vector<Shape> shapes = {
      {"sales_geography", "map", R"({"countries":[{"country_code":"DE","net":5}],"rows":{"country":[]}})",
       R"({"countries":[{"country_code":"DE","net":5}],"events":null,"indexAxis":"y","projection":"Natural Earth 1",)"
       R"("scope":"all reported countries; see source","total":1,"type":"map"})"},
      {"reddit_ads_geography", "map", R"({"rows":{"country":[{"breakdown_value":"DE","amount_spent":3}]}})",
       R"({"breakdowns":{"country":[{"amount_spent":3,"breakdown_value":"DE"}]},"countries":null,"events":null,)"
       R"("indexAxis":"y","projection":"Natural Earth 1","scope":"all reported countries; see source","total":1,"type":"map"})"},
      {"sales_geography", "bar", R"({"countries":[]})",
       R"({"datasets":[{"data":[1]}],"events":null,"indexAxis":"y","labels":["DE"],"total":1,"type":"bar"})"},
      {"publishing_heatmap", "heatmap", R"({"hour_heat":[]})",
       R"({"datasets":[{"data":[1]}],"date_filter_applied":false,"events":null,"indexAxis":"y","labels":["DE"],"total":1,)"
       R"("type":"heatmap"})"},
  };
  for (const Shape& s : shapes) {
    ChartsFixture f;
    f.engine.model = model;
    // Anything else here is the heatmap, whose query carries heat=1.
    std::string url = s.chart == "sales_geography"        ? "/api/sales/geography" + query()
                      : s.chart == "reddit_ads_geography" ? "/api/reddit/report-breakdowns/geography" + query()
                                                          : "/api/publishing/posting-times" + query("", "&heat=1");
    f.answer(url, s.payload);
    Error e = f.run(words({"get", s.chart, "--type", s.type}));
    ASSERT_FALSE(e) << s.chart << ": " << e.message();
    EXPECT_EQ(json::compact(*f.document().find("model")), s.shaped) << s.chart << " " << s.type;
  }
}

// The drawings themselves are the renderers'; here: which one draws, and
// how the bytes leave.
TEST(ChartsOutput, FormatsAndWhereTheyGo) {
  struct Case {
    std::string chart;
    std::string format;
    std::string url;
    std::string payload;
    std::string model;
    std::string starts_with;  // of what reaches standard output
    std::string contains;
  };
  const std::string bar = R"({"type":"bar","labels":["2024-05-01"],"datasets":[{"label":"A","data":[3]}]})";
  // SVG is 1000 by 600 with the title escaped, HTML starts with kChartHtmlPrefix, the heatmap
  // names its timezone, and the map names the country for code DE.
  const std::vector<Case> cases = {
      {"reviews_daily", "svg", "/api/reviews/graphs" + query(), "{}", bar, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"600\"",
       "<title>Daily &lt;reviews&gt; &amp; more</title>"},
      {"reviews_daily", "html", "/api/reviews/graphs" + query(), "{}", bar, std::string(kChartHtmlPrefix) + "<svg ", "<rect x="},
      {"publishing_heatmap", "svg", "/api/publishing/posting-times" + query("", "&heat=1"), "{}",
       R"({"type":"heatmap","labels":[],"datasets":[],"timezone":"Europe/Berlin","cells":[]})", "<svg ",
       "Europe/Berlin · last 18 months"},
      {"sales_geography", "svg", "/api/sales/geography" + query(), R"({"countries":[{"country_code":"DE","net":5}]})",
       bar, "<svg ", "Germany (DE): 5"},
  };
  for (const Case& c : cases) {
    ChartsFixture f;
    f.engine.model = c.model;
    f.answer(c.url, c.payload);
    std::vector<std::string> w = words({"get", c.chart, "--format", c.format});
    // Only the geography chart is asked for the map style.
    if (c.chart == "sales_geography") w.insert(w.end(), {"--type", "map"});
    Error e = f.run(w);
    ASSERT_FALSE(e) << c.chart << ": " << e.message();
    EXPECT_EQ(f.out.text().rfind(c.starts_with, 0), 0u) << f.out.text().substr(0, 300);
    EXPECT_NE(f.out.text().find(c.contains), std::string::npos) << c.chart << " " << c.format;
    // Every text format here ends in </svg> followed by one newline.
    EXPECT_EQ(f.out.text().substr(f.out.text().size() - 7), "</svg>\n") << "one newline after the drawing";
  }
}

TEST(ChartsOutput, PngGoesOutAsItIs) {
  ChartsFixture f;
  f.answer("/api/reviews/graphs" + query(), "{}");
  ASSERT_FALSE(f.run(words({"get", "reviews_daily", "--format", "png"})));
  // Decoding the whole of standard output as one image shows that nothing else was written with
  // it.
  auto png = charts::decode_png(f.out.text());
  ASSERT_TRUE(png) << "standard output is exactly one PNG, no newline after it";
  EXPECT_EQ(png->width, 1000);
  EXPECT_EQ(png->height, 600);
}

TEST(ChartsOutput, OutputFileIsNewAndHoldsTheBytesOnly) {
  ChartsFixture f;
  f.answer("/api/reviews/graphs" + query(), "{}");
  std::string path = f.dir.file("chart.json");
  // With --output, standard output stays empty.
  ASSERT_FALSE(f.run(words({"export", "reviews_daily", "--format", "json", "--output", path})));
  EXPECT_EQ(f.out.text(), "");
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  ASSERT_FALSE(content.str().empty());
  EXPECT_EQ(content.str().back(), '}') << "no newline in the file";
  ASSERT_TRUE(json::parse(content.str()));

  // A second export to the same path is refused and leaves the file alone.
  f.answer("/api/reviews/graphs" + query(), "{}");
  // The first run used up its stub, hence the second answer. The refusal is of kind
  // ErrorKind::Exist.
  Error e = f.run(words({"export", "reviews_daily", "--format", "svg", "--output", path}));
  ASSERT_TRUE(e);
  EXPECT_TRUE(e.is(ErrorKind::Exist)) << e.message();
  std::ifstream again(path);
  std::stringstream after;
  after << again.rdbuf();
  EXPECT_EQ(after.str(), content.str());
}

// The caption is written to the terminal over the drawing: the service's
// words in it can neither steer the terminal nor turn the line around.
TEST(ChartsShow, TheCaptionShowsTheServicesWordsAsPlainText) {
  struct Case {
    const char* document;
    const char* caption;
  };
  // An escape, a newline and bidirectional controls each come out as a space. Right-to-left
  // letters are kept, and a document that is not an object gives no caption.
  const Case cases[] = {
      {R"({"chart":{"title":"Wishlist development"},"project":"my-game","range":{"from":"2026-12-11","to":"2026-12-17"}})",
       "Wishlist development · my-game · 2026-12-11 to 2026-12-17"},
      {R"({"chart":{"title":"Visits\u001b[2J"},"project":"my\ngame"})", "Visits [2J · my game"},
      {R"({"chart":{"title":"abc\u202Eexe.txt"},"project":"\u2067my-game\u2069","range":{"from":"a\u202Ab","to":"c\u2068d"}})",
       "abc exe.txt ·  my-game  · a b to c d"},
      {R"({"chart":{"title":"שלום"}})", "שלום"},
      {R"([1])", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(chart_caption(c.document), c.caption) << c.document;
}

TEST(ChartsFailures, ScriptAndDrawingErrorsAreReturned) {
  {
    ChartsFixture f;
    // The engine's error reaches the caller unchanged.
    f.engine.build_failure = Error::plain("chart script interrupted: context deadline exceeded");
    f.answer("/api/reviews/graphs" + query(), "{}");
    Error e = f.run(words({"get", "reviews_daily"}));
    ASSERT_TRUE(e);
    EXPECT_EQ(e.message(), "chart script interrupted: context deadline exceeded");
  }
  {
    ChartsFixture f;
    // Labels without datasets or a type: the SVG renderer rejects this model and nothing is
    // written.
    f.engine.model = R"({"labels":[1,2]})";
    f.answer("/api/reviews/graphs" + query(), "{}");
    Error e = f.run(words({"get", "reviews_daily", "--format", "svg"}));
    ASSERT_TRUE(e) << "a model the renderer cannot read";
    EXPECT_EQ(f.out.text(), "");
  }
}

}  // namespace
}  // namespace tarn::commands
