/*
 * Tests the chart script host in two groups. The first group needs no script engine: event
 * filtering, definition JSON and decoding, and what Build and Definitions hand to a recording
 * engine. The second group runs real calls against the chart module named by
 * TARN_CHARTS_TEST_MODULE and its test scripts. All module-backed tests share the engine returned
 * by test_engine. Repeated loads of that same path are expected to succeed, while any other path
 * is refused once it is loaded. Those tests check isolation between calls, threads, deadlines and
 * cancellation.
 */
#include "charts/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::charts {
namespace {

using namespace std::chrono_literals;

// ---- Without the engine ---------------------------------------------------

TEST(FilterEvents, KeepsEventsThatOverlapTheRange) {
  // One event placed alone in an answer, and whether FilterEvents should keep it for the range
  // 2024-05-01..2024-05-31.
  struct Case {
    const char* name;
    const char* event;
    bool kept;
  };
  // The cases pin the rules: an event needs date or startDate, and an endDate alone is dropped.
  // startDate is used over date. A missing endDate falls back to the start. Only the first ten
  // bytes count, so "2024-05-31T23:00:00Z" is kept while the nine-byte "2024-5-3" and a number are
  // dropped.
  const Case cases[] = {
      {"date inside", R"({"date":"2024-05-03"})", true},
      {"span overlapping the start", R"({"startDate":"2024-04-28","endDate":"2024-05-02"})", true},
      {"span overlapping the end", R"({"startDate":"2024-05-30","endDate":"2024-06-02"})", true},
      {"span around the range", R"({"startDate":"2024-04-01","endDate":"2024-06-30"})", true},
      {"first day", R"({"date":"2024-05-01"})", true},
      {"last day, as a timestamp", R"({"date":"2024-05-31T23:00:00Z"})", true},
      {"only an end date before the range", R"({"endDate":"2024-04-30"})", false},
      {"only an end date inside (no start)", R"({"endDate":"2024-05-10"})", false},
      {"date after the range", R"({"date":"2024-06-01"})", false},
      {"span before the range", R"({"startDate":"2024-04-01","endDate":"2024-04-30"})", false},
      {"start date wins over date", R"({"date":"2024-05-03","startDate":"2024-06-03"})", false},
      {"end falls back to the start date", R"({"date":"2024-04-01","startDate":"2024-05-03"})", true},
      {"date shorter than 10 bytes", R"({"date":"2024-5-3"})", false},
      {"date that is not a text", R"({"date":20240503})", false},
      {"no dates", R"({"title":"Launch"})", false},
      {"null event", "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Wraps the event as {"events":[event]}. For the "null" case this gives [null], which must be
    // dropped without failing the whole answer.
    std::string answer = std::string(R"({"events":[)") + c.event + "]}";
    auto kept = FilterEvents(answer, "2024-05-01", "2024-05-31");
    ASSERT_TRUE(kept) << kept.error().message();
    ASSERT_EQ(kept->size(), c.kept ? 1u : 0u);
    if (c.kept) {
      // Comparing both encodings checks that the kept event is the whole original object, not a
      // copy with fewer properties.
      EXPECT_EQ(json::encode((*kept)[0]), json::encode(*json::parse(c.event)));
    }
  }
}

// Out-of-range events are removed without reordering the rest. Other answer properties such as
// "total" are ignored.
TEST(FilterEvents, KeepsOrderAndWholeEvents) {
  auto kept = FilterEvents(
      R"({"events":[{"date":"2024-05-09","title":"B","tags":["x"]},{"date":"2024-07-01"},{"date":"2024-05-02","title":"A"}],"total":3})",
      "2024-05-01", "2024-05-31");
  ASSERT_TRUE(kept);
  // The expected text has "tags" before "title", although the input had them the other way round,
  // because json::encode writes object keys in sorted order.
  EXPECT_EQ(json::encode(json::Value(*kept)),
            R"([{"date":"2024-05-09","tags":["x"],"title":"B"},{"date":"2024-05-02","title":"A"}])");
}

// A missing or null "events" and a null answer all count as no events rather than as errors.
TEST(FilterEvents, AnswersWithoutEventsGiveAnEmptyList) {
  for (const char* answer : {R"({"events":[]})", R"({"events":null})", "{}", "null"}) {
    SCOPED_TRACE(answer);
    auto kept = FilterEvents(answer, "2024-05-01", "2024-05-31");
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_TRUE(kept->empty());
  }
}

// Rejected are empty or truncated text, "events" that is not an array, an event that is neither an
// object nor null, and a top-level array instead of an object.
TEST(FilterEvents, RejectsMalformedAnswers) {
  for (const char* answer : {"", "{", R"({"events":{}})", R"({"events":["2024-05-03"]})", "[]"}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(FilterEvents(answer, "2024-05-01", "2024-05-31"));
  }
}

// Without lists, only the five text fields appear, in that fixed order. With lists, each follows
// in its own place, and setting objects pass through unchanged apart from key order.
TEST(Definition, JsonKeepsFieldOrderAndLeavesOutEmptyLists) {
  Definition bare{"sales_units", "Units sold", "Gross Steam units sold over time.",
                  "/api/impact/sales-timeline-data", "bar", {}, {}, {}, {}};
  EXPECT_EQ(json::encode(to_json(bare)),
            R"({"id":"sales_units","title":"Units sold","description":"Gross Steam units sold over time.",)"
            R"("endpoint":"/api/impact/sales-timeline-data","defaultType":"bar"})");

  Definition full = bare;
  full.settings = {*json::parse(R"({"label":"Timeline events","key":"timeline_events"})")};
  full.required_parameters = {"country"};
  full.catalog_ids = {"sales_units_api"};
  full.supported_types = {"bar", "line"};
  EXPECT_EQ(json::encode(to_json(full)),
            R"({"id":"sales_units","title":"Units sold","description":"Gross Steam units sold over time.",)"
            R"("endpoint":"/api/impact/sales-timeline-data","defaultType":"bar",)"
            R"("settings":[{"key":"timeline_events","label":"Timeline events"}],)"
            R"("requiredParameters":["country"],"catalogIds":["sales_units_api"],"supportedTypes":["bar","line"]})");
}

// Each wrong shape must fail with a message that starts with "cannot decode chart definitions";
// rfind(prefix, 0) == 0 is the prefix check. The shapes are text that is not JSON, an object
// instead of a list, a numeric id, a text where a list belongs, a setting that is not an object,
// and a list element that is not an object.
TEST(Definition, DecodingRejectsWrongShapes) {
  for (const char* text : {"undefined", "{}", R"([{"id":7}])", R"([{"id":"a","supportedTypes":"bar"}])",
                           R"([{"id":"a","settings":[1]}])", "[1]"}) {
    SCOPED_TRACE(text);
    auto decoded = decode_definitions(text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message().rfind("cannot decode chart definitions", 0), 0u)
        << decoded.error().message();
  }
}

// Records what the host asks of the engine, runs nothing.
class RecordingEngine : public Engine {
 public:
  // Mutable because evaluate is a const override. Only the last call's options and globals are
  // kept, and calls counts every call.
  mutable int calls = 0;
  mutable std::string options;
  mutable std::vector<Global> globals;

  Result<std::string> evaluate(const ContextPtr&, std::string_view options_json, const std::vector<Global>& g,
                               std::string_view) const override {
    ++calls;
    options = options_json;
    globals = g;
    // Both Build and Definitions accept an empty JSON array, as the asserts below require.
    return std::string("[]");
  }
};

TEST(Build, InvalidPayloadFailsBeforeAnyScriptRuns) {
  RecordingEngine engine;
  // The payloads cover empty and blank text, truncated JSON, a bare word, two values in a row and
  // single-quoted keys. None may reach the engine, so calls must stay 0.
  for (const char* payload : {"", " ", "{", "nope", "{} {}", "{'a':1}"}) {
    SCOPED_TRACE(payload);
    auto model = Build(engine, Context::background(), "steam_store_visits", payload, "", "", "", std::nullopt);
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().message(), "invalid chart payload");
  }
  EXPECT_EQ(engine.calls, 0);
}

TEST(Build, HandsOptionsAndInputsToTheScripts) {
  RecordingEngine engine;
  std::map<std::string, std::string> settings{{"timeline_events", "on"}, {"breakdown", "channel"}};
  ASSERT_TRUE(Build(engine, Context::background(), "social_likes", R"({"rows":[]})", "2024-05-01", "2024-05-31",
                    "week", settings));
  // Settings are written with sorted keys, so breakdown comes before timeline_events whatever
  // order the map was filled in.
  EXPECT_EQ(engine.options,
            R"({"from":"2024-05-01","to":"2024-05-31","granularity":"week","settings":{"breakdown":"channel","timeline_events":"on"}})");
  // Build passes two globals: the chart id and the payload exactly as given, not re-encoded.
  ASSERT_EQ(engine.globals.size(), 2u);
  EXPECT_EQ(engine.globals[0].name, "tarnChartID");
  EXPECT_EQ(engine.globals[0].value, "social_likes");
  EXPECT_EQ(engine.globals[1].name, "tarnPayloadJSON");
  EXPECT_EQ(engine.globals[1].value, R"({"rows":[]})");

  // An empty settings map is encoded as {}, while no settings at all gives null, as Definitions
  // shows below with no globals.
  ASSERT_TRUE(Build(engine, Context::background(), "x", "null", "", "", "", std::map<std::string, std::string>{}));
  EXPECT_EQ(engine.options, R"({"from":"","to":"","granularity":"","settings":{}})");

  ASSERT_TRUE(Definitions(engine, Context::background()));
  EXPECT_EQ(engine.options, R"({"from":"","to":"","granularity":"","settings":null})");
  EXPECT_TRUE(engine.globals.empty());
}

// ---- With the chart module and the test scripts of engine/testdata/js -----

const Engine& test_engine() {
  auto engine = module_engine(TARN_CHARTS_TEST_MODULE);
  if (!engine) {
    ADD_FAILURE() << engine.error().message();
    std::abort();
  }
  return **engine;
}

// Fixed range May 2024, no granularity and no settings; the payload defaults to an empty object.
Result<std::string> build(const ContextPtr& ctx, std::string_view id, std::string_view payload = "{}") {
  return Build(test_engine(), ctx, id, payload, "2024-05-01", "2024-05-31", "", std::nullopt);
}

TEST(ModuleEngine, LoadErrors) {
  // A path that does not exist fails with the loader's prefix.
  auto missing = module_engine("/nonexistent/libtarn-charts.so");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("cannot load the chart engine: ", 0), 0u);

