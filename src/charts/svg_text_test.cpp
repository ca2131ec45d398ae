/*
 * Pins the exact text the SVG helpers produce. It covers escaping of markup and of characters XML
 * forbids, the three number formats with their rounding and non-finite cases, colour clamping, and
 * the document head. Each table-driven test compares a helper's output with an expected string and
 * prints the input on failure.
 */
#include "charts/svg_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarn::charts {
namespace {

struct TextCase {
  const char* in;
  const char* out;
};

TEST(SvgEscape, MarkupCharactersAndCharactersXmlForbids) {
  // Covers each escaping path: the five markup characters, valid multibyte text passed through,
  // the three allowed controls, a forbidden control byte, a lone invalid byte, a multibyte
  // sequence cut short (two bytes give two replacements) and a noncharacter.
  const TextCase cases[] = {
      {"plain", "plain"},
      {"A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &#34;d&#34; &#39;e&#39;"},
      {"M\xc3\xbcnchen \xc2\xb7 \xe2\x82\xac", "M\xc3\xbcnchen \xc2\xb7 \xe2\x82\xac"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"bell\x07", "bell\xef\xbf\xbd"},
      {"bad\xff byte", "bad\xef\xbf\xbd byte"},
      {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
      {"nonchar \xef\xbf\xbf", "nonchar \xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
}

struct NumberCase {
  double value;
  const char* text;
};

TEST(SvgNumbers, FixedDecimalsRoundHalfToEvenOnTheBinaryValue) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {2.25, 1, "2.2"},      {2.35, 1, "2.4"},  // 2.35 is stored a little above
      {0.05, 1, "0.1"},      {-0.04, 1, "-0.0"}, {480, 1, "480.0"},
      {123.456, 2, "123.46"}, {1e21, 1, "1000000000000000000000.0"},
      {std::nan(""), 1, "NaN"}, {std::numeric_limits<double>::infinity(), 2, "+Inf"},
      {-std::numeric_limits<double>::infinity(), 2, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value;
}

// Exercises the %g switch at 1e3. 999 stays plain, but 999.5 rounds up to four digits and so
// becomes 1e+03. 1125 is exact, so rounding half to even gives 1.12e+03.
TEST(SvgNumbers, ThreeSignificantDigits) {
  const NumberCase cases[] = {
      {0, "0"},           {250, "250"},        {1500, "1.5e+03"},    {0.125, "0.125"},
      {1125, "1.12e+03"}, {999.5, "1e+03"},    {999, "999"},         {0.75, "0.75"},
      {-375, "-375"},     {0.0001234, "0.000123"}, {0.00001, "1e-05"}, {1e100, "1e+100"},
      {12.3456, "12.3"},  {1, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ThreeDigits(c.value), c.text) << c.value;
}

// Shortest digits are found before the exponent rule applies. 0.1 + 0.2 needs seventeen digits to
// read back, and exponent form starts at 1e6, not at 1e21.
TEST(SvgNumbers, ShortestWithGoExponentRules) {
  const NumberCase cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {25.5, "25.5"},
      {-12.75, "-12.75"},
      {1e21, "1e+21"},
      {1e-100, "1e-100"},
      {1.5e300, "1.5e+300"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.value;
}

TEST(SvgColours, ChannelsAreCutTowardZero) {
  // 145.9 becomes 145 (0x91), not 146, which shows truncation rather than rounding.
  EXPECT_EQ(HexColour(145.9, 125.2, 47.99), "#917d2f");
  EXPECT_EQ(HexColour(0, 15, 255), "#000fff");
  EXPECT_EQ(HexColour(-3, 300, 16), "#00ff10");
}

TEST(SvgHead, RootTitleBackgroundAndGroup) {
  std::string out;
  // A title containing & checks that the head escapes its title.
  AppendDocumentHead(out, "A&B", 1000, 614);
  EXPECT_EQ(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"614\" viewBox=\"0 0 1000 614\" "
            "role=\"img\"><title>A&amp;B</title><rect width=\"1000\" height=\"614\" fill=\"#111827\"/>"
            "<g font-family=\"sans-serif\" fill=\"#e5e7eb\">");
}

}  // namespace
}  // namespace tarn::charts
