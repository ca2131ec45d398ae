#include "json/text_validator.h"

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"

namespace tarn::json {
namespace {

// The validator's one rule: it accepts what the decoder decodes, wherever
// the pieces are cut.
TEST(TextValidator, AcceptsWhatTheDecoderAcceptsInAnyPieces) {
  const std::string deep_ok = std::string(10000, '[') + std::string(10000, ']');
  const std::string too_deep = std::string(10001, '[') + std::string(10001, ']');
  const std::string texts[] = {
      "", " ", "{}", " [ ] ", "[1,2]", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "{\"a\":1}}",
      "[1 2]", "\"x\"", "\"x", "\"\\u00e9\\ud83c\\udfae\"", "\"\\u12g4\"", "\"\\x\"", "\"tab\there\"",
      "\"\xff\xfe invalid UTF-8 is replaced\"", "\xff", "true", "tru", "truex", "nul", "null ", "false",
      "0", "-0", "01", "-", "1.", "1.5", ".5", "1e5", "1E+5", "1e", "1e-400", "1e400", "-1e400",
      "12345678901234567890", std::string(400, '9'), "1.5e3.2", "--1", "+1", "[1]x", "[] []",
      "{\"k\":[{\"k\":\"v\"}],\"l\":null}", deep_ok, too_deep, "[\"a\\\\\"]", "[\"a\\\"]",
  };
  for (const std::string& text : texts) {
    const bool expected = parse(text).ok();
    EXPECT_EQ(valid_text(text), expected) << text.substr(0, 40);
    for (std::size_t cut = 0; cut <= text.size() && text.size() < 100; ++cut) {
      TextValidator pieces;
      pieces.feed(text.substr(0, cut));
      pieces.feed(text.substr(cut));
      EXPECT_EQ(pieces.finish(), expected) << text << " cut at " << cut;
    }
  }
}

TEST(TextValidator, OneByteAtATime) {
  const std::string text = R"({"rows":[{"t":"a\"b\u00e9","n":-1.25e-3,"ok":true,"x":null}],"more":false})";
  TextValidator validator;
  for (char c : text) validator.feed(std::string_view(&c, 1));
  EXPECT_TRUE(validator.finish());
}

}  // namespace
}  // namespace tarn::json
