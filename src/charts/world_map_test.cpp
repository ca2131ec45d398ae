/*
 * Checks the embedded map and the name normaliser against known facts. It covers how sample
 * spellings normalise through case, punctuation, white space and aliases. It checks that the
 * country list has the expected size, ends, unique codes and path grammar, and that its outlines
 * span a fixed box in the canvas. It also checks that mistyped documents fail with messages naming
 * the path, and that the attribution text is intact at both ends.
 */
#include "charts/world_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace tarn::charts {
namespace {

TEST(CountryNames, NormaliseCaseDotsCommasSpacesThenAliases) {
  auto map = LoadWorldMap();
  ASSERT_TRUE(map.ok()) << map.error().message();
  const struct {
    const char* key;
    const char* normalised;
  } cases[] = {
      {"Germany", "GERMANY"},
      {"  bosnia and   herz. ", "BOSNIA AND HERZ"},
      {"U.S.A.", "UNITED STATES OF AMERICA"},
      {"us", "UNITED STATES OF AMERICA"},
      {"United\tStates", "UNITED STATES OF AMERICA"},
      {"Korea, Republic of", "KOREA"},
      {"south korea", "KOREA"},
      {"North Korea", "NORTH KOREA"},
      {"Lao People's Democratic Republic", "LAOS"},
      {"Venezuela,  Bolivarian Republic of", "VENEZUELA"},
      {"gb", "UNITED KINGDOM"},
      {"C\xc3\xb4te d'Ivoire", "C\xc3\x94TE D'IVOIRE"},
      {"\xc2\xa0Viet\xc2\xa0Nam\xe2\x80\x83", "VIETNAM"},
      {" . , ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(map->names.Normalise(c.key), c.normalised) << c.key;
}

TEST(WorldMap, EmbeddedDocumentMatchesTheCanvas) {
  auto map = LoadWorldMap();
  ASSERT_TRUE(map.ok()) << map.error().message();
  EXPECT_EQ(map->projection, "Natural Earth 1");
  // The count and the fixed first and last entries catch a reordered or truncated embedded list.
  ASSERT_EQ(map->countries.size(), 177U);
  EXPECT_EQ(map->countries.front().name, "Fiji");
  EXPECT_EQ(map->countries.back().code, "SS");

  std::set<std::string> codes;
  std::set<std::string> without_code;
  // The bounds start far outside any coordinate, so the first point sets all four.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const MapCountry& country : map->countries) {
    if (country.code.empty()) {
      without_code.insert(country.name);
    } else {
      EXPECT_TRUE(codes.insert(country.code).second) << "repeated code " << country.code;
    }
    // Absolute M/L/Z with "x,y" pairs of at most two decimals: what the
    // rasteriser draws.
    const std::string& d = country.path;
    ASSERT_FALSE(d.empty()) << country.name;
    EXPECT_EQ(d.front(), 'M') << country.name;
    EXPECT_EQ(d.back(), 'Z') << country.name;
    // Parses the path as a command letter, then for M and L an x, a comma and a y, with no
    // separators between commands. Any other character fails the command assertion.
    std::size_t i = 0;
    while (i < d.size()) {
      char command = d[i++];
      ASSERT_TRUE(command == 'M' || command == 'L' || command == 'Z') << country.name << " at " << i;
      if (command == 'Z') continue;
      double xy[2];
      for (int k = 0; k < 2; ++k) {
        std::size_t start = i;
        while (i < d.size() && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '.' || d[i] == '-')) ++i;
        std::string number = d.substr(start, i - start);
        auto point = number.find('.');
        // At most two digits may follow the point: "12.345" fails, while "12.3" and "12" pass.
        EXPECT_TRUE(point == std::string::npos || number.size() - point - 1 <= 2) << country.name << ": " << number;
        xy[k] = std::stod(number);
        if (k == 0) {
          // Only x is followed by a comma. After y the loop goes straight to the next command
          // letter.
          ASSERT_EQ(d[i], ',') << country.name;
          ++i;
        }
      }
      x0 = std::min(x0, xy[0]);
      x1 = std::max(x1, xy[0]);
      y0 = std::min(y0, xy[1]);
      y1 = std::max(y1, xy[1]);
    }
  }
  // Exactly these three have no ISO code; every other code must be unique.
  EXPECT_EQ(without_code, (std::set<std::string>{"N. Cyprus", "Somaliland", "Kosovo"}));
  // The extremes are compared exactly. The embedded text has at most two decimals, so stod yields
  // the same doubles as these literals.
  EXPECT_EQ(x0, 51.37);
  EXPECT_EQ(x1, 948.63);
  EXPECT_EQ(y0, 75);
  EXPECT_EQ(y1, 540);
}

TEST(WorldMap, DocumentsOfTheWrongShapeDoNotDecode) {
  // An unterminated object fails at parsing. The two later documents parse but hold a number where
  // text is required.
  EXPECT_FALSE(DecodeWorldMap("{").ok());
  auto bad = DecodeWorldMap(R"({"countries":[{"code":"FJ","path":5}]})");
  ASSERT_FALSE(bad.ok());
  // The message names the element path built by ElementPath, so the bad field can be found in the
  // document.
  EXPECT_EQ(bad.error().message(), "json: cannot unmarshal number 5 into chart field countries[0].path of type string");
  auto aliases = DecodeWorldMap(R"({"aliases":{"US":1}})");
  ASSERT_FALSE(aliases.ok());
  EXPECT_EQ(aliases.error().message(), "json: cannot unmarshal number 1 into chart field aliases.US of type string");
}

TEST(WorldMap, AttributionOpensWithTheSourceAndEndsWithTheLicence) {
  std::string_view text = MapAttribution();
  // ends_with below works because MapAttribution strips trailing line breaks.
  EXPECT_TRUE(text.starts_with(
      "Offline map geometry: world-atlas 2.0.2, derived from Natural Earth public-domain data.\n"));
  EXPECT_NE(text.find("Natural Earth 1 projection"), std::string_view::npos);
  EXPECT_NE(text.find("\n\nCopyright 2013-2019 Michael Bostock\n\nPermission to use"), std::string_view::npos);
  EXPECT_TRUE(text.ends_with("PERFORMANCE OF\nTHIS SOFTWARE."));
}

}  // namespace
}  // namespace tarn::charts
