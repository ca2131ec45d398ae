/*
 * Tests the geography map renderer from the outside, through the SVG text it produces. The tests
 * cover MapColour's two-sided scale, how reported values reach countries by code, name or alias,
 * the document frame and legend, and the decoding errors for payloads of the wrong shape. Render
 * parses and draws a payload, and Shown reads a country's fill and tooltip value back out of that
 * text. Together they let each case state what a reader of the map would see.
 */
#include "charts/map_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.h"

namespace tarn::charts {
namespace {

// A parse failure still renders a default json::Value, and a render failure returns "", so later
// expectations fail with the payload or error message attached instead of crashing.
std::string Render(std::string_view chart, std::string_view payload, std::string_view title = "Map") {
  auto value = json::parse(payload);
  EXPECT_TRUE(value.ok()) << payload;
  auto svg = RenderMapSVG(title, chart, value.ok() ? *value : json::Value());
  EXPECT_TRUE(svg.ok()) << (svg.ok() ? "" : svg.error().message());
  return svg.ok() ? *svg : std::string();
}

// "fill | value" of the country titled `country` ("Name (CODE)"), or "" when absent.
std::string Shown(const std::string& svg, std::string_view country) {
  // The trailing ": " ends the match at the full "Name (CODE)", so a country cannot be found
  // through the start of a longer title.
  std::string title = "<title>" + std::string(country) + ": ";
  auto at = svg.find(title);
  if (at == std::string::npos) return "";
  // A country's tooltip is a child of its path, so the nearest `fill="` before the title belongs
  // to that path; the 6 skips `fill="` and the 7 characters taken are the "#rrggbb" value.
  auto fill = svg.rfind("fill=\"", at) + 6;
  auto value = at + title.size();
  // The tooltip text after the country name runs up to `</title>`: the formatted value, or "No
  // reported data".
  return svg.substr(fill, 7) + " | " + svg.substr(value, svg.find("</title>", value) - value);
}

// Each side of zero scales against its own maximum. With max_positive 100 and max_negative 50, the
// value 100 gets the full gold and -50 gets the full red. A tiny positive value gets the darkest
// gold, and 0 gets its own grey.
TEST(MapColour, GoldForPositiveRedForNegativeGreyForZero) {
  const struct {
    double value;
    const char* colour;
  } cases[] = {{100, "#fffb2e"}, {25, "#bd9420"}, {0.0001, "#7c2d12"}, {0, "#6b7280"}, {-50, "#fb7185"}, {-12.5, "#c84756"}};
  for (const auto& c : cases) EXPECT_EQ(MapColour(c.value, 100, 50), c.colour) << c.value;
}

// One payload for one chart, plus the countries whose fill and tooltip value it must produce; the
// remaining countries go unchecked.
struct ResolutionCase {
  const char* name;
  const char* chart;
  const char* payload;
  std::vector<std::pair<const char*, const char*>> shown;  // country, "fill | value"
};

// "#374151" is the fill of a country without data and "#6b7280" the fill of a reported zero.
// Territories without a code show "()" in their titles and can only be matched by name.
// Apostrophes in titles appear escaped as &#39;.
TEST(RenderMapSVG, ValuesResolveThroughCodesNamesAndAliases) {
  // These cases pin edge cases of the lookup. A null value on a code blocks a value given under
  // the same country's name. An entry without a code matches no territory. A duplicate key keeps
  // its last value. A large number is printed as 1.234567e+06. For Reddit ads, a null amount_spent
  // leaves a country without data.
  const ResolutionCase cases[] = {
      {"codes are upper-cased; the largest value is the full colour",
       "wishlist_geography", R"({"countries":[{"country_code":"us","adds":100},{"country_code":"DE","adds":25}]})",
       {{"United States of America (US)", "#fffb2e | 100"}, {"Germany (DE)", "#bd9420 | 25"},
        {"France (FR)", "#374151 | No reported data"}}},
      {"names resolve through the aliases on both sides",
       "wishlist_geography",
       R"({"countries":[{"country_code":"United States","adds":4},{"country_code":"Korea, Republic of","adds":4},
           {"country_code":" russian   federation ","adds":4},{"country_code":"C\u00f4te d'Ivoire","adds":4},
           {"country_code":"N. Cyprus","adds":4},{"country_code":"kosovo","adds":4}]})",
       {{"United States of America (US)", "#fffb2e | 4"}, {"South Korea (KR)", "#fffb2e | 4"},
        {"North Korea (KP)", "#374151 | No reported data"}, {"Russia (RU)", "#fffb2e | 4"},
        {"Côte d&#39;Ivoire (CI)", "#fffb2e | 4"}, {"N. Cyprus ()", "#fffb2e | 4"}, {"Kosovo ()", "#fffb2e | 4"},
        {"Somaliland ()", "#374151 | No reported data"}}},
      {"a code reported as null stays unresolved even when its name has a value",
       "wishlist_geography",
       R"({"countries":[{"country_code":"US","adds":null},{"country_code":"USA","adds":9}]})",
       {{"United States of America (US)", "#374151 | No reported data"}}},
      {"an entry without a code colours none of the territories without one",
       "wishlist_geography", R"({"countries":[{"adds":9},null]})",
       {{"N. Cyprus ()", "#374151 | No reported data"}, {"Kosovo ()", "#374151 | No reported data"}}},
      {"a later entry of a key replaces an earlier one",
       "wishlist_geography",
       R"({"countries":[{"country_code":"JP","adds":5},{"country_code":"jp","adds":0}]})",
       {{"Japan (JP)", "#6b7280 | 0"}}},
      {"sales colour by net, so refunds show red",
       "sales_geography",
       R"({"countries":[{"country_code":"CA","adds":50,"net":-20},{"country_code":"GB","adds":50,"net":-5},
           {"country_code":"US","adds":1,"net":1234567}]})",
       {{"Canada (CA)", "#fb7185 | -20"}, {"United Kingdom (GB)", "#c84756 | -5"},
        {"United States of America (US)", "#fffb2e | 1.234567e+06"}}},
      {"reddit ads add the country breakdown rows, which win over countries",
       "reddit_ads_geography",
       R"({"countries":[{"country_code":"BR","adds":1}],
           "rows":{"country":[{"breakdown_value":"br","amount_spent":12.5},{"breakdown_value":"Viet Nam","amount_spent":50},
                              {"breakdown_value":"AU","amount_spent":null}]}})",
       {{"Brazil (BR)", "#bd9420 | 12.5"}, {"Vietnam (VN)", "#fffb2e | 50"},
        {"Australia (AU)", "#374151 | No reported data"}}},
      {"other charts ignore the breakdown rows",
       "wishlist_geography", R"({"rows":{"country":[{"breakdown_value":"BR","amount_spent":12.5}]}})",
       {{"Brazil (BR)", "#374151 | No reported data"}}},
  };
  // Each case is drawn on its own, so values from one payload never leak into another case's map.
  for (const auto& c : cases) {
    std::string svg = Render(c.chart, c.payload);
    // The case name goes into the failure message because several cases check the same country.
    for (const auto& [country, shown] : c.shown) EXPECT_EQ(Shown(svg, country), shown) << c.name << ": " << country;
  }
}