  // A library that loads but is not a chart module is refused with a mismatch message.
  auto foreign = module_engine("libm.so.6");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message(), "the chart engine libm.so.6 does not match this tarn");

  // Loads the test module first, whatever order the tests run in, so the next load of a different
  // path must be refused, naming the loaded one.
  test_engine();
  auto second = module_engine("/another/libtarn-charts.so");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), std::string("another chart engine is already loaded: ") + TARN_CHARTS_TEST_MODULE);
}

TEST(ScriptHost, DefinitionsCompleteTheSupportedTypes) {
  auto definitions = Definitions(test_engine(), Context::background());
  ASSERT_TRUE(definitions) << definitions.error().message();
  std::vector<std::string> listed;
  for (const auto& d : *definitions) {
    std::string types;
    for (const auto& t : d.supported_types) types += (types.empty() ? "" : ",") + t;
    listed.push_back(d.id + ":" + types);
  }
  // The scripts' order; no types means bar and line; the sales and Reddit Ads
  // geography charts get bar and map whatever the script declares.
  std::vector<std::string> expected = {
      "steam_store_visits:bar,line", "wishlist_geography:bar,map", "sales_geography:bar,map",
      "reddit_ads_geography:bar,map", "publishing_heatmap:heatmap", "wishlists_country:bar,line",
  };
  // Keeps only the first six entries, because the test scripts define further charts (echo, deep
  // and others used below) after them. If there were fewer than six, the padding with empty
  // strings would make the comparison fail.
  listed.resize(expected.size());
  EXPECT_EQ(listed, expected);

  // Script-only properties (tab, view, allowedHeights, rollupMode, adapter) stay behind.
  EXPECT_EQ(json::encode(to_json((*definitions)[0])),
            R"({"id":"steam_store_visits","title":"Steam Store Visits","description":"Steam Store visits over time.",)"
            R"("endpoint":"/api/steam-page/chart-data","defaultType":"line","settings":[{"control":"toggle",)"
            R"("defaultValue":"off","description":"Switch Timeline events.","key":"timeline_events",)"
            R"("label":"Timeline events","options":[{"label":"Off","value":"off"},{"label":"On","value":"on"}],)"
            R"("toggleLabel":"Enable Timeline events"}],"supportedTypes":["bar","line"]})");
  // The sixth definition shows requiredParameters and catalogIds passing through. There is no
  // "settings" key because its list is empty.
  EXPECT_EQ(json::encode(to_json((*definitions)[5])),
            R"({"id":"wishlists_country","title":"Wishlists country trend","description":"Country drilldown. Requires --country.",)"
            R"("endpoint":"/api/wishlists/geography/country-timeseries","defaultType":"line",)"
            R"("requiredParameters":["country"],"catalogIds":["wishlists_geography_country_timeseries_api"],)"
            R"("supportedTypes":["bar","line"]})");
}

