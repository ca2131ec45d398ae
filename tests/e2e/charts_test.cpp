// `tarn charts` with the real binary, the real chart scripts and tarn-mock's
// sample games: the list, charts of each kind of drawing, the four export
// formats (PNG read back with libpng) and the output file rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/raster/test_png_decoder.h"
#include "commands/charts/chart_document.h"
#include "commands/charts/chart_options.h"
#include "json/encode.h"
#include "json/parse.h"
#include "support/error_envelope.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"

namespace tarn::e2e {
namespace {

using json::Value;

// Reads the whole file as raw bytes, so an exported PNG or a file without a trailing newline comes
// back unchanged for byte comparisons; a file that cannot be opened yields an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A range after my-game's release, with a festival and the release in it.
const std::vector<std::string> kRange = {"--project", "my-game", "--from", "2025-10-06", "--to", "2025-11-30"};
// The query every range chart is expected to send for kRange. Keys appear in alphabetical order,
// so an added parameter such as heat=1 or country=DE must land at its sorted place in the expected
// strings below. It asks for days whatever the requested granularity.
const std::string kQuery = "end_date=2025-11-30&granularity=day&previews=defer&product=my-game&start_date=2025-10-06";

// Appends kRange after the given words, so project and dates always come last on the command line.
std::vector<std::string> with_range(std::vector<std::string> words) {
  words.insert(words.end(), kRange.begin(), kRange.end());
  return words;
}

// Each test gets its own MockServer and a TarnEnv aimed at its URL; tarn.env changes made inside a
// test, such as LD_LIBRARY_PATH, last for the rest of that test.
class ChartsE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override {
    // Stops the test before any run if the mock server did not start, since every later
    // expectation would fail for that reason alone.
    ASSERT_TRUE(mock.running());
    tarn.env["TARN_TOKEN"] = mock.new_session().access_token;
    // Sets the mock's today to 2026-01-15, later than the whole of kRange.
    mock.settings(json::Object{{"today", "2026-01-15"}});
  }

  // Runs a command that must succeed quietly: exit code 0, nothing on standard error, and JSON on
  // standard output. When parsing fails it returns a default Value, after EXPECT_TRUE has reported
  // the first 500 characters of the output.
  Value document(const std::vector<std::string>& words) {
    ProcessResult r = tarn.run(words);
    EXPECT_EQ(r.exit_code, 0) << ::testing::PrintToString(words) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    auto doc = json::parse(r.out);
    EXPECT_TRUE(doc) << r.out.substr(0, 500);
    return doc ? *doc : Value();
  }

