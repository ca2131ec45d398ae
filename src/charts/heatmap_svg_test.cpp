#include "charts/heatmap_svg.h"

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"

namespace tarn::charts {
namespace {

std::string Render(std::string_view model, std::string_view title = "Posting-time audience") {
  auto value = json::parse(model);
  EXPECT_TRUE(value.ok()) << model;
  auto svg = RenderHeatmapSVG(title, value.ok() ? *value : json::Value());
  EXPECT_TRUE(svg.ok()) << (svg.ok() ? "" : svg.error().message());
  return svg.ok() ? *svg : std::string();
}

std::size_t Count(const std::string& haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

TEST(HeatmapColour, ScaleFromDarkToGoldWithIntensityLimited) {
  const struct {
    double intensity;
    const char* colour;
  } cases[] = {{0, "#2d323e"}, {0.5, "#917d2f"}, {1, "#f5c820"}, {2, "#f5c820"}, {-1, "#2d323e"}, {0.123, "#45443a"}};
  for (const auto& c : cases) EXPECT_EQ(HeatmapColour(c.intensity), c.colour) << c.intensity;
}

TEST(RenderHeatmapSVG, CellsHeadingsAndLabels) {
  std::string svg = Render(R"({"timezone":"Europe/Berlin","cells":[
      {"weekday":0,"hour":9,"intensity":0.5,"hint":"first <best>"},
      {"weekday":0,"hour":9,"intensity":1,"hint":"second"},
      {"weekday":6,"hour":23,"intensity":2,"hint":"late"}]})",
                           "A & B");
  const char* present[] = {
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="680" viewBox="0 0 1000 680" role="img"><title>A &amp; B</title><rect width="1000" height="680" fill="#111827"/><g font-family="sans-serif" fill="#e5e7eb"><text x="30" y="38" font-size="22">A &amp; B</text><text x="30" y="62" font-size="12">Europe/Berlin · last 18 months of available posting history</text><text x="100" y="90" font-size="12">Monday</text><rect x="100" y="100" width="120" height="20" fill="#374151"><title>Monday 00:00: No scored sample</title></rect>)",
      // The first of two cells for one slot colours it.
      R"(<rect x="100" y="298" width="120" height="20" fill="#917d2f"><title>Monday 09:00: first &lt;best&gt;</title></rect>)",
      R"(<text x="850" y="90" font-size="12">Sunday</text>)",
      R"(<rect x="850" y="606" width="120" height="20" fill="#f5c820"><title>Sunday 23:00: late</title></rect>)",
      R"(<text x="80" y="114" text-anchor="end" font-size="11">00:00</text>)",
      R"(<text x="80" y="620" text-anchor="end" font-size="11">23:00</text><text x="30" y="656" font-size="12">Brighter: historically stronger audience · grey: no scored sample · timing is not a prediction</text></g></svg>)",
  };
  for (const char* s : present) EXPECT_NE(svg.find(s), std::string::npos) << s;
  EXPECT_EQ(svg.find("second"), std::string::npos);
  EXPECT_EQ(Count(svg, "<rect x="), 168U);
}

TEST(RenderHeatmapSVG, WithoutDataEveryCellIsGrey) {
  for (const char* model : {"{}", "null", R"({"cells":[]})", R"({"cells":[{"weekday":7,"hour":0},{"weekday":0,"hour":24}]})"}) {
    std::string svg = Render(model);
    EXPECT_EQ(Count(svg, R"(fill="#374151")"), 168U) << model;
    EXPECT_EQ(Count(svg, "No scored sample"), 168U) << model;
  }
  EXPECT_NE(Render("{}").find(R"(<text x="30" y="62" font-size="12"> · last 18 months)"), std::string::npos);
}

TEST(RenderHeatmapSVG, CellsOfTheWrongShapeDoNotDecode) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {R"({"cells":[{"weekday":0,"hour":"9"}]})",
       "json: cannot unmarshal string into chart field cells[0].hour of type int"},
      {R"({"cells":[{"weekday":1.5,"hour":9}]})",
       "json: cannot unmarshal number 1.5 into chart field cells[0].weekday of type int"},
      {R"({"cells":[{},{"intensity":"high"}]})",
       "json: cannot unmarshal string into chart field cells[1].intensity of type number"},
      {R"({"cells":[{"hint":7}]})", "json: cannot unmarshal number 7 into chart field cells[0].hint of type string"},
      {R"({"timezone":1})", "json: cannot unmarshal number 1 into chart field timezone of type string"},
      {R"({"cells":{}})", "json: cannot unmarshal object into chart field cells of type list"},
  };
  for (const auto& c : cases) {
    auto value = json::parse(c.model);
    ASSERT_TRUE(value.ok());
    auto svg = RenderHeatmapSVG("T", *value);
    ASSERT_FALSE(svg.ok()) << c.model;
    EXPECT_EQ(svg.error().message(), c.message);
  }
}

}  // namespace
}  // namespace tarn::charts
