#include "json/raw_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"
#include "json/text_validator.h"

namespace tarn::json {
namespace {

// Texts whose decoded values the encoder writes differently from the text:
// unsorted and repeated keys, numbers spelt many ways, escapes, invalid
// UTF-8, line separators, HTML characters, empty and nested containers.
const char* const kTexts[] = {
    R"({"b":1,"a":2,"c":{"z":[],"y":{}},"a":3})",
    R"([1,1.0,-0,-0.0,1e2,1E+21,1e-7,0.1,123456789012345678,12345678901234567890,1e-400,-2.50])",
    R"([0.1234,-0.000001,0.0000001,123.456,1.10,99999999999999.9,9999999999999.99,0.30000000000000004,-7.5])",
    R"([0.0010,0.0000,-0.000,100.00,0.00000010,0.0000010,1.5e0,999999999999999.0,9999999999999999.0,0.1000000000000000])",
    R"(["<b>&amp;</b>","\u003c","\/","\ud83c\udfae","\ud83c","\udc00x","\u2028\u2029","\"\\\b\f\n\r\t","\u0001"])",
    "[\"caf\xc3\xa9\",\"\xff\xfe\",\"\xe2\x80\xa8\",\"\xf0\x9f\x8e\xae\"]",
    // HTML characters with what stands (copied with them escaped) and with
    // what does not (decoded and written again).
    "[\"<x>\\n\\\"&\\\" caf\xc3\xa9\",\"a & b < c > d\",\"<\xe2\x80\xa8>\",\"&\xff\",\"<\\u0041>\",\"\\/&\"]",
    R"({"\u0062":1,"b":2,"a\u0000":3,"a":4,"é":5,"e":6,"é":7})",
    R"( { "rows" : [ { "k" : [ 1 , { } , [ ] , "x" ] } , null , true , false ] } )",
    R"("just a string")", "42", "null", "[]", "{}", R"([[[[["deep"]]]]])",
    // Member values are measured while the members are gathered; past
    // sixteen bytes they are scanned in blocks.
    R"({"k":"<b>&amp;</b>","l":"\"\\\b\f\n\r\t","m":"\/\u0041","<k>":1,"k\n":2,"k\"":3,"n":-1.50,"o":[]})",
    R"({"p":"a long value with a quote \" past sixteen bytes","q":"plain and longer than sixteen bytes, ok"})",
    // Objects in a row with the same keys take the order found for the first.
    R"([{"b":1,"a":2,"b":3},{"b":4,"a":5,"b":6},{"a":7,"b":8},{"b":9,"a":0},{"b":{"y":1,"x":2},"a":{"y":3,"x":4}}])",
    R"([{"ab":1,"c":2},{"a":3,"c":4},{"ab":5,"c":6},{"\u0061b":7,"c":8},{"ab":9,"c":0,"d":1},{"ab":2}])",
    // Keys of 4 to 16 bytes that differ from the row before's only at their
    // first or last byte, where the order found for it would be wrong.
    R"([{"mmmmmmmmmm":1,"mmmmmmmmmb":2},{"mmmmmmmmmm":3,"mmmmmmmmmz":4},{"mmmmmmmmmm":5,"bmmmmmmmmz":6}])",
    R"([{"mmmm":1,"mmmb":2},{"mmmm":3,"mmmz":4},{"mmmm":5,"bmmz":6},{"mmmmmmmmmmmmmmmm":7,"mmmmmmmmmmmmmmma":8}])",
    // Keys with invalid UTF-8 sort and repeat by their decoded text.
    "{\"k\x9b\":1,\"k\xef\xbf\xbd\":2,\"k\xff\":[\"t\\u00e9\\ud83c\\udfae\\n\"],\"k\":3}",
    "{\"u\":\"caf\xc3\xa9 and more than sixteen bytes\",\"v\":\"\xe2\x80\xa9\",\"w\":\"a \xff in a long string\"}",
};

TEST(RawEncoder, WritesWhatTheEncoderWritesOfTheDecodedValue) {
  const EncodeOptions layouts[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (const char* text : kTexts) {
    const Value decoded = parse(text).value();
    // Also stepping over every container at the end the validator noted.
    TextValidator validator(0);
    validator.feed(text);
    ASSERT_TRUE(validator.finish()) << text;
    validator.ends().attach(text);
    for (const EncodeOptions& options : layouts) {
      const ContainerEnds* noted = &validator.ends();
      for (const ContainerEnds* ends : {static_cast<const ContainerEnds*>(nullptr), noted}) {
        std::string written;
        RawEncoder raw(written, options);
        raw.value(RawValue(text, ends));
        EXPECT_EQ(written, encode(decoded, options)) << text;
      }
    }
  }
}

TEST(RawEncoder, NestedLayoutMatchesAMemberOfADocument) {
  for (const char* text : kTexts) {
    std::string expected = encode(Object{{"a", 1}, {"data", parse(text).value()}}, {true, true, false});
    std::string written = "{\n  \"a\": 1,\n  \"data\": ";
    RawEncoder raw(written, {true, true, false});
    raw.value(RawValue(text), 1);
    written += "\n}";
    EXPECT_EQ(written, expected) << text;
  }
}

// Hands each chunk to the writer as one piece.
class Pieces final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    text += bytes;
    ++writes;
    return {};
  }
  std::string text;
  int writes = 0;
};