TEST(ScriptHost, PreludeAnswersTheScriptsFromTheOptions) {
  std::map<std::string, std::string> settings{{"breakdown", "channel"}};
  // The non-ASCII text in the payload checks that UTF-8 survives the trip into the script and
  // back.
  auto model = Build(test_engine(), Context::background(), "echo", R"({"rows":[1,"é😀"]})", "2024-05-01",
                     "2024-05-31", "", settings);
  ASSERT_TRUE(model) << model.error().message();
  // The default type comes first; functions and undefined drop out, NaN is
  // null, Maps (nested too) become objects.
  EXPECT_EQ(*model,
            R"({"type":"bar","labels":[],"datasets":[],"payload":{"rows":[1,"é😀"]},"granularity":"day",)"
            R"("from":"2024-05-01","to":"2024-05-31","otherInput":null,"breakdown":"channel",)"
            R"("absentSetting":true,"inheritedSetting":true,"style":"","windowIsGlobal":true,)"
            R"("palette":"#fb7185","calendarRegistered":false,"yTickFormatter":null,"ratio":null,)"
            R"J("byRegion":{"eu":1,"us":{"ny":2}},"nested":{"sources":{"2024-05-01":[{"source":"(direct)","visits":3}]}}})J");

  // With no settings at all, breakdown is absent. With an empty from, string_or("?") tells an
  // empty text apart from a missing key.
  auto weekly = Build(test_engine(), Context::background(), "echo", "{}", "", "", "week", std::nullopt);
  ASSERT_TRUE(weekly) << weekly.error().message();
  auto value = json::parse(*weekly);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->find("granularity")->string_or(), "week");
  EXPECT_EQ(value->find("from")->string_or("?"), "");
  EXPECT_EQ(value->find("breakdown"), nullptr);  // no settings at all
}

