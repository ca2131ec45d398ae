#include "json/encode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/parse.h"

namespace tarn::json {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(EncodeNumber, ShortestRoundTripWithExponentOnlyAtTheEdges) {
  const NumberCase cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {5, "5"},
      {-5, "-5"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {100, "100"},
      {123456.789, "123456.789"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1.2345e-10, "1.2345e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {12345678901234567890.0, "12345678901234567000"},
      {9007199254740993.0, "9007199254740992"},
      {0.000123, "0.000123"},
      {-2.5e-8, "-2.5e-8"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

struct StringCase {
  std::string input;
  bool html;
  const char* text;
};

TEST(EncodeString, EscapesControlQuotesSeparatorsAndInvalidBytes) {
  const StringCase cases[] = {
      {"plain", false, R"("plain")"},
      {"a\"b\\c", false, R"("a\"b\\c")"},
      {"\b\f\n\r\t", false, R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x00", 3), false, R"("\u0001\u001f\u0000")"},
      {"<b>&", false, R"("<b>&")"},
      {"<b>&", true, R"("\u003cb\u003e\u0026")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", false, R"("\u2028\u2029")"},
      {"caf\xc3\xa9 \xf0\x9f\x8e\xae", false, "\"caf\xc3\xa9 \xf0\x9f\x8e\xae\""},
      {"a\xffz", false, R"("a\ufffdz")"},
      {"\xc0\xaf", false, R"("\ufffd\ufffd")"},           // overlong
      {"\xed\xa0\x80", false, R"("\ufffd\ufffd\ufffd")"},  // surrogate
      {"\xe2\x82", false, R"("\ufffd\ufffd")"},           // truncated
      {"\x7f", false, "\"\x7f\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_string(out, c.input, c.html);
    EXPECT_EQ(out, c.text) << c.input;
  }
}

TEST(Encode, IndentedFormWithSortedMapsAndOrderedRecords) {
  Object record = Object::record({{"zeta", 1}, {"alpha", Array{}}});
  Value doc(Object{{"zeta", Object{}}, {"alpha", Array{1, "x", nullptr, true}}, {"rec", record}});
  EXPECT_EQ(indented(doc),
            "{\n"
            "  \"alpha\": [\n"
            "    1,\n"
            "    \"x\",\n"
            "    null,\n"
            "    true\n"
            "  ],\n"
            "  \"rec\": {\n"
            "    \"zeta\": 1,\n"
            "    \"alpha\": []\n"
            "  },\n"
            "  \"zeta\": {}\n"
            "}\n");
  EXPECT_EQ(compact(doc), R"({"alpha":[1,"x",null,true],"rec":{"zeta":1,"alpha":[]},"zeta":{}})");
  EXPECT_EQ(indented(Value(Array{})), "[]\n");
}

TEST(Encode, DecodedKeysAreWrittenInByteOrder) {
  auto v = parse(R"({"zeta":1,"alpha":2,"Beta":3,"\u00e9":4,"a":{"y":1,"x":2}})");
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(compact(*v), "{\"Beta\":3,\"a\":{\"x\":2,\"y\":1},\"alpha\":2,\"zeta\":1,\"\xc3\xa9\":4}");
}

}  // namespace
}  // namespace tarn::json