// The title contains "<" and ">" to prove it is escaped both in the SVG <title> and in the visible
// heading.
TEST(RenderMapSVG, DocumentFrameAndLegend) {
  std::string svg = Render("sales_geography", R"({"countries":[{"country_code":"DE","net":7.5},{"country_code":"FR","net":-3}]})",
                           "Sales <by> country");
  // rfind from position 0 can only match at the very start, so this checks that the document
  // begins with exactly this frame and the first path's coordinates.
  EXPECT_EQ(svg.rfind(
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"600\" viewBox=\"0 0 1000 600\" "
                "role=\"img\"><title>Sales &lt;by&gt; country</title><rect width=\"1000\" height=\"600\" "
                "fill=\"#111827\"/><g font-family=\"sans-serif\" fill=\"#e5e7eb\"><text x=\"30\" y=\"38\" "
                "font-size=\"22\">Sales &lt;by&gt; country</text><path d=\"M942.93,355.03L943.67,354.55L",
                0),
            0U);
  // A country with no data still gets a path, with the no-data fill, a thin stroke in the
  // background colour, and its tooltip.
  EXPECT_NE(svg.find("\" fill=\"#374151\" stroke=\"#111827\" stroke-width=\"0.5\"><title>Fiji (FJ): No reported "
                     "data</title></path>"),
            std::string::npos);
  // The legend's ends come from the extreme net values, 7.5 for DE and -3 for FR, and its last
  // line credits the map data and projection.
  const std::string tail =
      "<text x=\"30\" y=\"568\" font-size=\"12\">Grey: no reported data · light grey: zero · gold: positive (max "
      "7.5) · red: negative (min -3)</text><text x=\"30\" y=\"590\" font-size=\"10\">Natural Earth / world-atlas · "
      "Natural Earth 1 projection · exact values in country tooltips and JSON source</text></g></svg>";
  ASSERT_GE(svg.size(), tail.size());
  EXPECT_EQ(svg.substr(svg.size() - tail.size()), tail);
  // Counts every "<path d=" occurrence; the search resumes one character after each hit so no hit
  // is counted twice.
  std::size_t paths = 0;
  for (auto at = svg.find("<path d="); at != std::string::npos; at = svg.find("<path d=", at + 1)) ++paths;
  EXPECT_EQ(paths, 177U);
}