TEST(ScriptHost, PreludeDefinesOnlyTheBrowserStandIns) {
  // Globals beyond the language's own, and the browser objects that must not exist.
  constexpr std::string_view expression = R"JS(JSON.stringify({
    added: Object.getOwnPropertyNames(globalThis).filter(function (name) {
      return ["AggregateError", "Array", "ArrayBuffer", "BigInt", "BigInt64Array", "BigUint64Array", "Boolean",
        "DataView", "Date", "Error", "EvalError", "Float32Array", "Float64Array", "Function", "Infinity",
        "Int16Array", "Int32Array", "Int8Array", "InternalError", "Intl", "JSON", "Map", "Math", "NaN", "Number",
        "Object", "Promise", "Proxy", "RangeError", "ReferenceError", "Reflect", "RegExp", "Set", "String",
        "Symbol", "SyntaxError", "TypeError", "URIError", "Uint16Array", "Uint32Array", "Uint8Array",
        "Uint8ClampedArray", "WeakMap", "WeakSet", "WebAssembly", "decodeURI", "decodeURIComponent",
        "encodeURI", "encodeURIComponent", "escape", "eval", "globalThis", "isFinite", "isNaN", "parseFloat",
        "parseInt", "undefined", "unescape", "SharedArrayBuffer", "Atomics", "WeakRef",
        "FinalizationRegistry"].indexOf(name) < 0;
    }).sort(),
    browser: ["console", "setTimeout", "setInterval", "queueMicrotask", "fetch", "XMLHttpRequest", "Chart",
      "navigator", "location", "print", "require"].filter(function (name) { return typeof globalThis[name] !== "undefined"; })
  }))JS";
  // Runs an expression directly with all-empty options and one global. tarnChartID then appears
  // among the added names, so globals become properties of the global object.
  auto result = test_engine().evaluate(Context::background(), encode_options({}), {{"tarnChartID", "x"}}, expression);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result,
            R"({"added":["TarnChartUtils","TarnDashboardChartCards","TarnTimelineCalendar","document",)"
            R"("getComputedStyle","getPanelGranularity","tarnChartID","tarnOptions","tarnOptionsJSON","window",)"
            R"("wishlistBentoGetCardSettingValue"],"browser":[]})");
}

