/*
 * Checks RenderSVG by rendering small JSON models and looking for exact SVG fragments in the
 * output. Parse and Render record any parse or render failure as a test failure and return an
 * empty value, so the remaining checks still run. The tests cover canvas height by legend rows,
 * the whole empty-range document, title escaping, decode errors with their field paths, the label
 * limit, and a table of element rules that list fragments that must appear and fragments that must
 * not.
 */
#include "charts/svg_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.h"

namespace tarn::charts {
namespace {

json::Value Parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  // A failed parse gives a null value, which RenderSVG accepts as an empty model, so the parse
  // expectation is what shows the fault.
  return value.ok() ? *value : json::Value();
}

std::string Render(std::string_view model, std::string_view title = "T") {
  auto svg = RenderSVG(title, Parse(model));
  EXPECT_TRUE(svg.ok()) << (svg.ok() ? "" : svg.error().message());
  // An empty string makes every fragment check of the case fail as well, with the render error
  // already reported.
  return svg.ok() ? *svg : std::string();
}

// A model with `datasets` datasets of one value each under one label.
std::string ModelWithDatasets(int datasets, std::string_view extra = "") {
  // extra is pasted inside each dataset object, before its closing brace, such as
  // ,"tooltipOnly":true.
  std::string model = R"({"type":"bar","labels":["a"],"datasets":[)";
  for (int i = 0; i < datasets; ++i) model += std::string(i > 0 ? "," : "") + R"({"label":"d","data":[1])" + std::string(extra) + "}";
  return model + "]}";
}

TEST(RenderSVG, CanvasGrowsWithLegendRowsOfFourDatasets) {
  const struct {
    int datasets;
    const char* height;
  } cases[] = {{0, "600"}, {4, "600"}, {8, "600"}, {9, "614"}, {13, "632"}};
  for (const auto& c : cases) {
    std::string svg = Render(ModelWithDatasets(c.datasets));
    std::string size = std::string("height=\"") + c.height + "\" viewBox=\"0 0 1000 " + c.height + "\"";
    EXPECT_NE(svg.find(size), std::string::npos) << c.datasets;
  }
  // Tooltip-only datasets take legend room too.
  EXPECT_NE(Render(ModelWithDatasets(9, R"(,"tooltipOnly":true)")).find("height=\"614\""), std::string::npos);
}

TEST(RenderSVG, EmptyRangeSaysSo) {
  // With no labels, the output ends after the head, the title and the "No data" line, and this
  // pins the whole document.
  EXPECT_EQ(Render(R"({"type":"bar","labels":[],"datasets":[{"label":"x","data":[]}]})", "Units <sold>"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"600\" viewBox=\"0 0 1000 600\" "
            "role=\"img\"><title>Units &lt;sold&gt;</title><rect width=\"1000\" height=\"600\" fill=\"#111827\"/>"
            "<g font-family=\"sans-serif\" fill=\"#e5e7eb\"><text x=\"60\" y=\"38\" font-size=\"22\">Units "
            "&lt;sold&gt;</text><text x=\"60\" y=\"100\">No data in selected range</text></g></svg>");
}

TEST(RenderSVG, TitleIsEscapedInTheTitleElementAndOnTheCanvas) {
  // A model with labels but no datasets still renders, so only the title is being checked.
  std::string svg = Render(R"({"labels":["a"]})", "R&D <2>");
  EXPECT_NE(svg.find("<title>R&amp;D &lt;2&gt;</title>"), std::string::npos);
  EXPECT_NE(svg.find(R"(<text x="60" y="38" font-size="22">R&amp;D &lt;2&gt;</text>)"), std::string::npos);
}

TEST(RenderSVG, ModelsOfTheWrongShapeDoNotDecode) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {R"([1])", "json: cannot unmarshal array into chart field model of type object"},
      {R"({"labels":["a",2]})", "json: cannot unmarshal number 2 into chart field labels[1] of type string"},
      {R"({"labels":"a"})", "json: cannot unmarshal string into chart field labels of type list"},
      {R"({"type":1})", "json: cannot unmarshal number 1 into chart field type of type string"},
      {R"({"stacked":"yes"})", "json: cannot unmarshal string into chart field stacked of type bool"},
      {R"({"indexAxis":true})", "json: cannot unmarshal bool into chart field indexAxis of type string"},
      {R"({"datasets":{}})", "json: cannot unmarshal object into chart field datasets of type list"},
      {R"({"datasets":[{"data":[1,"2"]}]})",
       "json: cannot unmarshal string into chart field datasets[0].data[1] of type number"},
      {R"({"datasets":[{},{"tooltipOnly":1}]})",
       "json: cannot unmarshal number 1 into chart field datasets[1].tooltipOnly of type bool"},
      {R"({"datasets":[{"yAxisID":["y"]}]})",
       "json: cannot unmarshal array into chart field datasets[0].yAxisID of type string"},
      {R"({"events":[{"name":"a","date":20240501}]})",
       "json: cannot unmarshal number 20240501 into chart field events[0].date of type string"},
  };
  // Each message names the failing field's path with element indices, such as
  // datasets[1].tooltipOnly.
  for (const auto& c : cases) {
    auto svg = RenderSVG("T", Parse(c.model));
    ASSERT_FALSE(svg.ok()) << c.model;
    EXPECT_EQ(svg.error().message(), c.message);
  }
  // Nulls, unknown keys and colours of any type are accepted.
  EXPECT_TRUE(RenderSVG("T", Parse(R"({"labels":null,"datasets":[null,{"borderColor":[1],"data":null,"x":{}}],
                                     "events":[null],"stacked":null,"total":"12"})"))
                  .ok());
  EXPECT_TRUE(RenderSVG("T", Parse("null")).ok());
}

