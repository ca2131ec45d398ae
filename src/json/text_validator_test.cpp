#include "json/text_validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/parse.h"
#include "json/raw_text.h"
#include "json/validator_thread.h"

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
      // Long strings are scanned in blocks: a stop at each place in a block.
      "\"sixteen bytes ok\"", "\"seventeen bytes ok\"", "\"a longer text, quote after it\\\"x\"",
      "\"control in the second block:\x1f\"", "\"delete\x7f and high \xc3\xa9 bytes pass through\"",
      "\"unterminated and longer than one block", "[12345678901234567,-0.5e-7,tru]", "[1.0e+2,nulll]",
      "[1x", "[\"a\"x", "{\"a\":1x", "[true}", "{\"a\":[1}]", " \"\\u00e9\" ",
  };
  for (const std::string& text : texts) {
    const bool expected = parse(text).ok();
    EXPECT_EQ(valid_text(text), expected) << text.substr(0, 40);
    // Checked on a second thread as the text arrives, three bytes at a time.
    TextValidator behind;
    {
      std::string arriving = text;
      ValidatorThread thread(behind);
      ASSERT_TRUE(thread.start(arriving.data(), 0, arriving.size()));
      for (std::size_t size = 0; size < text.size();) thread.arrived(size = std::min(size + 3, text.size()));
      thread.finish();
    }
    EXPECT_EQ(behind.finish(), expected) << text.substr(0, 40);
    for (std::size_t cut = 0; cut <= text.size() && text.size() < 100; ++cut) {
      TextValidator pieces;
      pieces.feed(text.substr(0, cut));
      pieces.feed(text.substr(cut));
      EXPECT_EQ(pieces.finish(), expected) << text << " cut at " << cut;
    }
  }
}

// Strings are looked for in blocks of 64 bytes: a quote, an escape or a
// control character at each place of a block and across blocks, and many
// strings in one block, wherever the pieces are cut.
TEST(TextValidator, FindsStringEndsAtEveryPlaceOfABlock) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < 140; ++at) {
    const std::string run(at, 'x');
    texts.push_back("[\"" + run + "\",\"" + std::string(at % 7, 'y') + "\\\"q\"]");
    texts.push_back("[\"" + run + "\\n" + run + "\"]");
    texts.push_back("[\"" + run + "\x01" + "tail\"]");
    texts.push_back("[\"" + run + "\\\\\"]");
    texts.push_back("[\"" + run + "\\\"]");
    texts.push_back("[\"" + run + "\\u00e9\"," + run.substr(0, at % 5) + "1]");
  }
  std::string packed = "{";
  for (int i = 0; i < 30; ++i) packed += "\"k" + std::to_string(i) + "\":\"" + std::string(i % 4, 'v') + "\",";
  texts.push_back(packed + "\"end\":1}");
  texts.push_back(packed + "\"end:1}");
  for (const std::string& text : texts) {
    const bool expected = parse(text).ok();
    EXPECT_EQ(valid_text(text), expected) << text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TextValidator pieces;
      pieces.feed(text.substr(0, cut));
      pieces.feed(text.substr(cut));
      EXPECT_EQ(pieces.finish(), expected) << text << " cut at " << cut;
    }
  }
}

// Where each container closes, as skipping it finds, wherever the pieces
// are cut; what is smaller than asked for is not noted.
TEST(TextValidator, NotesWhereLargeContainersClose) {
  const std::string text = R"( {"a":[1,{"b":"}]"}],"c":{},"d":[[],"\"]"]} )";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TextValidator validator(0);
    validator.feed(text.substr(0, cut));
    validator.feed(text.substr(cut));
    ASSERT_TRUE(validator.finish());
    ContainerEnds& ends = validator.ends();
    ends.attach(text);
    for (const char* p = text.data(); p < text.data() + text.size(); ++p) {
      if (*p != '{' && *p != '[') continue;
      const char* close = ends.close_of(p);
      if (close == nullptr) continue;  // a bracket inside a string
      EXPECT_EQ(close + 1, skip_value(p, text.data() + text.size())) << "at " << p - text.data() << " cut " << cut;
    }
    EXPECT_EQ(ends.close_of(text.data() + 1), text.data() + text.size() - 2);
  }
  TextValidator large_only(10);
  const std::string nested = R"({"small":[1],"large":[1,2,3,4,5,6]})";
  large_only.feed(nested);
  ASSERT_TRUE(large_only.finish());
  large_only.ends().attach(nested);
  EXPECT_EQ(large_only.ends().close_of(nested.data() + nested.find('[')), nullptr);
  EXPECT_NE(large_only.ends().close_of(nested.data() + nested.rfind('[')), nullptr);
  EXPECT_NE(large_only.ends().close_of(nested.data()), nullptr);
}

TEST(TextValidator, OneByteAtATime) {
  const std::string text = R"({"rows":[{"t":"a\"b\u00e9","n":-1.25e-3,"ok":true,"x":null}],"more":false})";
  TextValidator validator;
  for (char c : text) validator.feed(std::string_view(&c, 1));
  EXPECT_TRUE(validator.finish());
}

}  // namespace
}  // namespace tarn::json