TEST(ScriptHost, ModelResultsAndFailures) {
  struct Case {
    const char* id;
    const char* payload;
    // When ok is false, this holds the expected start of the error message instead of the model.
    const char* model;  // or the start of the error
    bool ok;
  };
  // The cases cover four outcomes. typed shows the model's own type overriding the default. deep
  // shows a nesting depth of 1000 still comes back. recurse shows the engine's recursion error
  // surfaces as the message. An unknown id fails inside the scripts, not in the host.
  const Case cases[] = {
      {"typed", "{}", R"({"type":"line","labels":["a"]})", true},  // the model's own type wins
      {"deep", R"({"depth":1000})", R"({"type":"bar","depth":1000})", true},
      {"jobs", "null", R"({"type":"line","jobsRan":true})", true},  // promise jobs of the scripts ran
      {"recurse", "{}", "InternalError: too much recursion", false},
      {"no_such_chart", "{}", "TypeError: definition is undefined", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto model = build(Context::background(), c.id, c.payload);
    if (c.ok) {
      ASSERT_TRUE(model) << model.error().message();
      EXPECT_EQ(*model, c.model);
    } else {
      ASSERT_FALSE(model);
      EXPECT_EQ(model.error().message().rfind(c.model, 0), 0u) << model.error().message();
    }
  }
}

TEST(ScriptHost, ExceptionTextNamesTheScript) {
  auto result = test_engine().evaluate(Context::background(), encode_options({}), {},
                                       "TarnDashboardChartCards.model('nope', {})");
  ASSERT_FALSE(result);
  // The message includes the script's file name followed by a position, so only the text up to
  // that colon is fixed.
  EXPECT_EQ(result.error().message().rfind("Error: Unknown chart: nope at js/dashboard-chart-cards.js:", 0), 0u)
      << result.error().message();

  // An expression that does not parse fails with the engine's SyntaxError text.
  auto syntax = test_engine().evaluate(Context::background(), encode_options({}), {}, "(");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().message().rfind("SyntaxError: ", 0), 0u) << syntax.error().message();
}