TEST(RenderSVG, LabelLimit) {
  std::string labels;
  // Exactly 5000 labels are accepted; one more is refused.
  for (int i = 0; i < 5000; ++i) labels += std::string(i > 0 ? "," : "") + "\"l\"";
  EXPECT_TRUE(RenderSVG("T", Parse(R"({"labels":[)" + labels + "]}")).ok());
  auto svg = RenderSVG("T", Parse(R"({"labels":[)" + labels + R"(,"l"]})"));
  ASSERT_FALSE(svg.ok());
  EXPECT_EQ(svg.error().message(), "too many chart points for SVG; use week/month granularity");
}

// Each case gives substrings that must be found in the SVG and substrings that must not be.
struct ElementCase {
  const char* name;
  const char* model;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Bar numbers: with two labels a slot is 430, so a lone bar is 301 wide from 285 - 150.5 = 134.5,
// and two unstacked bar datasets halve it to 150.5, the second at 285. All-zero data gets range
// 0..1, so its ticks 0, 0.25 and 1 sit at y 484, 389 and 104 (ValueY plus 4), and its bar is 0
// high. On the range 0..4, values 4 and 2 reach y 100 and 290.
TEST(RenderSVG, ElementRules) {
  // Other numbers: the stacked piles 4 and -8 make one unit 380 / 12 ≈ 31.67 high, with 0 at
  // 226.67. With four labels a slot is 215, so the centres are 177.5, 392.5, 607.5 and 822.5; the
  // null at c lifts the pen, and d starts with M. For y1, the range 0..0.5 gives steps of 0.125
  // beside y's 375. The horizontal range -10..800 over 650 px puts 0 at 243.02; a row is 47.5 and
  // a bar 33.25 high.
  const ElementCase cases[] = {
      {"all-zero bars are scaled 0 to 1 and have no height",
       R"({"type":"bar","labels":["a","b"],"datasets":[{"label":"u","data":[0,0]}]})",
       {R"(<text x="62" y="484.0" text-anchor="end" font-size="11">0</text>)",
        R"(<text x="62" y="389.0" text-anchor="end" font-size="11">0.25</text>)",
        R"(<text x="62" y="104.0" text-anchor="end" font-size="11">1</text>)",
        R"(<rect x="134.5" y="480.0" width="301.0" height="0.0" fill="#22d3ee"><title>a · u: 0</title></rect>)"},
       {"x=\"938\""}},
      {"unstacked bar datasets share the slot side by side",
       R"({"type":"bar","labels":["a","b"],"datasets":[{"label":"p","data":[4,2]},{"label":"q","data":[2,4]}]})",
       {R"(<rect x="134.5" y="100.0" width="150.5" height="380.0" fill="#22d3ee"><title>a · p: 4</title></rect>)",
        R"(<rect x="285.0" y="290.0" width="150.5" height="190.0" fill="#fb7185"><title>a · q: 2</title></rect>)",
        R"(<rect x="715.0" y="100.0" width="150.5" height="380.0" fill="#fb7185"><title>b · q: 4</title></rect>)"},
       {}},
      {"stacked bars pile up, negative values downwards from 0",
       R"({"type":"bar","stacked":true,"labels":["a"],"datasets":[{"label":"p","data":[3]},
           {"label":"q","data":[1]},{"label":"n","data":[-4]},{"label":"m","data":[-4]}]})",
       // y runs from -8 to 4: 0 at y 226.67, one unit is 31.67 high
       {R"(<rect x="199.0" y="131.7" width="602.0" height="95.0" fill="#22d3ee"><title>a · p: 3</title></rect>)",
        R"(<rect x="199.0" y="100.0" width="602.0" height="31.7" fill="#fb7185"><title>a · q: 1</title></rect>)",
        R"(<rect x="199.0" y="226.7" width="602.0" height="126.7" fill="#facc15"><title>a · n: -4</title></rect>)",
        R"(<rect x="199.0" y="353.3" width="602.0" height="126.7" fill="#a78bfa"><title>a · m: -4</title></rect>)",
        R"(font-size="11">-8</text>)"},
       {}},
      {"a stacked chart's bars on y1 stand alone from 0",
       R"({"type":"bar","stacked":true,"labels":["a"],"datasets":[{"label":"p","data":[2]},
           {"label":"r","yAxisID":"y1","data":[2]}]})",
       {R"(<rect x="199.0" y="100.0" width="602.0" height="380.0" fill="#fb7185"><title>a · r: 2</title></rect>)",
        R"(<text x="938" y="484.0" font-size="11">0</text>)"},
       {}},
      {"a line breaks at null and restarts with M",
       R"({"type":"line","labels":["a","b","c","d"],"datasets":[{"label":"v","data":[1,2,null,2]}]})",
       {R"(<circle cx="177.5" cy="290.0" r="2.5" fill="#22d3ee"><title>a · v: 1</title></circle>)",
        R"(<path d="M177.50 290.00 L392.50 100.00 M822.50 100.00 " fill="none" stroke="#22d3ee" stroke-width="2"/>)"},
       {"c · v"}},
      {"the dataset type overrides the chart type",
       R"({"type":"line","labels":["a"],"datasets":[{"label":"b","type":"bar","data":[1]},{"label":"l","data":[1]}]})",
       {R"(<rect x="199.0" y="100.0" width="602.0")", R"(<circle cx="500.0" cy="100.0")"},
       {}},
      {"colour lists and colours without # fall back to the palette; texts are escaped",
       R"({"type":"bar","labels":["a"],"datasets":[{"label":"x","borderColor":["#000000"],"data":[1]},
           {"label":"y","borderColor":"red","data":[1]},{"label":"z","borderColor":"#1&2","data":[1]}]})",
       {R"(font-size="12" fill="#22d3ee">x</text>)", R"(font-size="12" fill="#fb7185">y</text>)",
        R"(font-size="12" fill="#1&amp;2">z</text>)"},
       {"#000000"}},
      {"a tooltip-only dataset keeps its legend place and palette colour",
       R"({"type":"bar","labels":["a"],"datasets":[{"label":"hidden","tooltipOnly":true,"data":[100]},
           {"label":"shown","data":[1]}]})",
       {R"(<text x="295" y="540" font-size="12" fill="#fb7185">shown</text>)",
        R"(<text x="62" y="104.0" text-anchor="end" font-size="11">1</text>)",
        R"(<rect x="199.0" y="100.0" width="602.0" height="380.0" fill="#fb7185">)"},
       {"hidden", "x=\"70\" y=\"540\""}},
      {"legend rows of four",
       R"({"type":"line","labels":["a"],"datasets":[{"label":"0"},{"label":"1"},{"label":"2"},{"label":"3"},
           {"label":"4"},{"label":"5"}]})",
       {R"(<text x="745" y="540" font-size="12" fill="#a78bfa">3</text>)",
        R"(<text x="70" y="558" font-size="12" fill="#34d399">4</text>)",
        R"(<text x="295" y="558" font-size="12" fill="#22d3ee">5</text>)"},
       {}},
      {"y1 ticks follow each y tick",
       R"({"type":"line","labels":["a"],"datasets":[{"label":"v","data":[1500]},{"label":"r","yAxisID":"y1","data":[0.5]}]})",
       {R"(font-size="11">750</text><text x="938" y="294.0" font-size="11">0.25</text>)",
        R"(font-size="11">1.12e+03</text><text x="938" y="199.0" font-size="11">0.375</text>)",
        R"(<text x="62" y="104.0" text-anchor="end" font-size="11">1.5e+03</text>)"},
       {}},
      {"point titles print values shortest, exponent from 1e6",
       R"({"type":"line","labels":["a","b"],"datasets":[{"label":"v","data":[1234567,0.1]}]})",
       {"<title>a · v: 1.234567e+06</title>", "<title>b · v: 0.1</title>"},
       {}},
      {"values beyond the labels are not drawn",
       R"({"type":"line","labels":["a"],"datasets":[{"label":"v","data":[1,5]}]})",
       {R"(<text x="62" y="104.0" text-anchor="end" font-size="11">5</text>)", R"(<path d="M500.00 404.00 ")"},
       {"L"}},
      {"every k-th category label, k = labels / 8 rounded up",
       R"({"type":"bar","labels":["l0","l1","l2","l3","l4","l5","l6","l7","l8","l9","l10","l11","l12","l13","l14","l15","l16"]})",
       {R"(<text x="95.3" y="508" text-anchor="middle" font-size="11">l0</text>)", ">l3</text>", ">l15</text>"},
       {">l1</text>", ">l2</text>", ">l16</text>"}},
      {"events land on the last label not after their date",
       R"({"type":"bar","labels":["2024-05-01","2024-05-02","2024-05-03"],"events":[
           {"date":"2024-04-01","name":"before"},{"date":"2024-06-01","name":"after & <late>"},
           {"date":"2024-05-02T10:00:00Z","name":"midday"},{"startDate":"2024-05-01","date":"2024-05-03","name":"span"}]})",
       {R"(<path d="M213.33 88 L213.33 480" fill="none" stroke="#94a3b8" stroke-width="0.7"/><circle cx="213.33" cy="82" r="4" fill="#facc15"><title>2024-04-01: before</title></circle>)",
        R"(<circle cx="786.67" cy="82" r="4" fill="#facc15"><title>2024-06-01: after &amp; &lt;late&gt;</title></circle>)",
        R"(<circle cx="500.00" cy="82" r="4" fill="#facc15"><title>2024-05-02T10:00:00Z: midday</title></circle>)",
        R"(<circle cx="213.33" cy="82" r="4" fill="#facc15"><title>2024-05-01: span</title></circle>)"},
       {}},
      {"a horizontal ranking has rows, bars from 0 and nothing below",
       R"({"type":"bar","indexAxis":"y","labels":["DE","US","FR","GB","JP","BR","CA","PL"],
           "events":[{"date":"DE","name":"e"}],
           "datasets":[{"label":"Adds","type":"line","data":[800,400,200,100,50,25,-10,0]}]})",
       // x runs from -10 at 235 to 800 at 885; 0 is at 243.02
       {R"(<text x="220" y="111.1" text-anchor="end" font-size="12">DE</text><rect x="243.0" y="85.0" width="642.0" height="33.2" fill="#22d3ee"><title>DE · Adds: 800</title></rect>)",
        R"(<text x="220" y="396.1" text-anchor="end" font-size="12">CA</text><rect x="235.0" y="370.0" width="8.0" height="33.2")"},
       {"x=\"62\"", "y=\"508\"", "#facc15", "<circle", "<path"}},
  };
  // More numbers: three event labels make a slot 286.67, so the slot centres are 213.33, 500 and
  // 786.67; 17 category labels give centre(0) = 70 + 25.29 ≈ 95.3. In the legend case, dataset 3
  // sits at x 745 in palette colour 3, and datasets 4 and 5 start the second row at y 558 in
  // colours 4 and 0.
  for (const auto& c : cases) {
    std::string svg = Render(c.model);
    // When a fragment is missing, the whole SVG is printed so it can be compared by eye.
    for (const auto& s : c.present) EXPECT_NE(svg.find(s), std::string::npos) << c.name << "\nmissing: " << s << "\n" << svg;
    for (const auto& s : c.absent) EXPECT_EQ(svg.find(s), std::string::npos) << c.name << "\nunexpected: " << s;
  }
}

}  // namespace
}  // namespace tarn::charts
