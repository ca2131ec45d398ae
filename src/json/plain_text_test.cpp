/*
 * Pins the print form at the points where exponent notation starts, and for each kind of value
 * other than numbers.
 */
#include "json/plain_text.h"

#include <gtest/gtest.h>

namespace tarn::json {
namespace {

TEST(PlainText, Numbers) {
  struct Case {
    double n;
    const char* text;
  };
  // 999999 and 0.0001 are the last plain values on each side; 1000000 and 0.00001 are the first in
  // exponent form.
  const Case cases[] = {
      {0, "0"},           {5, "5"},           {-2.5, "-2.5"},
      {999999, "999999"}, {1000000, "1e+06"}, {1234567, "1.234567e+06"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1.5e-7, "1.5e-07"},
      {1e21, "1e+21"},    {1e100, "1e+100"},  {123456.5, "123456.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_number(c.n), c.text) << c.text;
}

TEST(PlainText, OtherValues) {
  EXPECT_EQ(plain_text(Value("a <b> c")), "a <b> c");
  EXPECT_EQ(plain_text(Value(true)), "true");
  EXPECT_EQ(plain_text(Value(nullptr)), "<nil>");
  EXPECT_EQ(plain_text(Value(Array{1, "x"})), "[1,\"x\"]");
  // Object keys come out sorted, and < is not escaped.
  EXPECT_EQ(plain_text(Value(Object{{"b", 1}, {"a", "<"}})), "{\"a\":\"<\",\"b\":1}");
}

}  // namespace
}  // namespace tarn::json