TEST(ScriptHost, InvalidUtf8ReadsAsReplacementCharacters) {
  // The payload passes Build's JSON check despite the bytes \xff and \xc3 (a truncated sequence).
  // Inside the script each becomes U+FFFD, so the echo holds two EF BF BD triples.
  auto echo = Build(test_engine(), Context::background(), "echo", "[\"a\xff\xc3\"]", "", "", "", std::nullopt);
  ASSERT_TRUE(echo) << echo.error().message();
  auto value = json::parse(*echo);
  ASSERT_TRUE(value);
  EXPECT_EQ(json::encode(*value->find("payload")), "[\"a\xEF\xBF\xBD\xEF\xBF\xBD\"]");
}

// Four threads each make five calls with their own depths, t*10+i+1; for example, thread 2's
// fourth call uses 24. Each thread's results must be exactly its own sequence, so no call may
// answer with another thread's payload.
TEST(ScriptHost, CallsFromSeveralThreadsAreServedOneAtATime) {
  std::vector<std::thread> threads;
  std::vector<std::string> results(4);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string payload = R"({"depth":)" + std::to_string(t * 10 + static_cast<size_t>(i) + 1) + "}";
        auto model = build(Context::background(), "deep", payload);
        results[t] += model ? *model : model.error().message();
        results[t] += "\n";
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < results.size(); ++t) {
    std::string expected;
    for (int i = 0; i < 5; ++i) {
      expected += R"({"type":"bar","depth":)" + std::to_string(t * 10 + static_cast<size_t>(i) + 1) + "}\n";
    }
    EXPECT_EQ(results[t], expected);
  }
}

TEST(ScriptHost, NothingCarriesOverBetweenCalls) {
  // The mutate chart runs first, so the state chart below can report whether its changes survived.
  auto mutated = build(Context::background(), "mutate");
  ASSERT_TRUE(mutated) << mutated.error().message();
  auto state = build(Context::background(), "state");
  ASSERT_TRUE(state) << state.error().message();
  // leaked "undefined", polluted "clean" and the palette value must be what a fresh instance
  // reports, showing that the previous run left nothing behind.
  EXPECT_EQ(*state, R"({"type":"bar","leaked":"undefined","polluted":"clean","palette":"#22d3ee"})");
}

TEST(ScriptHost, ManyCallsInOneProcess) {
  // Finished instances must be collected, or the engine's heap runs out.
  for (int i = 0; i < 300; ++i) {
    auto state = build(Context::background(), "state");
    ASSERT_TRUE(state) << "call " << i << ": " << state.error().message();
  }
}

TEST(ScriptHost, DeadlineStopsEndlessScripts) {
  for (const char* id : {"loop", "async_loop"}) {
    SCOPED_TRACE(id);
    auto started = std::chrono::steady_clock::now();
    // A 200 ms deadline must stop both a plain endless loop and one that runs in promise jobs.
    auto model = build(Context::with_timeout(Context::background(), 200ms), id);
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().message(), "chart script interrupted: context deadline exceeded");
    EXPECT_TRUE(model.error().is(ErrorKind::DeadlineExceeded));
    // The elapsed-time check shows the run was stopped by the deadline, not failed early.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    // The engine goes on serving fresh instances.
    EXPECT_TRUE(build(Context::background(), "state"));
  }
}

TEST(ScriptHost, CancellationStopsTheRun) {
  auto root = Context::background();
  // The child context has a one-hour timeout, so only the parent's cancellation can stop the loop
  // within the test.
  auto ctx = Context::with_timeout(root, 1h);
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    root->cancel();  // as the interrupt signal does
  });
  auto model = build(ctx, "loop");
  canceller.join();
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error().message(), "chart script interrupted: context canceled");
  EXPECT_TRUE(model.error().is(ErrorKind::Cancelled));

  // A context that is done already stops the run before it starts.
  auto definitions = Definitions(test_engine(), ctx);
  ASSERT_FALSE(definitions);
  EXPECT_EQ(definitions.error().message(), "chart script interrupted: context canceled");
}

}  // namespace
}  // namespace tarn::charts