TEST(RawEncoder, LargeValuesLeaveInChunks) {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) text += (i > 0 ? ",{\"b\":" : "{\"b\":") + std::to_string(i) + ",\"a\":\"x\"}";
  text += "]";
  Pieces out;
  std::string buffer;
  RawEncoder raw(buffer, {true, true, true}, &out);
  raw.value(RawValue(text));
  ASSERT_FALSE(raw.finish());
  EXPECT_EQ(out.text, encode(parse(text).value(), {true, true, false}));
  EXPECT_GT(out.writes, 4);
}

// A writer that refuses its second piece.
class FailsSecond final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    if (++writes == 2) return Error::plain("disk full");
    text += bytes;
    return {};
  }
  std::string text;
  int writes = 0;
};

// The text checked as tarn checks an answer, with the ends of containers
// past 16 bytes noted and an element start about every `spacing` bytes.
TextValidator checked(const std::string& text, std::size_t spacing) {
  TextValidator validator(16, spacing);
  validator.feed(text);
  EXPECT_TRUE(validator.finish());
  validator.ends().attach(text);
  return validator;
}

// Long lists with noted element starts are written in pieces on two
// threads: the same bytes as one piece, wherever the notes fall (inside
// the lists of an element too), in every layout and as a member.
TEST(RawEncoder, ListsWrittenInPiecesAreTheSameBytes) {
  std::string rows = "[";
  for (int i = 0; i < 300; ++i) {
    rows += (i > 0 ? " ,\n" : "") + std::string("{\"n\":") + std::to_string(i) + ",\"t\":[\"<a>\",[" + std::to_string(i % 7) +
            "]],\"s\":\"caf\xc3\xa9\",\"e\":{}}";
  }
  rows += "]";
  std::string nested = "{\"z\":1,\"lists\":[";
  for (int i = 0; i < 40; ++i) nested += std::string(i > 0 ? "," : "") + "[" + std::to_string(i) + ",[true,null],\"x\"]";
  nested += "],\"rows\":" + rows + "}";
  const std::string texts[] = {rows, nested, "[[1,2,3],[4,5,6],[7,8,9],[10,11,12]]"};
  const EncodeOptions layouts[] = {{false, true, false}, {true, true, false}};
  for (const std::string& text : texts) {
    const Value decoded = parse(text).value();
    for (std::size_t spacing : {std::size_t{8}, std::size_t{100}, std::size_t{4096}}) {
      TextValidator validator = checked(text, spacing);
      for (const EncodeOptions& options : layouts) {
        Pieces out;
        std::string buffer;
        RawEncoder raw(buffer, options, &out);
        raw.value(RawValue(text, &validator.ends()));
        ASSERT_FALSE(raw.finish());
        EXPECT_EQ(out.text, encode(decoded, options)) << text.substr(0, 40) << " spacing " << spacing;
      }
      // As a member of an indented document.
      Pieces member;
      std::string document = "{\n  \"data\": ";
      RawEncoder in_document(document, {true, true, false}, &member);
      in_document.value(RawValue(text, &validator.ends()), 1);
      document += "\n}";
      ASSERT_FALSE(in_document.finish());
      EXPECT_EQ(member.text, encode(Object{{"data", decoded}}, {true, true, false})) << text.substr(0, 40);
    }
  }
  // A failed write stops the pieces and is the encoder's error.
  TextValidator validator = checked(rows, 8);
  FailsSecond out;
  std::string buffer;
  RawEncoder raw(buffer, {true, true, false}, &out);
  raw.value(RawValue(rows, &validator.ends()));
  const Error error = raw.finish();
  ASSERT_TRUE(error);
  EXPECT_EQ(error.message(), "disk full");
  EXPECT_EQ(out.text, "[");
}

TEST(RawValue, FindsMembersAndElementsAsDecodingDoes) {
  const RawValue doc(R"( {"a":[10,"x",{"k":1}],"a\u0062":true,"a":[20,30]} )");
  EXPECT_EQ(doc.text().front(), '{');
  EXPECT_EQ(doc.find("a")->text(), "[20,30]");  // the last of repeated keys
  EXPECT_EQ(doc.find("ab")->text(), "true");
  EXPECT_FALSE(doc.find("b"));
  EXPECT_EQ(doc.find("a")->size(), 2u);
  EXPECT_EQ(doc.find("a")->at(1)->text(), "30");
  EXPECT_FALSE(doc.find("a")->at(2));
  // Keys are found by their decoded text: invalid UTF-8 reads as U+FFFD.
  const RawValue odd("{\"\xff\":1,\"caf\xc3\xa9\":2}");
  EXPECT_EQ(odd.find("\xef\xbf\xbd")->text(), "1");
  EXPECT_EQ(odd.find("caf\xc3\xa9")->text(), "2");
  EXPECT_FALSE(odd.find("\xff"));
}

}  // namespace
}  // namespace tarn::json