  // The query of the only request to `path`.
  std::string query_of(const std::string& path) {
    auto sent = mock.requests_to("GET", path);
    EXPECT_EQ(sent.size(), 1u) << path;
    // Reports a request count other than one, then returns "" when nothing was sent, or else the
    // query of the first request.
    return sent.empty() ? "" : std::string(sent[0].find("query")->as_string());
  }
};

TEST_F(ChartsE2E, ListNeedsNoServiceAndIgnoresWhatFollows) {
  ProcessResult plain = tarn.run({"charts"});
  ProcessResult listed = tarn.run({"charts", "list", "anything"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  // The bare command and list with an extra word must print identical output, so anything after
  // list is ignored.
  EXPECT_EQ(plain.out, listed.out);
  auto doc = json::parse(plain.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("contract")->as_string(), "tarn.charts.v1");
  const json::Array& charts = doc->find("charts")->as_array();
  ASSERT_EQ(charts.size(), 29u);
  EXPECT_EQ(charts.front().find("id")->as_string(), "wishlist_geography");
  EXPECT_EQ(charts.back().find("id")->as_string(), "sales_country");
  // rfind with position 0 only matches at the start, so this checks that the attribution begins
  // with this sentence and allows more text after it.
  EXPECT_EQ(doc->find("map_attribution")->as_string().rfind(
                "Offline map geometry: world-atlas 2.0.2, derived from Natural Earth public-domain data.\n", 0),
            0u);
  // No request reached the mock, so the list is built without the service.
  EXPECT_TRUE(mock.requests().empty());
}

TEST_F(ChartsE2E, BarChart) {
  Value doc = document(with_range({"charts", "get", "reviews_daily", "--granularity", "week"}));
  EXPECT_EQ(query_of("/api/reviews/graphs"), kQuery) << "days are asked for, whatever the granularity";
  const Value& model = *doc.find("model");
  EXPECT_EQ(model.find("type")->as_string(), "bar");
  // Weeks from Monday 2025-10-06 to the one holding 2025-11-30.
  ASSERT_EQ(model.find("labels")->as_array().size(), 8u);
  EXPECT_EQ(model.find("labels")->as_array()[0].as_string(), "2025-10-06");
  EXPECT_EQ(json::encode(*doc.find("range")),
            R"({"from":"2025-10-06","granularity":"week","timezone":"UTC","to":"2025-11-30"})");
  EXPECT_EQ(doc.find("project")->as_string(), "my-game");
  EXPECT_EQ(doc.find("provenance")->find("host")->as_string(), mock.url());
  EXPECT_TRUE(doc.find("events")->is_null());
  // Positive and negative reviews after the release, none before.
  double positive = 0;
  // Non-numeric points count as zero, so gaps in the series do not break the sum.
  for (const Value& v : model.find("datasets")->as_array()[0].find("data")->as_array()) positive += v.is_number() ? v.as_number() : 0;
  EXPECT_GT(positive, 0);
  // The first day, 2025-10-06, lies before the release on 2025-11-20, so its positive count must
  // be zero.
  EXPECT_EQ(model.find("datasets")->as_array()[0].find("data")->as_array()[0], Value(0));
}

TEST_F(ChartsE2E, LineChartWithEverySetting) {
  Value doc = document(with_range({"charts", "get", "steam_store_visits", "--setting", "breakdown=utm", "--setting",
                                   "sales_per_visit_line=on", "--setting", "wishlist_per_visit_line=on", "--setting",
                                   "timeline_events=on"}));
  // Each of the three endpoints must receive exactly one request with the same day query, one for
  // the chart and one for each enabled setting.
  EXPECT_EQ(query_of("/api/steam-page/chart-data"), kQuery);
  EXPECT_EQ(query_of("/api/impact/sales-timeline-data"), kQuery);
  EXPECT_EQ(query_of("/api/timeline/events"), kQuery);
  const Value& model = *doc.find("model");
  EXPECT_EQ(model.find("type")->as_string(), "line");
  // 56 labels, one per day of kRange, because this chart keeps daily points.
  EXPECT_EQ(model.find("labels")->as_array().size(), 56u);
  std::vector<std::string> labels;
  for (const Value& d : model.find("datasets")->as_array()) labels.emplace_back(d.find("label")->as_string());
  // The order of the datasets is part of the expected result, not only the set of labels.
  EXPECT_EQ(labels, (std::vector<std::string>{"Visits", "UTM tracked", "Tracked visits", "Wishlist per visit",
                                              "Sales per visit"}));
  EXPECT_TRUE(doc.find("source")->find("salesTimeline")->is_object()) << "the sales timeline joins the source";
  // The festival of 2025-10-13 and the release of 2025-11-20.
  EXPECT_EQ(json::encode(*doc.find("events")),
            R"([{"endDate":"2025-10-19","id":"evt_my-game_8","kind":"festival","name":"Next Fest return with new demo",)"
            R"("startDate":"2025-10-13"},{"date":"2025-11-20","id":"evt_my-game_release","kind":"release",)"
            R"("name":"Release on Steam"}])");
  // The events placed on the chart are the same list as the document's top-level events.
  EXPECT_EQ(*model.find("events"), *doc.find("events"));
  // The expected text lists the keys in alphabetical order, not in the order the --setting flags
  // were given.
  EXPECT_EQ(json::encode(*doc.find("settings")),
            R"({"breakdown":"utm","sales_per_visit_line":"on","timeline_events":"on","wishlist_per_visit_line":"on"})");
}

TEST_F(ChartsE2E, Heatmap) {
  Value doc = document(with_range({"charts", "get", "publishing_heatmap"}));
  EXPECT_EQ(query_of("/api/publishing/posting-times"),
            "end_date=2025-11-30&granularity=day&heat=1&previews=defer&product=my-game&start_date=2025-10-06");
  const Value& model = *doc.find("model");
  EXPECT_EQ(model.find("type")->as_string(), "heatmap");
  EXPECT_EQ(model.find("date_filter_applied")->as_bool(), false);
  EXPECT_EQ(model.find("timezone")->as_string(), "Europe/Berlin");
  // 7 weekdays times 19 scored hours gives 133 cells, so 24 - 19 = 5 hours of each day have no
  // cell.
  EXPECT_EQ(model.find("cells")->as_array().size(), 7u * 19u) << "night hours are not scored";
}

TEST_F(ChartsE2E, MapChart) {
  Value doc = document(with_range({"charts", "get", "sales_geography", "--type", "map"}));
  const Value& model = *doc.find("model");
  EXPECT_EQ(model.find("type")->as_string(), "map");
  EXPECT_EQ(model.find("projection")->as_string(), "Natural Earth 1");
  // A map model carries countries in place of labels and datasets. It holds every country from the
  // source, which must be more than 8.
  EXPECT_EQ(model.find("labels"), nullptr);
  EXPECT_EQ(model.find("datasets"), nullptr);
  ASSERT_TRUE(model.find("countries")->is_array());
  EXPECT_GT(model.find("countries")->as_array().size(), 8u) << "every reported country, not the top eight";
  EXPECT_EQ(*model.find("countries"), *doc.find("source")->find("countries"));

  // Asking the same chart for pie fails with exit code 1 and lists the types it does support.
  ProcessResult pie = tarn.run(with_range({"charts", "get", "sales_geography", "--type", "pie"}));
  EXPECT_EQ(pie.exit_code, 1);
  EXPECT_EQ(error_message(pie), "unsupported type \"pie\" for sales_geography; supported: [bar map]");
}

TEST_F(ChartsE2E, ForecastAndCountryTrendAskForMore) {
  Value forecast = document(with_range({"charts", "get", "launch_forecast"}));
  EXPECT_EQ(query_of("/api/financials/outstanding"), kQuery);
  EXPECT_GT(forecast.find("source")->find("forecast_wishlists")->as_number(), 1000);
  EXPECT_EQ(forecast.find("model")->find("labels")->as_array().size(), 12u);

  // A three-letter code and a missing --country are both rejected with their own messages.
  ProcessResult usa = tarn.run(with_range({"charts", "get", "wishlists_country", "--country", "usa"}));
  EXPECT_EQ(error_message(usa), "--country requires a two-letter code on a country trend");
  ProcessResult none = tarn.run(with_range({"charts", "get", "wishlists_country"}));
  EXPECT_EQ(error_message(none), "wishlists_country requires --country (ISO alpha-2 code)");
  Value de = document(with_range({"charts", "get", "wishlists_country", "--country", "de"}));
  // The lowercase de is sent and reported as DE. country sorts before end_date, so it leads the
  // query.
  EXPECT_EQ(query_of("/api/wishlists/geography/country-timeseries"), "country=DE&" + kQuery);
  EXPECT_EQ(de.find("model")->find("country")->as_string(), "DE");
}

TEST_F(ChartsE2E, ExportFormatsToNewFiles) {
  struct Case {
    std::string chart;
    std::vector<std::string> extra;
    std::string format;
    int width;
    int height;
  };
  // width and height matter only for png cases and are 0 otherwise. The heatmap is the one PNG
  // taller than 600.
  const std::vector<Case> cases = {
      {"reviews_daily", {}, "png", 1000, 600},
      {"publishing_heatmap", {}, "png", 1000, 680},
      {"wishlist_geography", {"--type", "map"}, "png", 1000, 600},
      {"steam_store_visits", {}, "svg", 0, 0},
      {"steam_store_visits", {}, "html", 0, 0},
      {"steam_store_visits", {}, "json", 0, 0},
  };
  for (const Case& c : cases) {
    std::string path = tarn.path(c.chart + "." + c.format);
    std::vector<std::string> words = with_range({"charts", "export", c.chart, "--format", c.format, "--output", path});
    // The extra words go after --output and kRange, so option order on the command line does not
    // matter for --type.
    words.insert(words.end(), c.extra.begin(), c.extra.end());
    ProcessResult r = tarn.run(words);
    ASSERT_EQ(r.exit_code, 0) << c.chart << " " << c.format << "\n" << r.err;
    EXPECT_EQ(r.out, "") << "nothing is printed with --output";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits. A new export must be readable and writable by
    // its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string bytes = read_all(path);
    if (c.format == "png") {
      auto png = charts::decode_png(bytes);
      ASSERT_TRUE(png) << c.chart;
      EXPECT_EQ(png->width, c.width);
      EXPECT_EQ(png->height, c.height);
      // The pixel at (5, 5) lies in the corner margin and must have the background colour.
      EXPECT_EQ(png->at(5, 5), (charts::Rgba{0x11, 0x18, 0x27, 255})) << "the dark background";
    } else if (c.format == "svg") {
      EXPECT_EQ(bytes.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"600\"", 0), 0u);
      // Its last six bytes are </svg>, so a file export has no trailing newline. Standard output
      // adds one, as the test below shows.
      EXPECT_EQ(bytes.substr(bytes.size() - 6), "</svg>") << "no newline in the file";
    } else if (c.format == "html") {
      // The HTML file is kChartHtmlPrefix followed directly by the SVG element.
      EXPECT_EQ(bytes.rfind(std::string(commands::kChartHtmlPrefix) + "<svg ", 0), 0u);
      EXPECT_EQ(bytes.substr(bytes.size() - 6), "</svg>");
    } else {
      auto doc = json::parse(bytes);
      ASSERT_TRUE(doc);
      EXPECT_EQ(doc->find("chart")->find("id")->as_string(), "steam_store_visits");
      // The JSON file also ends at its closing brace, with no newline after it.
      EXPECT_EQ(bytes.back(), '}');
    }

    // The same export again is refused and leaves the file as it was.
    ProcessResult again = tarn.run(words);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(error_message(again).find("file exists"), std::string::npos) << error_message(again);
    EXPECT_NE(error_message(again).find(path), std::string::npos);
    EXPECT_EQ(read_all(path), bytes);
  }
}

TEST_F(ChartsE2E, PngToStandardOutputAsItIs) {
  ProcessResult r = tarn.run(with_range({"charts", "get", "sales_units", "--format", "png", "--granularity", "month"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole of standard output is handed to decode_png, so it must hold the PNG image alone.
  auto png = charts::decode_png(r.out);
  ASSERT_TRUE(png) << "exactly one PNG, no newline after it";
  EXPECT_EQ(png->width, 1000);
  ProcessResult svg = tarn.run(with_range({"charts", "get", "sales_units", "--format", "svg"}));
  ASSERT_EQ(svg.exit_code, 0) << svg.err;
  // An SVG printed to standard output ends with </svg> and a single newline.
  EXPECT_EQ(svg.out.substr(svg.out.size() - 7), "</svg>\n");
}

TEST_F(ChartsE2E, FailuresAndWhenTheyHappen) {
  struct Case {
    std::vector<std::string> words;
    int exit_code;
    std::string message;
    bool reaches_service;
  };
  // The first four cases fail while the command line is checked, before any request. The last
  // reaches the service, whose 404 body appears verbatim in the message.
  const std::vector<Case> cases = {
      {{"charts", "get"}, 1, commands::kChartsUsage, false},
      {{"charts", "get", "nope"}, 1, "unknown chart \"nope\"; run tarn charts list", false},
      {{"charts", "export", "reviews_daily", "--format", "svg"}, 1, "charts export requires --output", false},
      {with_range({"charts", "get", "steam_store_visits", "--setting", "breakdown=week"}), 1,
       "unsupported setting breakdown=week for steam_store_visits; run tarn charts list", false},
      {{"charts", "get", "reviews_daily", "--project", "nope-game", "--days", "3"}, 1,
       "Tarn API 404 Not Found: {\"error\":{\"code\":\"project_not_found\",\"message\":\"Project \\\"nope-game\\\" is not "
       "accessible in this organization\"}}",
       true},
  };
  for (const Case& c : cases) {
    // Clears the recorded requests so that requests() reflects only this case. Otherwise an
    // earlier case's traffic would make reaches_service look true.
    mock.reset();
    ProcessResult r = tarn.run(c.words);
    EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.words);
    EXPECT_EQ(error_message(r), c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(!mock.requests().empty(), c.reaches_service) << ::testing::PrintToString(c.words);
  }
}

// A host whose libpng cannot be loaded: a directory ahead of the system's
// on the loader's path holds an empty file of its name, which the loader
// takes and refuses. Each way to a PNG fails as any command fails, with the
// envelope alone on standard error and no file; what needs no libpng still
// works.
TEST_F(ChartsE2E, WithoutLibpngPngFailsWithTheEnvelope) {
  const std::string libraries = tarn.path("libraries");
  std::filesystem::create_directory(libraries);
  // An empty file by the library's name: the loader finds it first and rejects it with "file too
  // short", the text expected in the message below.
  std::ofstream(libraries + "/libpng16.so.16").close();
  tarn.env["LD_LIBRARY_PATH"] = libraries;

  const std::string path = tarn.path("chart.png");
  const std::vector<std::vector<std::string>> runs = {
      with_range({"charts", "export", "reviews_daily", "--format", "png", "--output", path}),
      with_range({"charts", "get", "reviews_daily", "--format", "png"}),
  };
  for (const auto& words : runs) {
    ProcessResult r = tarn.run(words);
    EXPECT_EQ(r.exit_code, 1) << ::testing::PrintToString(words) << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    // Exactly one newline on standard error means the envelope line is all that was written.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "the envelope and nothing else:\n" << r.err;
    json::Value error = error_of(r);
    ASSERT_TRUE(error.is_object()) << r.err;
    EXPECT_EQ(error.find("code")->as_string(), "command_failed");
    EXPECT_EQ(std::string(error.find("message")->as_string()),
              "cannot load libpng16.so.16 (Debian package libpng16-16): " + libraries +
                  "/libpng16.so.16: file too short");
    // A failed PNG export leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  // SVG output still succeeds with the same broken library path, so only PNG output depends on
  // libpng.
  ProcessResult svg = tarn.run(with_range({"charts", "get", "reviews_daily", "--format", "svg"}));
  EXPECT_EQ(svg.exit_code, 0) << svg.err;
  EXPECT_EQ(svg.out.substr(svg.out.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace tarn::e2e

namespace tarn::e2e {
namespace {

// Pixels of the row labels (left of the bars) that are neither grey nor
// the background: the colours of flags.
int coloured_label_pixels(const charts::DecodedPng& png) {
  // Counts pixels in the label column, x from 0 to 223 and y from 80 up to 100 rows above the
  // bottom. A pixel counts when its largest and smallest channels differ by more than 60. Greys
  // have a spread of 0, and the background 0x11, 0x18, 0x27 has 0x27 - 0x11 = 22, so neither is
  // counted, while a pixel like (200, 50, 50) with a spread of 150 is.
  int count = 0;
  for (int y = 80; y < png.height - 100; ++y) {
    for (int x = 0; x < 224; ++x) {
      const charts::Rgba p = png.at(x, y);
      if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60) ++count;
    }
  }
  return count;
}

TEST_F(ChartsE2E, CountryRowsShowFlagsOrLetters) {
  // The SVG names the colour emoji fonts, so that browsers draw the flags too.
  ProcessResult svg = tarn.run(with_range({"charts", "get", "wishlist_geography", "--format", "svg"}));
  ASSERT_EQ(svg.exit_code, 0) << svg.err;
  // Two regional indicator symbols before the country name make up its flag in the SVG text.
  EXPECT_NE(svg.out.find("\U0001F1FA\U0001F1F8 United States"), std::string::npos);
  EXPECT_NE(svg.out.find("<g font-family=\"sans-serif, 'Noto Color Emoji', "), std::string::npos);

  struct Case {
    const char* name;
    bool emoji_font;        // the colour emoji font is the only one fontconfig knows; else none
    bool fontconfig_loads;  // else an empty file of its name comes first on the loader's path
    bool flags;
  };
  const Case cases[] = {
      {"colour emoji font installed", true, true, true},
      {"no system fonts", false, true, false},
      {"fontconfig cannot be loaded", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that need the emoji font are skipped on hosts where that font file is not readable.
    if (c.emoji_font && ::access("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", R_OK) != 0) continue;
    const std::string fonts = tarn.path(std::string(c.emoji_font ? "emoji" : "none") + ".conf");
    // A fontconfig file with a single font directory: either the emoji font's directory or an
    // unused path under the test directory, with its cache kept under the test directory as well.
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                         << (c.emoji_font ? "/usr/share/fonts/truetype/noto" : tarn.path("no-fonts"))
                         << "</dir><cachedir>" << tarn.path("font-cache") << "</cachedir></fontconfig>\n";
    tarn.env["FONTCONFIG_FILE"] = fonts;
    // Removes the library path a previous case may have set, since tarn.env persists across loop
    // iterations.
    tarn.env.erase("LD_LIBRARY_PATH");
    if (!c.fontconfig_loads) {
      const std::string libraries = tarn.path("without-fontconfig");
      std::filesystem::create_directory(libraries);
      std::ofstream(libraries + "/libfontconfig.so.1").close();
      tarn.env["LD_LIBRARY_PATH"] = libraries;
    }
    ProcessResult r = tarn.run(with_range({"charts", "get", "wishlist_geography", "--format", "png"}));
    // Even without fonts or fontconfig the PNG is still produced. Flags only add coloured pixels
    // to the labels.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto png = charts::decode_png(r.out);
    ASSERT_TRUE(png);
    if (c.flags) {
      EXPECT_GT(coloured_label_pixels(*png), 200);
    } else {
      // Without colour flags the label column must contain no strongly coloured pixel at all.
      EXPECT_EQ(coloured_label_pixels(*png), 0);
    }
  }
}

}  // namespace
}  // namespace tarn::e2e
