/*
 * Checks that parse, parse_releasing and valid agree on good and faulty documents. Decoded values
 * must re-encode in canonical form, with sorted keys and numbers as doubles. Syntax messages must
 * name the faulty character and its context. Nesting up to the reader's depth limit must work on a
 * small stack.
 */
#include "json/parse.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/syntax.h"
#include "testing/small_stack.h"

namespace tarn::json {
namespace {

TEST(Parse, ReleasingParseReadsLikeParseAndEmptiesTheText) {
  // Large enough that pages behind the reader are given back on the way.
  std::string large = "{\"rows\":[";
  // Grows the text past 9 MiB because parse_releasing reports progress to its release step only
  // for texts of 4 MiB or more, so pages really are given back while reading.
  for (int i = 0; large.size() < (9u << 20); ++i) {
    if (i > 0) large += ',';
    large += R"({"id":)" + std::to_string(i) + R"(,"title":"a title longer than fourteen bytes \u00e9","tags":["x","y"]})";
  }
  large += "]}";
  // Each text is a copy, so emptying it leaves large intact for the truncated case below.
  for (std::string text : {large, std::string(R"({"b":[1,2.5,null],"a":"x"})")}) {
    const Value expected = parse(text).value();
    Result<Value> got = parse_releasing(text);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, expected);
    EXPECT_TRUE(text.empty());
  }
  // Dropping the final brace makes the document end early, and the text must still be emptied on
  // failure.
  std::string cut = large.substr(0, large.size() - 1);
  EXPECT_FALSE(parse_releasing(cut));
  EXPECT_TRUE(cut.empty());
  std::string small_fault = "[1,";
  // A faulty text gets only the generic message, since explaining it would need text that has
  // already been released.
  EXPECT_EQ(parse_releasing(small_fault).error().message(), "invalid JSON");
}

TEST(Parse, ValuesRoundTripThroughTheEncoder) {
  // Keys come out sorted and numbers are rewritten from their double, so 12345678901234567890
  // loses its last digits. Repeated keys keep the last value, 1e-400 underflows to 0, and a lone
  // surrogate or an invalid byte becomes U+FFFD.
  const std::pair<const char*, const char*> cases[] = {
      {" {\"b\":[true,false,null],\"a\":-1.5e3} ", R"({"a":-1500,"b":[true,false,null]})"},
      {"12345678901234567890", "12345678901234567000"},
      {"-9223372036854775808", "-9223372036854776000"},
      {"\"\\u00e9\\ud83c\\udfae\\n\"", "\"\xc3\xa9\xf0\x9f\x8e\xae\\n\""},
      {R"({"k":1,"k":2})", R"({"k":2})"},
      {"[]", "[]"},
      {"0.1", "0.1"},
      {"1e-400", "0"},
      {"\"\\ud800x\"", "\"\xef\xbf\xbdx\""},
      {"\"a\xff" "b\"", "\"a\xef\xbf\xbd" "b\""},
      {"\"a long text that does not fit inline\"", "\"a long text that does not fit inline\""},
  };
  for (const auto& [text, expected] : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v.ok()) << text << ": " << v.error().message();
    EXPECT_EQ(compact(*v), expected);
  }
}

TEST(Parse, NumbersBeyondDoubleAreRefused) {
  // 1e400 overflows a double, unlike 1e-400 above, and is refused rather than turned into
  // infinity.
  auto v = parse("[1e400]");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message(), "json: cannot unmarshal number 1e400 into a value of type float64");
}

TEST(Parse, SyntaxErrorsNameTheCharacterAndPlace) {
  // "01" reads as the number 0 followed by a stray 1, hence the after-top-level-value message.
  const std::pair<const char*, const char*> cases[] = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {"{\"a\":", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"{\"a\" 1}", "invalid character '1' after object key"},
      {"{\"a\":1 \"b\"}", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"{1}", "invalid character '1' looking for beginning of object key string"},
      {"{} x", "invalid character 'x' after top-level value"},
      {"tru", "unexpected end of JSON input"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"01", "invalid character '1' after top-level value"},
      {"1.", "unexpected end of JSON input"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal"},
      {"1e+", "unexpected end of JSON input"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"\"a\tb\"", "invalid character '\\t' in string literal"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape"},
  };
  for (const auto& [text, message] : cases) {
    auto v = parse(text);
    ASSERT_FALSE(v.ok()) << text;
    EXPECT_EQ(v.error().message(), message) << text;
  }
}

TEST(Parse, NumbersBeyondDoubleAreInvalidForEveryReader) {
  // One judgement whether a document is read whole or only checked.
  const std::string long_integer(400, '9');
  const std::pair<std::string, bool> cases[] = {
      {"1e999", false},          {"[1e999]", false},      {"{\"n\":-1E+999}", false},
      {"[" + long_integer + "]", false}, {"1.5e308", true}, {"[1e-999]", true},
      {"[12345678901234567890]", true},
  };
  for (const auto& [text, ok] : cases) {
    EXPECT_EQ(valid(text), ok) << text;
    EXPECT_EQ(parse(text).ok(), ok) << text;
  }
  EXPECT_EQ(syntax_error("[1e999]"), "json: cannot unmarshal number 1e999 into a value of type float64");
}

// Nesting up to the reader's limit works on any stack: reading, writing,
// copying, comparing and releasing a deep tree use no recursion.
TEST(Parse, DeepNestingNeedsNoStack) {
  // One level under the limit of 10000; the object text wraps 9998 members around an innermost {}
  // to reach the same depth.
  constexpr int kDepth = 9999;
  std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string objects;
  for (int i = 0; i < kDepth - 1; ++i) objects += "{\"k\":";
  objects += "{}" + std::string(kDepth - 1, '}');
  struct Outcome {
    bool parsed = false;
    bool round_trip = false;
    bool copy_equal = false;
  };
  for (const std::string* text : {&arrays, &objects}) {
    Outcome out;
    // 128 KiB cannot hold thousands of recursive frames, so this passes only if parsing, encoding,
    // copying, comparing and destroying the tree do not recurse per level.
    ASSERT_TRUE(testing::run_with_stack(128 * 1024, [&] {
      auto v = parse(*text);
      out.parsed = v.ok();
      if (!v) return;
      out.round_trip = compact(*v) == *text;
      Value copy = *v;
      out.copy_equal = copy == *v;
    }));
    EXPECT_TRUE(out.parsed);
    EXPECT_TRUE(out.round_trip);
    EXPECT_TRUE(out.copy_equal);
  }
  // One level more than the limit is refused.
  EXPECT_EQ(parse(std::string(10001, '[') + std::string(10001, ']')).error().message(), "exceeded max depth");
  EXPECT_TRUE(parse(std::string(10000, '[') + std::string(10000, ']')).ok());
}

}  // namespace
}  // namespace tarn::json