// Both an empty payload and one holding only a zero and a null leave both scale ends at 0.
TEST(RenderMapSVG, ScaleEndsReadZeroWithoutValuesOnThatSide) {
  for (const char* payload : {"{}", R"({"countries":[{"country_code":"DE","adds":0},{"country_code":"FR","adds":null}]})"}) {
    std::string svg = Render("wishlist_geography", payload);
    EXPECT_NE(svg.find("gold: positive (max 0) · red: negative (min 0)"), std::string::npos) << payload;
  }
}

// Each message names the JSON kind found, the path into the payload and the wanted type. Only
// numbers also show their value, as in "number 276". Nested paths read like
// "rows.country[0].amount_spent".
TEST(RenderMapSVG, PayloadsOfTheWrongShapeDoNotDecode) {
  const struct {
    const char* payload;
    const char* message;
  } cases[] = {
      {R"({"countries":[{"country_code":"DE","adds":"12"}]})",
       "json: cannot unmarshal string into chart field countries[0].adds of type number"},
      {R"({"countries":[{"country_code":276}]})",
       "json: cannot unmarshal number 276 into chart field countries[0].country_code of type string"},
      {R"({"countries":{"DE":1}})", "json: cannot unmarshal object into chart field countries of type list"},
      {R"({"rows":[]})", "json: cannot unmarshal array into chart field rows of type object"},
      {R"({"rows":{"country":[{"amount_spent":true}]}})",
       "json: cannot unmarshal bool into chart field rows.country[0].amount_spent of type number"},
      {R"("text")", "json: cannot unmarshal string into chart field payload of type object"},
  };
  for (const auto& c : cases) {
    auto value = json::parse(c.payload);
    ASSERT_TRUE(value.ok());
    // The chart id is reddit_ads_geography so that the `rows` field is decoded too and its errors
    // can surface.
    auto svg = RenderMapSVG("T", "reddit_ads_geography", *value);
    ASSERT_FALSE(svg.ok()) << c.payload;
    EXPECT_EQ(svg.error().message(), c.message);
  }
}

}  // namespace
}  // namespace tarn::charts
