/*
 * Tests the number parser against two tables. Accepted texts must give their values, including
 * tiny ones that underflow to 0. Rejected texts must give the exact error message, covering
 * blanks, units, lone points, inf, nan, hex, overflow and the escaping of control bytes. A last
 * test checks that number_or_zero falls back to 0.
 */
#include "charts/raster/svg_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn::charts {
namespace {

TEST(ParseNumber, AcceptsDecimalNotationOnly) {
  const struct {
    const char* text;
    double value;
  } good[] = {
      {"0", 0},       {"12", 12},     {"-3.5", -3.5},  {"+2", 2},     {".5", 0.5},
      {"-.25", -0.25}, {"7.", 7},     {"1e3", 1000},   {"1.5E-2", 0.015}, {"2e+1", 20},
      {"1e-400", 0},  {"0.000000000000000000000000000000000000000000000000001e-300", 0},
  };
  for (const auto& c : good) {
    auto value = parse_number(c.text);
    // ASSERT ends the test at the first rejected text and prints its message, so the value below
    // is only read after a success.
    ASSERT_TRUE(value) << c.text << ": " << value.error().message();
    EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
  }
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"", "parse number \"\": invalid syntax"},
      {"abc", "parse number \"abc\": invalid syntax"},
      {"L", "parse number \"L\": invalid syntax"},
      {" 5", "parse number \" 5\": invalid syntax"},
      {"5px", "parse number \"5px\": invalid syntax"},
      {"1e", "parse number \"1e\": invalid syntax"},
      {".", "parse number \".\": invalid syntax"},
      {"inf", "parse number \"inf\": invalid syntax"},
      {"nan", "parse number \"nan\": invalid syntax"},
      {"0x10", "parse number \"0x10\": invalid syntax"},
      {"1e999", "parse number \"1e999\": value out of range"},
      {"-1e400", "parse number \"-1e400\": value out of range"},
      {"\"\x01", "parse number \"\\\"\\x01\": invalid syntax"},
  };
  for (const auto& c : bad) {
    auto value = parse_number(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().message(), c.message);
  }
}

TEST(ParseNumber, AttributeValuesThatAreNotNumbersCountAsZero) {
  EXPECT_EQ(number_or_zero("4.5"), 4.5);
  EXPECT_EQ(number_or_zero("100%"), 0);
  EXPECT_EQ(number_or_zero(""), 0);
  // An overflowing value is an error to parse_number, so here it counts as 0 rather than as a huge
  // number.
  EXPECT_EQ(number_or_zero("1e999"), 0);
}

}  // namespace
}  // namespace tarn::charts
